// File identity from stat(): device, inode, size and modification time to the nanosecond.
#include "FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace document {

namespace {

FileIdentity identityOf(const struct stat &status)
{
    return FileIdentity{std::uint64_t(status.st_dev), std::uint64_t(status.st_ino),
                        std::int64_t(status.st_size), std::int64_t(status.st_mtim.tv_sec),
                        std::int64_t(status.st_mtim.tv_nsec)};
}

} // namespace

std::optional<FileIdentity> fileIdentity(const std::string &path)
{
    struct stat status = {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

std::optional<FileIdentity> fileIdentityAt(int folder, const std::string &name)
{
    struct stat status = {};
    if (folder < 0 || name.empty() ||
        ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return identityOf(status);
}

bool changedSince(const std::string &path, const std::optional<FileIdentity> &known)
{
    const std::optional<FileIdentity> now = fileIdentity(path);
    return now && now != known;
}

} // namespace document
