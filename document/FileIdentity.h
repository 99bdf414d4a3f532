// What a file is on disk at one moment: enough to notice that another program wrote it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace document {

struct FileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the file that `path` (bytes as the file system takes them) names, following
// symbolic links as a save does; nothing when no file is there or it cannot be examined.
std::optional<FileIdentity> fileIdentity(const std::string &path);

// The identity of what the entry `name` in the open folder `folder` is, a symbolic link not
// followed; nothing when no entry is there or it cannot be examined.
std::optional<FileIdentity> fileIdentityAt(int folder, const std::string &name);

// True when the file at `path` is there and is not the file `known` describes (`known` empty:
// there was no file). A file that has gone since is no conflict: a save only creates it again.
bool changedSince(const std::string &path, const std::optional<FileIdentity> &known);

} // namespace document
