// Recovery: compares a journal's base with the document as opened, sets stale journals aside.
#include "Recovery.h"

#include "FileChecksum.h"
#include "OpenDocument.h"
#include "PosixIo.h"
#include "TextSaver.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace document {

namespace {

std::optional<std::string> readWhole(const std::string &path)
{
    io::FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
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

bool sameBase(const JournalContents &journal, const JournalBase &current)
{
    const JournalBase &base = journal.base;
    if (base.path != current.path || base.identity != current.identity)
        return false;
    if (current.path.empty())
        return base.checksum == current.checksum;
    return (journal.chainedChecksum ? chainedFileChecksum(current.path)
                                    : fileChecksum(current.path)) == base.checksum;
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

Recovery findRecovery(const std::string &journalPath, const JournalBase &current,
                      const std::function<std::string()> &currentText)
{
    Recovery recovery;
    const std::optional<std::string> bytes = readWhole(journalPath);
    if (!bytes)
        return recovery;
    std::optional<JournalContents> contents = readJournal(*bytes);
    if (!contents || contents->edits.empty()) {
        // Foreign bytes are not ours to delete; an empty journal of ours holds nothing.
        if (contents)
            ::unlink(journalPath.c_str());
        return recovery;
    }
    if (sameBase(*contents, current)) {
        recovery.kind = Recovery::Kind::Offer;
        recovery.edits = std::move(contents->edits);
        return recovery;
    }
    recovery.kind = Recovery::Kind::SetAside;
    const std::string aside = journalPath.substr(0, journalPath.rfind(".journal")) + "-" + stamp();
    if (::rename(journalPath.c_str(), (aside + ".journal-alt").c_str()) != 0)
        recovery.failure = io::errorText(errno);
    // The edits were made on the file the journal names; its text now is the best guess of
    // what they were made on.
    std::optional<std::string> text;
    if (!contents->base.path.empty() && contents->base.path != current.path) {
        OpenResult base = openDocument(contents->base.path);
        if (base.document)
            text = std::move(base.document->text);
    }
    if (!text)
        text = currentText();
    applyJournalEdits(*text, contents->edits);
    recovery.asidePath = aside + ".txt";
    if (const auto failure = saveDocument(recovery.asidePath, *text))
        recovery.failure = *failure;
    return recovery;
}

} // namespace document
