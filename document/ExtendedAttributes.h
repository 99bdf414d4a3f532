// Copying extended attributes, the access control list among them, from one file to another.
#pragma once

namespace document {

// Gives the open file `to` exactly the extended attributes of the open file `from` (its ACL is
// the attribute system.posix_acl_access): copies each one and removes those `from` lacks, such
// as an ACL inherited from the folder's default. A file system without extended attributes
// counts as having none. False, with errno set, when one could not be read or set.
bool copyExtendedAttributes(int from, int to);

} // namespace document
