// Crash-safe save: temporary file plus rename, or a guarded in-place rewrite where a rename
// would change what the file is or cannot replace it.
//
// Written on POSIX calls rather than QSaveFile: every step (each write's count, fsync, close,
// rename, the folder's fsync) has to be checked and reported with its errno text, and QSaveFile
// can neither keep hard links, owner and group nor write through a symbolic link on its own.
#include "TextSaver.h"

#include "ExtendedAttributes.h"
#include "Messages.h"
#include "PosixIo.h"
#include "SaveFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace document {

namespace {

namespace fs = std::filesystem;

// Large enough that the write calls cost little, small enough that its fresh pages (touched on
// every save) cost little too.
constexpr std::size_t bufferSize = 1u << 20;

// A save that failed part way; the target keeps its old bytes (or still does not exist).
[[noreturn]] void writeFailed(const fs::path &path, bool existed, int error)
{
    throw SaveError(SaveError::Kind::Write,
                    "Das Schreiben der Datei " + quoted(path) + " ist fehlgeschlagen (" +
                        io::errorText(error) + "); die Datei " +
                        (existed ? "ist unverändert." : "wurde nicht angelegt."));
}

// Neither beside the target nor in the state folder is room for the copy of its old bytes that
// an in-place rewrite needs first.
std::string noRoomForBackup(const fs::path &path, int error)
{
    return "Die Datei " + quoted(path) +
           " wurde nicht gespeichert, weil der Speicherplatz fehlt: Sie wird nur überschrieben, "
           "wenn vorher eine neue Fassung neben ihr oder eine Sicherungskopie ihres bisherigen "
           "Inhalts Platz findet, und weder in ihrem Ordner noch in " +
           quoted(stateFolder(false)) + " ist dafür Platz (" + io::errorText(error) +
           "). Die Datei ist unverändert. Geben Sie Speicherplatz frei und speichern Sie erneut.";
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

// The text to write: lines joined by '\n' in up to two consecutive pieces. An empty text is no
// line, or one empty line when `emptyLine` is set.
struct Text
{
    std::string_view first;
    std::string_view second;
    bool emptyLine = false;
    const SaveProgress *progress = nullptr;
};

// Streams the text with every '\n' widened to CR LF, plus CR LF after the last line.
bool writeText(int fd, const Text &text)
{
    // Input is taken in chunks of half the buffer, so the widened chunk always fits. The buffer
    // is not cleared first: every byte written out was filled by expandLineEnds.
    const std::unique_ptr<char[]> buffer(new char[bufferSize]);
    const std::size_t chunk = bufferSize / 2 - 1;
    std::size_t used = 0;
    const auto total = std::int64_t(text.first.size() + text.second.size());
    std::int64_t taken = 0; // bytes of the text in the buffer or written
    for (std::string_view piece : {text.first, text.second}) {
        while (!piece.empty()) {
            const std::size_t take = std::min(piece.size(), chunk);
            if (used + 2 * take > bufferSize) {
                if (!io::writeFully(fd, buffer.get(), used))
                    return false;
                used = 0;
                if (text.progress != nullptr && *text.progress)
                    (*text.progress)(taken, total);
            }
            used += expandLineEnds(piece.data(), take, buffer.get() + used);
            taken += std::int64_t(take);
            piece.remove_prefix(take);
        }
    }
    if (!text.first.empty() || !text.second.empty() || text.emptyLine) {
        if (used + 2 > bufferSize) {
            if (!io::writeFully(fd, buffer.get(), used))
                return false;
            used = 0;
        }
        buffer[used++] = '\r';
        buffer[used++] = '\n';
    }
    if (!io::writeFully(fd, buffer.get(), used))
        return false;
    if (text.progress != nullptr && *text.progress)
        (*text.progress)(total, total);
    return true;
}

void syncFolder(int folder)
{
    // Best effort: the rename has already put the synced new file in place, so a failure here
    // (some file systems refuse to sync a folder) must not report the finished save as failed.
    io::FileDescriptor dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

// Rename errors that say the target cannot be replaced by another file (a mount point, another
// file system, another user's file in a sticky folder) while it may still be writable.
bool renameRefused(int error)
{
    return error == EBUSY || error == EXDEV || error == EPERM || error == EACCES;
}

// The file system (or the user's quota on it) is full.
bool noRoom(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Writes the text to a new file beside the target and renames it over the target. Returns
// NeedsInPlace when the target exists and the new file cannot take its place as the same file
// (no new file may be made in its folder, owner or attributes cannot be given to it, or the
// rename is refused) or there is no room for it beside the target.
Outcome replaceByRename(const SaveTarget &target, const struct stat *old, const Text &text)
{
    const fs::path &shownPath = target.path();
    SideFile temp(target.folder(), target.resolved().parent_path(), target.key(),
                  SideFileKind::Temporary);
    if (!temp.valid()) {
        if (old != nullptr)
            return Outcome::NeedsInPlace;
        cannotWrite(shownPath, temp.error());
    }
    if (old != nullptr) {
        // The old permission bits first, so the text is never readable by more people.
        if (::fchmod(temp.fd(), old->st_mode & 07777) != 0)
            writeFailed(shownPath, true, errno);
        struct stat fresh = {};
        if (::fstat(temp.fd(), &fresh) != 0)
            writeFailed(shownPath, true, errno);
        if ((fresh.st_uid != old->st_uid || fresh.st_gid != old->st_gid) &&
            ::fchown(temp.fd(), old->st_uid, old->st_gid) != 0)
            return Outcome::NeedsInPlace;
        const io::FileDescriptor current(::openat(target.folder(), target.name().c_str(),
                                                  O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!current.valid() || !copyExtendedAttributes(current.get(), temp.fd()))
            return Outcome::NeedsInPlace;
        // chown may clear set-user-ID bits, and an ACL sets the group bits; the mode once more.
        if (::fchmod(temp.fd(), old->st_mode & 07777) != 0)
            writeFailed(shownPath, true, errno);
    }
    if (!writeText(temp.fd(), text) || ::fsync(temp.fd()) != 0 || !temp.close()) {
        // The file would fit where it is: its old bytes go aside, elsewhere if need be.
        if (old != nullptr && noRoom(errno))
            return Outcome::NeedsInPlace;
        writeFailed(shownPath, old != nullptr, errno);
    }
    if (::renameat(target.folder(), temp.name().c_str(), target.folder(), target.name().c_str()) !=
        0) {
        if (old != nullptr && renameRefused(errno))
            return Outcome::NeedsInPlace;
        writeFailed(shownPath, old != nullptr, errno);
    }
    temp.keep(); // it is the target now
    syncFolder(target.folder());
    return Outcome::Done;
}

// Copies the target's old bytes into the backup, syncs it and gives it its backup name; false
// with errno set on failure.
bool fillBackup(SideFile &backup, int file, off_t &oldSize)
{
    oldSize = copyAll(file, backup.fd());
    if (oldSize < 0 || ::fsync(backup.fd()) != 0 || !backup.markAsBackup())
        return false;
    syncFolder(backup.folder());
    return true;
}

// A synced copy of the target's old bytes, beside it or else in the state folder: when no file
// may be made beside it, or there is no room for the copy there.
std::unique_ptr<SideFile> writeBackup(const SaveTarget &target, int file, off_t &oldSize)
{
    const fs::path &shownPath = target.path();
    int besideError = 0;
    {
        auto beside = std::make_unique<SideFile>(target.folder(), target.resolved().parent_path(),
                                                 target.key(), SideFileKind::Backup);
        if (beside->valid() && fillBackup(*beside, file, oldSize))
            return beside;
        besideError = beside->valid() ? errno : beside->error();
        if (beside->valid() && !noRoom(besideError))
            writeFailed(shownPath, true, besideError);
    } // a part-written copy goes before the next try
    const fs::path state = stateFolder(true);
    const io::FileDescriptor stateFd(
        state.empty() ? -1 : ::open(state.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    auto backup =
        std::make_unique<SideFile>(stateFd.get(), state, target.key(), SideFileKind::Backup);
    if (!backup->valid() && noRoom(besideError) && noRoom(backup->error()))
        refuse(noRoomForBackup(shownPath, besideError));
    if (!backup->valid())
        refuse("Die Datei " + quoted(shownPath) +
               " kann nicht sicher überschrieben werden: Weder in ihrem Ordner noch in " +
               quoted(stateFolder(false)) + " lässt sich eine Sicherungskopie anlegen (" +
               io::errorText(besideError) + ").");
    if (!fillBackup(*backup, file, oldSize)) {
        const int error = errno;
        if (noRoom(error) && noRoom(besideError))
            refuse(noRoomForBackup(shownPath, error));
        writeFailed(shownPath, true, error);
    }
    return backup;
}

// Rewrites the target through its own inode, after a synced backup copy of its old bytes has
// been made; a failed write puts the old bytes back from that copy. The backup goes only once
// the new text is synced, so a save killed part way leaves it for the next open to report.
void rewriteInPlace(const SaveTarget &target, const Text &text)
{
    const fs::path &shownPath = target.path();
    const auto openTarget = [&] {
        return ::openat(target.folder(), target.name().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    };
    io::FileDescriptor file(openTarget());
    if (!file.valid())
        cannotWrite(shownPath, errno);
    off_t oldSize = 0;
    const std::unique_ptr<SideFile> backup = writeBackup(target, file.get(), oldSize);
    const bool written = ::lseek(file.get(), 0, SEEK_SET) == 0 && writeText(file.get(), text);
    off_t newSize = written ? ::lseek(file.get(), 0, SEEK_CUR) : -1;
    if (written && newSize >= 0 && ::ftruncate(file.get(), newSize) == 0 &&
        ::fsync(file.get()) == 0 && file.close())
        return;
    const int error = errno;
    // Put the old bytes back; keep the copy if even that fails, and say where it is.
    io::FileDescriptor reopened(file.valid() ? -1 : openTarget());
    const int fd = file.valid() ? file.get() : reopened.get();
    const bool restored = fd >= 0 && copyAll(backup->fd(), fd) == oldSize &&
                          ::ftruncate(fd, oldSize) == 0 && ::fsync(fd) == 0;
    if (restored)
        writeFailed(shownPath, true, error);
    backup->keep();
    throw SaveError(SaveError::Kind::Write,
                    "Das Schreiben der Datei " + quoted(shownPath) + " ist fehlgeschlagen (" +
                        io::errorText(error) +
                        "), und ihr bisheriger Inhalt ließ sich nicht zurückschreiben; er liegt "
                        "in " +
                        quoted(backup->path()) + ".");
}

} // namespace

void saveTextFile(const SaveTarget &target, std::string_view first, std::string_view second,
                  bool emptyLine, const SaveProgress &progress)
{
    const Text text{first, second, emptyLine, &progress};
    target.check();
    const fs::path &path = target.path();
    struct stat old = {};
    const bool exists =
        ::fstatat(target.folder(), target.name().c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        cannotWrite(path, errno);
    if (exists) {
        if (S_ISLNK(old.st_mode))
            refuse(quoted(path) +
                   " ist inzwischen eine symbolische Verknüpfung. Ihr wird nicht gefolgt: Der "
                   "Text wird nur dorthin gespeichert, wo die Datei geöffnet wurde.");
        if (S_ISDIR(old.st_mode))
            refuse(quoted(path) + " ist ein Ordner, keine Datei.");
        if (!S_ISREG(old.st_mode))
            refuse(quoted(path) + " ist keine gewöhnliche Datei.");
        // No write bit at all means write-protected, whoever runs the program.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            refuse("Die Datei " + quoted(path) + " ist schreibgeschützt.");
        if (!trustedEntry(target.folder(), old.st_uid))
            refuse("Die Datei " + quoted(path) +
                   " gehört einem anderen Benutzer und liegt in einem Ordner, in den alle "
                   "schreiben dürfen. Sie wird nicht überschrieben, damit der Text nicht in "
                   "eine untergeschobene Datei geht.");
    }
    target.removeStaleTemporaryFiles();
    if (exists && old.st_nlink > 1) {
        rewriteInPlace(target, text);
        return;
    }
    if (replaceByRename(target, exists ? &old : nullptr, text) == Outcome::NeedsInPlace)
        rewriteInPlace(target, text);
}

void saveTextFile(const fs::path &path, std::string_view first, std::string_view second,
                  bool emptyLine, const SaveProgress &progress)
{
    saveTextFile(SaveTarget(path), first, second, emptyLine, progress);
}

std::string saveFailureMessage(const std::exception &error)
{
    const auto *saveError = dynamic_cast<const SaveError *>(&error);
    if (saveError == nullptr)
        return std::string(unexpectedSaveErrorPrefix) + unexpectedFailureText(error);
    const std::string_view prefix =
        saveError->kind() == SaveError::Kind::Create ? saveErrorPrefix : unexpectedSaveErrorPrefix;
    return std::string(prefix) + error.what();
}

std::optional<std::string> saveDocument(const SaveTarget &target, std::string_view first,
                                        std::string_view second, bool emptyLine,
                                        const SaveProgress &progress)
{
    try {
        saveTextFile(target, first, second, emptyLine, progress);
        return std::nullopt;
    } catch (const std::exception &error) {
        return saveFailureMessage(error);
    }
}

std::optional<std::string> saveDocument(const std::string &path, std::string_view first,
                                        std::string_view second, bool emptyLine,
                                        const SaveProgress &progress)
{
    try {
        return saveDocument(SaveTarget(path), first, second, emptyLine, progress);
    } catch (const std::exception &error) {
        return saveFailureMessage(error);
    }
}

} // namespace document
