// Crash-safe save: temporary file plus rename, or a guarded in-place rewrite for hard links.
//
// Written on POSIX calls rather than QSaveFile: every step (each write's count, fsync, close,
// rename, the folder's fsync) has to be checked and reported with its errno text, and QSaveFile
// can neither keep hard links, owner and group nor write through a symbolic link on its own.
#include "TextSaver.h"

#include "Messages.h"
#include "PosixIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace document {

namespace {

namespace fs = std::filesystem;

// Large enough that the write calls cost little, small enough that its fresh pages (touched on
// every save) cost little too.
constexpr std::size_t bufferSize = 1u << 20;

[[noreturn]] void fail(SaveError::Kind kind, const fs::path &path, int error)
{
    const char *what = kind == SaveError::Kind::Create ? "create" : "write";
    throw SaveError(kind, "Unable to " + std::string(what) + " file \"" + path.string() +
                              "\": " + io::errorText(error));
}

// Follows symbolic links to the file they finally name (which need not exist yet).
fs::path resolveLinks(const fs::path &path)
{
    fs::path current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status = {};
        if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return current;
        std::error_code error;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            return current;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    fail(SaveError::Kind::Create, path, ELOOP);
}

// Removes a file beside the target when the save leaves early, also through an exception.
struct RemoveUnlessKept
{
    fs::path path;
    bool keep = false;
    ~RemoveUnlessKept()
    {
        if (!keep && !path.empty())
            ::unlink(path.c_str());
    }
};

fs::path folderOf(const fs::path &file)
{
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A new, empty file beside `target`; permissions 0666 less the umask, as for any new file.
int createSibling(const fs::path &target, fs::path &created)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        created = folderOf(target) /
                  ("." + target.filename().string() + ".lumevara-" + std::to_string(random()));
        const int fd = ::open(created.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Copies `size` bytes to `out` with every '\n' widened to CR LF; returns the bytes written
// (at most 2 * size). Eight bytes at a time while they hold no '\n': lines are short, so one
// call per line (memchr) would cost more than the copy.
std::size_t expandLineEnds(const char *in, std::size_t size, char *out)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr std::uint64_t newlines = 0x0A0A0A0A0A0A0A0Aull;
    char *const start = out;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        const std::uint64_t x = word ^ newlines;
        if ((~(((x & low7) + low7) | x) & ~low7) == 0) {
            std::memcpy(out, &word, 8);
            out += 8;
            continue;
        }
        for (std::size_t k = 0; k < 8; ++k) {
            if (in[i + k] == '\n')
                *out++ = '\r';
            *out++ = in[i + k];
        }
    }
    for (; i < size; ++i) {
        if (in[i] == '\n')
            *out++ = '\r';
        *out++ = in[i];
    }
    return std::size_t(out - start);
}

// Streams the text with every '\n' widened to CR LF, plus CR LF after the last line; an empty
// text is no line unless `emptyLine`.
bool writeText(int fd, std::string_view first, std::string_view second, bool emptyLine)
{
    // Input is taken in chunks of half the buffer, so the widened chunk always fits. The buffer
    // is not cleared first: every byte written out was filled by expandLineEnds.
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    const std::size_t chunk = bufferSize / 2 - 1;
    std::size_t used = 0;
    for (std::string_view piece : {first, second}) {
        while (!piece.empty()) {
            const std::size_t take = std::min(piece.size(), chunk);
            if (used + 2 * take > bufferSize) {
                if (!io::writeFully(fd, buffer.get(), used))
                    return false;
                used = 0;
            }
            used += expandLineEnds(piece.data(), take, buffer.get() + used);
            piece.remove_prefix(take);
        }
    }
    if (!first.empty() || !second.empty() || emptyLine) {
        if (used + 2 > bufferSize) {
            if (!io::writeFully(fd, buffer.get(), used))
                return false;
            used = 0;
        }
        buffer[used++] = '\r';
        buffer[used++] = '\n';
    }
    return io::writeFully(fd, buffer.get(), used);
}

void syncFolder(const fs::path &folder)
{
    // Best effort: the rename has already put the synced new file in place, so a failure here
    // (some file systems refuse to sync a folder) must not report the finished save as failed.
    io::FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.get());
}

// Copies the whole of `from` over the start of `to`; returns the byte count, -1 on failure.
off_t copyAll(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) < 0 || ::lseek(to, 0, SEEK_SET) < 0)
        return -1;
    std::vector<char> buffer(bufferSize);
    off_t total = 0;
    for (;;) {
        const long long got = io::readFully(from, buffer.data(), buffer.size());
        if (got < 0)
            return -1;
        if (got == 0)
            return total;
        if (!io::writeFully(to, buffer.data(), std::size_t(got)))
            return -1;
        total += off_t(got);
    }
}

enum class Outcome
{
    Done,
    NeedsInPlace
};

