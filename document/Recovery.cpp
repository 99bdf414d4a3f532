// Recovery: compares a journal's base with the document as opened; rebuilds only on a verified
// copy of the text the edits were made on.
#include "Recovery.h"

#include "FileChecksum.h"
#include "FileTypes.h"
#include "OpenDocument.h"
#include "PosixIo.h"
#include "SaveFiles.h"
#include "StateFolder.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace document {

namespace {

std::optional<std::string> readWhole(const std::string &path)
{
    io::FileDescriptor fd(openStateFile(path, O_RDONLY));
    if (!fd.valid())
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const long long got = io::readFully(fd.get(), buffer, sizeof buffer);
        if (got < 0)
            return std::nullopt;
        bytes.append(buffer, std::size_t(got));
        if (std::size_t(got) < sizeof buffer)
            return bytes;
    }
}

std::optional<std::uint64_t> checksumOf(const JournalContents &journal, const std::string &path)
{
    return journal.chainedChecksum ? chainedFileChecksum(path) : fileChecksum(path);
}

// The opened text is the one the edits were made on: the same bytes (a copy put back, a touch
// that changed only the time count as the same).
bool sameBase(const JournalContents &journal, const JournalBase &current)
{
    const JournalBase &base = journal.base;
    if (current.path.empty() || base.path.empty())
        return base.path == current.path && base.checksum == current.checksum;
    if (current.checksum != 0 && !journal.chainedChecksum &&
        base.identity.size == current.identity.size)
        return current.checksum == base.checksum;
    return base.identity.size == current.identity.size &&
           checksumOf(journal, current.path) == base.checksum;
}

