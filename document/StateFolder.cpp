// State folder: where it is, whether it can be trusted, and its files' safe opening.
#include "StateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace document {

namespace {

bool othersMayWrite(const struct stat &info)
{
    return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A folder above the state folder: one that another user could rename or replace entries in
// would let that user swap the state folder for a folder of their own.
bool safeAbove(const struct stat &info)
{
    return (info.st_uid == ::geteuid() || info.st_uid == 0) &&
           (!othersMayWrite(info) || (info.st_mode & S_ISVTX) != 0);
}

std::string untrusted(const std::string &folder, const std::string &why)
{
    return "Der Ordner für die Wiederherstellung nach einem Absturz (" + folder + ") " + why +
           "; nicht gespeicherte Änderungen werden daher nicht mitgeschrieben, und was dort "
           "liegt, wird nicht verwendet. Er muss Ihnen gehören und darf nur für Sie "
           "beschreibbar sein (Modus 0700).";
}

} // namespace

std::string stateFolderPath()
{
    const char *state = std::getenv("XDG_STATE_HOME");
    // Only an absolute path counts, as the base directory rules say.
    if (state != nullptr && state[0] == '/')
        return std::string(state) + "/lumevara";
    const char *home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd *user = ::getpwuid(::geteuid());
        home = user != nullptr ? user->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/')
        return {};
    return std::string(home) + "/.local/state/lumevara";
}

StateFolderCheck checkStateFolder(bool create)
{
    return checkStateFolder(stateFolderPath(), create);
}

StateFolderCheck checkStateFolder(const std::string &folder, bool create)
{
    StateFolderCheck check{folder, {}};
    if (folder.empty() || folder[0] != '/') {
        check.problem = untrusted("~/.local/state/lumevara", "hat keinen Ort, da HOME fehlt");
        return check;
    }
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1)) {
        const std::string above = folder.substr(0, slash);
        struct stat info
        {
        };
        if (::stat(above.c_str(), &info) != 0) {
            if (errno == ENOENT && create && ::mkdir(above.c_str(), 0700) == 0)
                continue;
            if (errno == ENOENT && !create)
                return check;
            check.problem = untrusted(folder, "kann nicht angelegt werden");
            check.notMade = true;
            return check;
        }
        if (!S_ISDIR(info.st_mode)) {
            check.problem =
                untrusted(folder, "kann nicht angelegt werden (" + above + " ist kein Ordner)");
            check.notMade = true;
            return check;
        }
        if (!safeAbove(info)) {
            check.problem =
                untrusted(folder, "liegt in " + above + ", das auch andere Benutzer ändern können");
            return check;
        }
    }
    struct stat info
    {
    };
    if (::lstat(folder.c_str(), &info) != 0 && errno == ENOENT) {
        if (!create)
            return check;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            check.problem = untrusted(folder, "kann nicht angelegt werden");
            check.notMade = true;
            return check;
        }
    }
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        check.problem = untrusted(folder, "ist kein Ordner");
    else if (info.st_uid != ::geteuid())
        check.problem = untrusted(folder, "gehört einem anderen Benutzer");
    else if (othersMayWrite(info))
        check.problem = untrusted(folder, "ist auch für andere Benutzer beschreibbar");
    return check;
}

int openStateFile(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() ||
        info.st_nlink != 1 || othersMayWrite(info)) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

int createPrivateFile(const std::string &path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

} // namespace document
