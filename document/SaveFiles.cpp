// Side files of a save: short names, locks, clean-up of killed saves, finding kept backups.
#include "SaveFiles.h"

#include "StateFolder.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace document {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view namePrefix = ".lumevara-";
constexpr std::size_t keyDigits = 16;
constexpr std::size_t randomDigits = 8;

constexpr std::string_view writingSuffix = ".tmp";
constexpr std::string_view backupSuffix = ".bak";

bool isHex(std::string_view text)
{
    return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// True for exactly the names SideFile gives for this key, ending in `suffix`.
bool isSideFileName(std::string_view name, const std::string &key, std::string_view suffix)
{
    const std::string start = std::string(namePrefix) + key + "-";
    if (name.size() != start.size() + randomDigits + suffix.size() || !name.starts_with(start) ||
        !name.ends_with(suffix))
        return false;
    return isHex(name.substr(start.size(), randomDigits));
}

// Calls `use`, holding a lock of `lockMode`, for each side file of this key whose name ends in
// `suffix` in the open folder `folder` that is a regular file of this user with one name and no
// save holding it.
template <typename Use>
void forEachUnlockedSideFile(int folder, const std::string &key, std::string_view suffix,
                             int lockMode, Use use)
{
    DIR *dir = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir == nullptr)
        return;
    std::vector<std::string> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (isSideFileName(entry->d_name, key, suffix))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    for (const std::string &name : names) {
        struct stat byName = {};
        if (::fstatat(folder, name.c_str(), &byName, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(byName.st_mode) || byName.st_uid != ::geteuid() || byName.st_nlink != 1)
            continue;
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        io::FileDescriptor file(::openat(folder, name.c_str(), O_RDONLY | flags));
        if (!file.valid())
            file.reset(::openat(folder, name.c_str(), O_WRONLY | flags));
        struct stat opened = {};
        if (!file.valid() || ::fstat(file.get(), &opened) != 0 || opened.st_ino != byName.st_ino ||
            opened.st_dev != byName.st_dev || ::flock(file.get(), lockMode | LOCK_NB) != 0)
            continue;
        use(folder, name);
    }
}

int openFolder(const fs::path &folder)
{
    return ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

fs::path fullPath(const fs::path &document)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(document, error);
    return error ? fs::absolute(document, error).lexically_normal() : resolved;
}

bool makeFolders(const fs::path &folder)
{
    struct stat status = {};
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) || (errno = ENOTDIR, false);
    if (errno != ENOENT || !folder.has_parent_path() || folder.parent_path() == folder ||
        !makeFolders(folder.parent_path()))
        return false;
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string sideFileKey(const fs::path &document)
{
    return sideFileKeyOfFullPath(fullPath(document));
}

std::string sideFileKeyOfFullPath(const fs::path &full)
{
    // FNV-1a, 64 bits: enough to keep the side files of different documents apart.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : full.native()) {
        hash ^= std::uint8_t(c);
        hash *= 0x100000001b3ull;
    }
    char digits[keyDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return digits;
}

SideFile::SideFile(int folder, const fs::path &folderPath, const std::string &key,
                   SideFileKind kind)
    : m_folder(::fcntl(folder, F_DUPFD_CLOEXEC, 0))
{
    create(folderPath, key, kind);
}

SideFile::SideFile(const fs::path &folder, const std::string &key, SideFileKind kind)
    : m_folder(openFolder(folder))
{
    create(folder, key, kind);
}

void SideFile::create(const fs::path &folderPath, const std::string &key, SideFileKind kind)
{
    if (!m_folder.valid()) {
        m_error = errno;
        return;
    }
    std::random_device seed;
    std::mt19937 random(seed());
    const mode_t mode = kind == SideFileKind::Temporary ? 0666 : 0600;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[randomDigits + 1];
        std::snprintf(digits, sizeof digits, "%08x", unsigned(random()));
        m_name = std::string(namePrefix) + key + "-" + digits + std::string(writingSuffix);
        m_file.reset(::openat(m_folder.get(), m_name.c_str(),
                              O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (m_file.valid() || errno != EEXIST)
            break;
    }
    if (!m_file.valid()) {
        m_error = errno;
        m_name.clear();
        return;
    }
    m_path = folderPath / m_name;
    // Without a lock (a file system that has none) the file still works; another save might
    // then take it for debris, and this save fails cleanly at its rename.
    m_lock.reset(::fcntl(m_file.get(), F_DUPFD_CLOEXEC, 0));
    if (m_lock.valid())
        ::flock(m_lock.get(), LOCK_EX | LOCK_NB);
}

SideFile::~SideFile()
{
    if (!m_keep && !m_name.empty())
        ::unlinkat(m_folder.get(), m_name.c_str(), 0);
}

bool SideFile::markAsBackup()
{
    std::string backup = m_name;
    backup.replace(backup.size() - writingSuffix.size(), writingSuffix.size(), backupSuffix);
    // Never over another file; plain rename where the file system has no such flag (the random
    // part of the name makes a clash unlikely there).
    const int folder = m_folder.get();
    if (::renameat2(folder, m_name.c_str(), folder, backup.c_str(), RENAME_NOREPLACE) != 0 &&
        (errno != EINVAL || ::renameat(folder, m_name.c_str(), folder, backup.c_str()) != 0))
        return false;
    m_name = backup;
    m_path.replace_filename(backup);
    return true;
}

void removeStaleTemporaryFiles(int folder, const std::string &key)
{
    forEachUnlockedSideFile(
        folder, key, writingSuffix, LOCK_EX,
        [](int dirFd, const std::string &name) { ::unlinkat(dirFd, name.c_str(), 0); });
}

fs::path stateFolder(bool create)
{
    fs::path base;
    const char *state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        base = state;
    } else {
        const char *home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            const passwd *user = ::getpwuid(::geteuid());
            home = user != nullptr ? user->pw_dir : nullptr;
        }
        if (home == nullptr || home[0] != '/') {
            errno = ENOENT;
            return {};
        }
        base = fs::path(home) / ".local" / "state";
    }
    const fs::path folder = base / "lumevara";
    if (create && !makeFolders(folder))
        return {};
    // Another user's folder, or one others may write to, is not used (see StateFolder.h).
    if (!checkStateFolder(folder.string(), false).trusted()) {
        errno = EACCES;
        return {};
    }
    return folder;
}

std::vector<fs::path> interruptedSaveBackups(const fs::path &document)
{
    const std::string key = sideFileKey(document);
    std::vector<fs::path> folders{fullPath(document).parent_path()};
    if (const fs::path state = stateFolder(false); !state.empty() && state != folders.front())
        folders.push_back(state);
    std::vector<fs::path> found;
    for (const fs::path &folder : folders) {
        const io::FileDescriptor folderFd(openFolder(folder));
        if (!folderFd.valid())
            continue;
        forEachUnlockedSideFile(
            folderFd.get(), key, backupSuffix, LOCK_SH,
            [&](int, const std::string &name) { found.push_back(folder / name); });
    }
    return found;
}

} // namespace document