std::string stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// A new private file beside the journal: "<journal's name>-<stamp><suffix>", a number added
// when that name is taken. The descriptor, or -1 with errno set.
int createBeside(const std::string &journalPath, const std::string &suffix, std::string &path)
{
    std::string start = journalPath.substr(0, journalPath.rfind(".journal"));
    start.append("-").append(stamp());
    for (int n = 1; n < 100; ++n) {
        path = start;
        if (n > 1)
            path.append("-").append(std::to_string(n));
        path.append(suffix);
        const int fd = createPrivateFile(path);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Writes `text` as a save would: every line followed by CR LF; synced. Empty on success.
std::string writeSavedForm(int fd, std::string_view text)
{
    std::string out;
    for (std::size_t at = 0; !text.empty();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out.append(text, at, end - at).append("\r\n");
        if (out.size() >= (std::size_t(1) << 20) || end == text.size()) {
            if (!io::writeFully(fd, out.data(), out.size()))
                return io::errorText(errno);
            out.clear();
        }
        if (end == text.size())
            break;
        at = end + 1;
    }
    if (::fsync(fd) != 0)
        return io::errorText(errno);
    return {};
}

// The files whose text the edits may have been made on, all named after the opened file (its
// full path, links resolved): its redirect target, the redirect target of the name the journal
// holds when that name leads to the opened file (it was opened through a link), and the backups
// that interrupted saves of these left.
std::vector<std::string> baseCandidates(const std::string &opened, const std::string &named)
{
    const std::string suffix(redirectSuffix);
    std::vector<std::string> targets{opened + suffix};
    if (named.ends_with(suffix) && named != targets.front()) {
        std::error_code error;
        const std::filesystem::path stem =
            std::filesystem::weakly_canonical(named.substr(0, named.size() - suffix.size()), error);
        if (!error && stem == opened)
            targets.push_back(named);
    }
    std::vector<std::string> candidates = targets;
    targets.push_back(opened);
    for (const std::string &file : targets)
        for (const std::filesystem::path &backup : interruptedSaveBackups(file))
            candidates.push_back(backup.string());
    return candidates;
}

// The text the edits were made on, from a file whose checksum is the journal's: the copy kept
// beside the journal, or one of the files named after the opened file.
std::optional<std::string> verifiedBase(const JournalContents &journal,
                                        const std::string &journalPath, const std::string &opened)
{
    if (opened.empty())
        return std::nullopt;
    if (journal.base.identity.size == 0 && !journal.chainedChecksum &&
        FileChecksum().finish() == journal.base.checksum)
        return std::string(); // an empty file
    std::vector<std::string> candidates = baseCandidates(opened, journal.base.path);
    if (io::FileDescriptor copy(openStateFile(journalBaseCopyPath(journalPath), O_RDONLY));
        copy.valid())
        candidates.insert(candidates.begin(), journalBaseCopyPath(journalPath));
    for (const std::string &candidate : candidates) {
        if (!fileExists(candidate) || checksumOf(journal, candidate) != journal.base.checksum)
            continue;
        OpenResult base = openDocument(candidate);
        if (base.document && checksumOf(journal, candidate) == journal.base.checksum)
            return std::move(base.document->text);
    }
    return std::nullopt;
}

} // namespace

bool journalEditFits(const JournalEdit &edit, std::int64_t length)
{
    if (edit.kind == JournalEdit::Kind::Replace)
        return edit.pos <= length && edit.removed <= length - edit.pos;
    return !edit.ranges.empty() && edit.ranges.back().second <= length;
}

std::string journalRangesApplied(std::string_view text, const JournalEdit &edit,
                                 std::int64_t textStart)
{
    std::string next;
    std::size_t at = 0, piece = 0;
    for (std::size_t i = 0; i < edit.ranges.size(); ++i) {
        const std::size_t begin = std::size_t(edit.ranges[i].first - textStart);
        const std::size_t end = std::size_t(edit.ranges[i].second - textStart);
        next.append(text, at, begin - at);
        if (edit.kind == JournalEdit::Kind::Each) {
            next.append(edit.bytes, piece, std::size_t(edit.lengths[i]));
            piece += std::size_t(edit.lengths[i]);
        } else {
            next += edit.bytes;
        }
        at = end;
    }
    next.append(text, at);
    return next;
}

std::size_t applyJournalEdits(std::string &text, const std::vector<JournalEdit> &edits)
{
    std::size_t applied = 0;
    for (const JournalEdit &edit : edits) {
        if (!journalEditFits(edit, std::int64_t(text.size())))
            break;
        if (edit.kind == JournalEdit::Kind::Replace) {
            text.replace(std::size_t(edit.pos), std::size_t(edit.removed), edit.bytes);
        } else {
            text = journalRangesApplied(text, edit);
        }
        ++applied;
    }
    return applied;
}

Recovery findRecovery(const std::string &journalPath, const JournalBase &current)
{
    Recovery recovery;
    recovery.journalPath = journalPath;
    const std::optional<std::string> bytes = readWhole(journalPath);
    if (!bytes)
        return recovery;
    std::optional<JournalContents> contents = readJournal(*bytes);
    // Foreign bytes are not ours to delete; an empty journal of ours holds nothing.
    if (!contents)
        return recovery;
    if (contents->edits.empty() && !contents->damaged) {
        removeJournalFiles(journalPath);
        return recovery;
    }
    recovery.basePath = contents->base.path;
    recovery.damaged = contents->damaged;
    recovery.readableBytes = contents->readableBytes;
    recovery.journalBytes = bytes->size();
    const bool offer = sameBase(*contents, current);
    std::optional<std::string> text;
    if (!offer && !contents->edits.empty())
        text = verifiedBase(*contents, journalPath, current.path);
    if (!offer && !text) {
        recovery.kind = Recovery::Kind::Unverified;
        return recovery;
    }
    // A damaged journal is about to be replaced (by the restored edits' journal, or by the
    // text rebuilt from it): a copy of it stays, whole, until the user has saved.
    if (contents->damaged) {
        const int fd = createBeside(journalPath, ".journal-damaged", recovery.damagedCopy);
        if (fd < 0 || !io::writeFully(fd, bytes->data(), bytes->size()) || ::fsync(fd) != 0) {
            if (fd >= 0)
                ::unlink(recovery.damagedCopy.c_str());
            recovery.damagedCopy.clear();
        }
        if (fd >= 0)
            ::close(fd);
    }
    if (offer) {
        recovery.kind = Recovery::Kind::Offer;
        recovery.edits = std::move(contents->edits);
        return recovery;
    }
    recovery.kind = Recovery::Kind::SetAside;
    if (applyJournalEdits(*text, contents->edits) != contents->edits.size()) {
        recovery.kind = Recovery::Kind::Unverified;
        return recovery;
    }
    const int fd = createBeside(journalPath, ".txt", recovery.asidePath);
    recovery.failure = fd < 0 ? io::errorText(errno) : writeSavedForm(fd, *text);
    if (fd >= 0)
        ::close(fd);
    if (recovery.failure.empty()) {
        removeJournalFiles(journalPath); // the text it makes is safe in its own file
    } else {
        if (fd >= 0)
            ::unlink(recovery.asidePath.c_str());
        recovery.asidePath.clear();
    }
    return recovery;
}

std::vector<StrandedJournal> claimStrandedJournals(const std::string &folder)
{
    std::vector<StrandedJournal> stranded;
    std::vector<std::string> names;
    if (DIR *dir = ::opendir(folder.c_str())) {
        while (const dirent *entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            // "<16 hex digits>[-<n>].journal": journals of files (the text without one is
            // offered at every start anyway).
            if (name.size() >= 24 && name.ends_with(".journal") &&
                name.find_first_not_of("0123456789abcdef") == 16)
                names.emplace_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        StrandedJournal journal{folder + "/" + name, {}, {}};
        if (journal.lock.claim(journal.path) != JournalLock::Claim::Taken)
            continue;
        // The header is enough: the file's name and size are all that is looked at.
        io::FileDescriptor fd(openStateFile(journal.path, O_RDONLY));
        std::string head(std::size_t(1) << 17, '\0');
        const long long got = fd.valid() ? io::readFully(fd.get(), head.data(), head.size()) : -1;
        if (got < 0)
            continue;
        head.resize(std::size_t(got));
        const std::optional<JournalContents> contents = readJournal(head);
        struct stat info
        {
        };
        if (!contents || contents->base.path.empty() || contents->edits.empty() ||
            ::lstat(contents->base.path.c_str(), &info) == 0 || errno != ENOENT)
            continue;
        journal.file = contents->base.path;
        stranded.push_back(std::move(journal));
    }
    return stranded;
}

std::string restoreStrandedJournal(const StrandedJournal &stranded)
{
    const std::optional<std::string> bytes = readWhole(stranded.path);
    const std::optional<JournalContents> contents =
        bytes ? readJournal(*bytes) : std::optional<JournalContents>();
    if (!contents)
        return "Das Protokoll der Änderungen kann nicht gelesen werden.";
    std::optional<std::string> text = verifiedBase(*contents, stranded.path, contents->base.path);
    if (!text || applyJournalEdits(*text, contents->edits) != contents->edits.size())
        return "Der Text, auf dem die Änderungen gemacht wurden, ist nicht mehr vorhanden; die "
               "Änderungen allein ergeben keinen sicheren Text.";
    // A new file, as a save makes one: never through a link, never over another file.
    const int fd =
        ::open(stranded.file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return stranded.file + " kann nicht angelegt werden: " + io::errorText(errno);
    std::string failure = writeSavedForm(fd, *text);
    if (::close(fd) != 0 && failure.empty())
        failure = io::errorText(errno);
    if (!failure.empty()) {
        ::unlink(stranded.file.c_str());
        return stranded.file + " kann nicht geschrieben werden: " + failure;
    }
    removeJournalFiles(stranded.path);
    return {};
}

void removeJournalFiles(const std::string &journalPath)
{
    ::unlink(journalPath.c_str());
    ::unlink(journalBaseCopyPath(journalPath).c_str());
}

} // namespace document