Outcome replaceByRename(const fs::path &shownPath, const fs::path &target, const struct stat *old,
                        std::string_view first, std::string_view second, bool emptyLine)
{
    RemoveUnlessKept tempFile;
    io::FileDescriptor temp(createSibling(target, tempFile.path));
    if (!temp.valid()) {
        const int error = errno;
        tempFile.path.clear();
        fail(SaveError::Kind::Create, shownPath, error);
    }
    auto abandon = [&](int error) {
        temp.close();
        fail(SaveError::Kind::Write, shownPath, error);
    };
    if (old != nullptr) {
        if (::fchmod(temp.get(), old->st_mode & 07777) != 0)
            abandon(errno);
        struct stat fresh = {};
        if (::fstat(temp.get(), &fresh) != 0)
            abandon(errno);
        if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid) &&
            ::fchown(temp.get(), old->st_uid, old->st_gid) != 0)
            return Outcome::NeedsInPlace;
        // chown may clear set-user-ID bits; put the mode back once more.
        if (::fchmod(temp.get(), old->st_mode & 07777) != 0)
            abandon(errno);
    }
    if (!writeText(temp.get(), first, second, emptyLine) || ::fsync(temp.get()) != 0 ||
        !temp.close())
        abandon(errno);
    if (::rename(tempFile.path.c_str(), target.c_str()) != 0)
        abandon(errno);
    tempFile.keep = true; // it is the target now
    syncFolder(folderOf(target));
    return Outcome::Done;
}

void rewriteInPlace(const fs::path &shownPath, const fs::path &target, std::string_view first,
                    std::string_view second, bool emptyLine)
{
    io::FileDescriptor file(::open(target.c_str(), O_RDWR | O_CLOEXEC));
    if (!file.valid())
        fail(SaveError::Kind::Create, shownPath, errno);
    RemoveUnlessKept backupFile;
    io::FileDescriptor backup(createSibling(target, backupFile.path));
    if (!backup.valid()) {
        const int error = errno;
        backupFile.path.clear();
        fail(SaveError::Kind::Create, shownPath, error);
    }
    ::fchmod(backup.get(), S_IRUSR | S_IWUSR); // the old text may be private
    const off_t oldSize = copyAll(file.get(), backup.get());
    if (oldSize < 0 || ::fsync(backup.get()) != 0)
        fail(SaveError::Kind::Write, shownPath, errno);
    const bool written =
        ::lseek(file.get(), 0, SEEK_SET) == 0 && writeText(file.get(), first, second, emptyLine);
    off_t newSize = written ? ::lseek(file.get(), 0, SEEK_CUR) : -1;
    if (written && newSize >= 0 && ::ftruncate(file.get(), newSize) == 0 &&
        ::fsync(file.get()) == 0 && file.close())
        return;
    const int error = errno;
    // Put the old bytes back; keep the copy if even that fails, and say where it is.
    io::FileDescriptor reopened(file.valid() ? -1 : ::open(target.c_str(), O_RDWR | O_CLOEXEC));
    const int fd = file.valid() ? file.get() : reopened.get();
    const bool restored = fd >= 0 && copyAll(backup.get(), fd) == oldSize &&
                          ::ftruncate(fd, oldSize) == 0 && ::fsync(fd) == 0;
    if (restored)
        fail(SaveError::Kind::Write, shownPath, error);
    backupFile.keep = true;
    throw SaveError(SaveError::Kind::Write,
                    "Unable to write file \"" + shownPath.string() + "\": " + io::errorText(error) +
                        "; its previous content is kept in \"" + backupFile.path.string() + "\"");
}

} // namespace

void saveTextFile(const fs::path &path, std::string_view first, std::string_view second,
                  bool emptyLine)
{
    if (path.empty())
        fail(SaveError::Kind::Create, path, ENOENT);
    const fs::path target = resolveLinks(path);
    struct stat old = {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        fail(SaveError::Kind::Create, path, errno);
    if (exists) {
        if (S_ISDIR(old.st_mode))
            fail(SaveError::Kind::Create, path, EISDIR);
        if (!S_ISREG(old.st_mode))
            fail(SaveError::Kind::Create, path, EINVAL);
        // No write bit at all means write-protected, whoever runs the program.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            fail(SaveError::Kind::Create, path, EACCES);
    }
    if (exists && old.st_nlink > 1) {
        rewriteInPlace(path, target, first, second, emptyLine);
        return;
    }
    if (replaceByRename(path, target, exists ? &old : nullptr, first, second, emptyLine) ==
        Outcome::NeedsInPlace)
        rewriteInPlace(path, target, first, second, emptyLine);
}

std::string saveFailureMessage(const std::exception &error)
{
    const auto *saveError = dynamic_cast<const SaveError *>(&error);
    const std::string_view prefix =
        saveError != nullptr && saveError->kind() == SaveError::Kind::Create
            ? saveErrorPrefix
            : unexpectedSaveErrorPrefix;
    return std::string(prefix) + error.what();
}

std::optional<std::string> saveDocument(const std::string &path, std::string_view first,
                                        std::string_view second, bool emptyLine)
{
    try {
        saveTextFile(path, first, second, emptyLine);
        return std::nullopt;
    } catch (const std::exception &error) {
        return saveFailureMessage(error);
    }
}

} // namespace document
