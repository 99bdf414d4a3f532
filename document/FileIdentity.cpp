// File identity from stat(): device, inode, size and modification time to the nanosecond.
#include "FileIdentity.h"

#include <sys/stat.h>

namespace document {

std::optional<FileIdentity> fileIdentity(const std::string &path)
{
    struct stat status = {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                        std::int64_t(status.st_size), std::int64_t(status.st_mtim.tv_sec),
                        std::int64_t(status.st_mtim.tv_nsec)};
}

bool changedSince(const std::string &path, const std::optional<FileIdentity> &known)
{
    const std::optional<FileIdentity> now = fileIdentity(path);
    return now && now != known;
}

} // namespace document
