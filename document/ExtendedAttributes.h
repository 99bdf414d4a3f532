// Copying extended attributes, the access control list among them, from one file to another.
#pragma once

#include <filesystem>

namespace document {

// Gives the open file `to` exactly the extended attributes of the file at `from` (its ACL is
// the attribute system.posix_acl_access): copies each one and removes those `from` lacks, such
// as an ACL inherited from the folder's default. A file system without extended attributes
// counts as having none. False, with errno set, when one could not be read or set.
bool copyExtendedAttributes(const std::filesystem::path &from, int to);

} // namespace document
