// Journal locks: flock on a lock file beside each journal, and the names instances take turns on.
#include "JournalLock.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace document {

namespace {

// More instances on one file than this are not expected; the last ones journal nothing.
constexpr int MaxSlots = 64;

std::string lockPathOf(const std::string &journalPath)
{
    return journalPath + ".lock";
}

bool exists(const std::string &path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0;
}

// Whether `name` is "<key>.journal" or "<key>-<n>.journal".
bool isSlotName(std::string_view name, std::string_view key)
{
    constexpr std::string_view suffix = ".journal";
    if (!name.starts_with(key) || !name.ends_with(suffix))
        return false;
    std::string_view middle = name.substr(key.size(), name.size() - key.size() - suffix.size());
    if (middle.empty())
        return true;
    if (middle.size() < 2 || middle[0] != '-')
        return false;
    middle.remove_prefix(1);
    return std::all_of(middle.begin(), middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The key of a journal's name ("<key>[-<n>].journal").
std::string_view keyOfSlotName(std::string_view name)
{
    name.remove_suffix(std::min(name.size(), std::string_view(".journal").size()));
    const std::size_t dash = name.rfind('-');
    if (dash != std::string_view::npos && dash + 1 < name.size() &&
        name.find_first_not_of("0123456789", dash + 1) == std::string_view::npos)
        name = name.substr(0, dash);
    return name;
}

} // namespace

int makeParentFolders(const std::string &path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

JournalLock::~JournalLock()
{
    release();
}

JournalLock::JournalLock(JournalLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_journalPath(std::move(other.m_journalPath))
{
}

JournalLock &JournalLock::operator=(JournalLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_journalPath = std::move(other.m_journalPath);
    }
    return *this;
}

JournalLock::Claim JournalLock::claim(const std::string &journalPath)
{
    release();
    const std::string lockPath = lockPathOf(journalPath);
    if (makeParentFolders(lockPath) != 0)
        return Claim::Failed;
    // The holder before removes the name while it still holds the lock: a lock taken on a
    // file that is no longer at the name claims nothing, and the name is tried again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return Claim::Failed;
        // A lock file is ours alone: one planted by another user claims nothing.
        struct stat own
        {
        };
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid() ||
            (own.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
            ::close(fd);
            return Claim::Failed;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            return error == EWOULDBLOCK ? Claim::Held : Claim::Failed;
        }
        struct stat opened
        {
        }, named{};
        if (::fstat(fd, &opened) == 0 && ::lstat(lockPath.c_str(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            m_fd = fd;
            m_journalPath = journalPath;
            return Claim::Taken;
        }
        ::close(fd);
    }
    return Claim::Held;
}

void JournalLock::release()
{
    if (m_fd < 0)
        return;
    ::unlink(lockPathOf(m_journalPath).c_str());
    ::close(m_fd);
    m_fd = -1;
    m_journalPath.clear();
}

std::string journalSlotPath(const std::string &folder, const std::string &key, int slot)
{
    std::string path = folder + "/" + key;
    if (slot > 1)
        path.append("-").append(std::to_string(slot));
    return path + ".journal";
}

std::vector<OrphanJournal> claimOrphanJournals(const std::string &folder, const std::string &key)
{
    std::vector<std::pair<struct timespec, OrphanJournal>> found;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            if (!isSlotName(entry->d_name, key))
                continue;
            OrphanJournal orphan{folder + "/" + entry->d_name, {}};
            struct stat info
            {
            };
            // Claimed first, then looked at: the journal is ours alone from here on.
            if (orphan.lock.claim(orphan.path) == JournalLock::Claim::Taken &&
                ::lstat(orphan.path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
                found.emplace_back(info.st_mtim, std::move(orphan));
        }
        ::closedir(dir);
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        return std::pair(a.first.tv_sec, a.first.tv_nsec) >
               std::pair(b.first.tv_sec, b.first.tv_nsec);
    });
    std::vector<OrphanJournal> orphans;
    for (auto &entry : found)
        orphans.push_back(std::move(entry.second));
    return orphans;
}

void removeJournalDebris(const std::string &folder, const std::string &key)
{
    std::vector<std::string> slots;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            std::string_view name = entry->d_name;
            for (const std::string_view suffix : {".new", ".lock", ".base"}) {
                if (!name.ends_with(suffix))
                    continue;
                const std::string_view slot = name.substr(0, name.size() - suffix.size());
                if (isSlotName(slot, key.empty() ? keyOfSlotName(slot) : key))
                    slots.emplace_back(folder + "/" + std::string(slot));
            }
        }
        ::closedir(dir);
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    for (const std::string &slot : slots) {
        JournalLock lock;
        if (lock.claim(slot) != JournalLock::Claim::Taken)
            continue; // a live instance's, or not ours
        struct stat info
        {
        };
        const std::string cutShort = slot + ".new";
        if (::lstat(cutShort.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(cutShort.c_str());
        // The copy of a journal's base goes with the journal.
        const std::string baseCopy = slot + ".base";
        if (!exists(slot) && ::lstat(baseCopy.c_str(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(baseCopy.c_str());
    } // the lock goes with its file
}

JournalLock::Claim claimFreeJournal(const std::string &folder, const std::string &key,
                                    JournalLock &lock)
{
    for (int slot = 1; slot <= MaxSlots; ++slot) {
        const std::string path = journalSlotPath(folder, key, slot);
        const JournalLock::Claim claim = lock.claim(path);
        if (claim == JournalLock::Claim::Failed)
            return claim;
        // A journal nobody holds is left for a later open to offer, not written over.
        if (claim == JournalLock::Claim::Taken && !exists(path))
            return claim;
    }
    lock = JournalLock();
    return JournalLock::Claim::Held;
}

} // namespace document
