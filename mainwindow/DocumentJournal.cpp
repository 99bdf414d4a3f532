// DocumentJournal: ties the document's edit observer to the journal writer.
#include "DocumentJournal.h"

#include "StateFolder.h"

#include <filesystem>
#include <unistd.h>

namespace {

// The file's own path, links resolved: a file opened through a symbolic link and by its real
// name has one journal.
std::string fullPath(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (!error)
        return canonical.string();
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

DocumentJournal::DocumentJournal(syn::Document &document,
                                 document::JournalWriter::FailureHandler onFailure)
    : m_document(document), m_tell(onFailure), m_writer(std::move(onFailure))
{
    m_document.setEditObserver(this);
    // Keys are staged on this thread without a lock; 100 ms after the first of a run they go
    // to the writer, which syncs them within its gathering time: well within a second.
    m_publish.setSingleShot(true);
    m_publish.setInterval(100);
    QObject::connect(&m_publish, &QTimer::timeout, [this] {
        m_publishing = false;
        m_writer.publish();
    });
}

DocumentJournal::~DocumentJournal()
{
    m_document.setEditObserver(nullptr);
}

document::Recovery DocumentJournal::opened(const std::string &path,
                                           const std::optional<document::FileIdentity> &identity,
                                           std::optional<std::uint64_t> checksum)
{
    m_writer.settle(); // before what the borrowed records read changes
    m_writer.discard();
    m_replaceAll.forget();
    document::JournalBase base;
    if (!path.empty()) {
        base.path = fullPath(path);
        base.identity = identity.value_or(document::FileIdentity{});
        base.checksum = checksum.value_or(0);
    } else {
        const syn::SplitView text = m_document.view();
        base.checksum = document::journalChecksum(
            text.second.data(), text.second.size(),
            document::journalChecksum(text.first.data(), text.first.size()));
    }
    const std::string key = document::journalKey(base.path);
    document::Recovery recovery;
    if (!folderTrusted()) {
        // Nothing found there is read, and nothing is written there.
        closed();
        return recovery;
    }
    document::removeJournalDebris(document::journalFolder(), key);
    for (document::OrphanJournal &orphan :
         document::claimOrphanJournals(document::journalFolder(), key)) {
        recovery = document::findRecovery(orphan.path, base);
        if (recovery.kind == document::Recovery::Kind::Offer) {
            m_key = key;
            m_journalPath = orphan.path;
            m_lock = std::make_shared<document::JournalLock>(std::move(orphan.lock));
        }
        if (!recovery.damagedCopy.empty())
            m_damagedCopies.push_back(recovery.damagedCopy);
        if (recovery.kind != document::Recovery::Kind::Nothing)
            break;
    }
    useJournalOf(key);
    m_base = std::move(base);
    m_checksumOfFile = !m_base.path.empty() && !checksum;
    beginJournal(true);
    return recovery;
}

void DocumentJournal::beginJournal(bool newDocument)
{
    m_baseLength = m_document.length();
    m_writer.begin(m_journalPath, m_base, m_checksumOfFile, m_lock, newDocument);
}

bool DocumentJournal::journaling()
{
    if (!m_writer.failedLately())
        return true;
    const auto now = std::chrono::steady_clock::now();
    if (m_journalPath.empty() || now < m_retryAt)
        return false;
    m_retryAt = now + std::chrono::seconds(5);
    const syn::Pos baseLength = m_baseLength;
    beginJournal(false);
    const syn::SplitView text = m_document.view();
    m_writer.appendBorrowed(
        document::journalReplaceSize(std::size_t(text.size())), [baseLength, text](char *at) {
            document::writeJournalReplace(at, 0, baseLength, text.first, text.second);
        });
    m_baseLength = baseLength;
    return false;
}

std::vector<document::StrandedJournal> DocumentJournal::strandedJournals()
{
    if (!document::checkStateFolder(false).trusted())
        return {};
    document::removeJournalDebris(document::journalFolder(), {});
    return document::claimStrandedJournals(document::journalFolder());
}

bool DocumentJournal::folderTrusted()
{
    const document::StateFolderCheck check = document::checkStateFolder(true);
    // A folder that cannot be made yet is the writer's failure to report, and to retry.
    if (check.notMade)
        return true;
    if (!check.trusted() && !m_toldUntrusted && m_tell)
        m_tell(check.problem);
    m_toldUntrusted = !check.trusted();
    return check.trusted();
}

void DocumentJournal::removeDamagedCopies()
{
    for (const std::string &copy : m_damagedCopies)
        ::unlink(copy.c_str());
    m_damagedCopies.clear();
}

void DocumentJournal::useJournalOf(const std::string &key)
{
    if (key == m_key && m_lock)
        return;
    m_key = key;
    auto lock = std::make_shared<document::JournalLock>();
    const document::JournalLock::Claim claim =
        document::claimFreeJournal(document::journalFolder(), key, *lock);
    m_lock = lock->held() ? lock : nullptr;
    if (claim == document::JournalLock::Claim::Taken)
        m_journalPath = lock->journalPath();
    else if (claim == document::JournalLock::Claim::Failed)
        m_journalPath = document::journalSlotPath(document::journalFolder(), key, 1);
    else
        m_journalPath.clear(); // every journal of the file is another instance's
}

void DocumentJournal::restore(const std::vector<document::JournalEdit> &edits)
{
    const syn::CaretState start;
    m_document.beginUndoGroup(start);
    for (const document::JournalEdit &edit : edits) {
        if (!document::journalEditFits(edit, m_document.length()))
            break;
        if (edit.kind == document::JournalEdit::Kind::Replace) {
            m_document.replaceRange(edit.pos, edit.pos + edit.removed, edit.bytes);
        } else if (edit.kind == document::JournalEdit::Kind::Each) {
            // Pieces of their own: the span from the first range to the last, replaced at once.
            const std::int64_t from = edit.ranges.front().first, to = edit.ranges.back().second;
            const syn::SplitView text = m_document.view();
            const std::int64_t split = std::int64_t(text.first.size());
            std::string span;
            if (from < split)
                span.append(
                    text.first.substr(std::size_t(from), std::size_t(std::min(to, split) - from)));
            if (to > split)
                span.append(text.second.substr(std::size_t(std::max(from, split) - split),
                                               std::size_t(to - std::max(from, split))));
            m_document.replaceRange(from, to, document::journalRangesApplied(span, edit, from));
        } else {
            std::vector<syn::TextRange> ranges;
            ranges.reserve(edit.ranges.size());
            for (const auto &[begin, end] : edit.ranges)
                ranges.push_back({begin, end});
            m_document.replaceRanges(ranges, edit.bytes);
        }
    }
    m_document.endUndoGroup(start);
}

void DocumentJournal::saved(const std::string &path,
                            const std::optional<document::FileIdentity> &identity)
{
    m_writer.discard();
    removeDamagedCopies();
    if (m_key.empty() || path.empty())
        return;
    // Later edits start from the text as saved, wherever it went (a redirect target): their
    // journal stays the one of the file the user opened, where the next open looks for it.
    if (!folderTrusted())
        return closed();
    useJournalOf(m_key);
    m_base = {fullPath(path), identity.value_or(document::FileIdentity{}), 0};
    m_checksumOfFile = true;
    beginJournal(false);
}

void DocumentJournal::discard()
{
    m_writer.discard();
}

void DocumentJournal::closed()
{
    m_writer.discard();
    removeDamagedCopies();
    m_writer.begin({}, {}, false);
    m_key.clear();
    m_journalPath.clear();
    m_lock.reset();
}

void DocumentJournal::beforeChange()
{
    m_writer.settle();
}

void DocumentJournal::replacedInPlace(syn::Pos pos, syn::Pos removed, syn::SplitView inserted)
{
    if (inserted.size() < syn::Pos(document::LargeJournalRecord))
        return replace(pos, removed, inserted.first, inserted.second);
    if (m_journalPath.empty() || !journaling())
        return;
    m_writer.appendBorrowed(document::journalReplaceSize(std::size_t(inserted.size())),
                            [pos, removed, inserted](char *at) {
                                document::writeJournalReplace(at, pos, removed, inserted.first,
                                                              inserted.second);
                            });
}

void DocumentJournal::replaced(syn::Pos pos, syn::Pos removed, std::string_view inserted)
{
    replace(pos, removed, inserted, {});
}

void DocumentJournal::replace(syn::Pos pos, syn::Pos removed, std::string_view bytes,
                              std::string_view more)
{
    if (!journaling())
        return;
    m_writer.appendReplace(pos, removed, bytes, more);
    if (!m_publishing && m_writer.staged()) {
        m_publishing = true;
        m_publish.start();
    }
}

void DocumentJournal::replacedInPieces(syn::Pos pos, syn::SplitView removed,
                                       syn::SplitView inserted)
{
    const document::JournalReplaceAll::Swap swap = m_replaceAll.swapOf(pos, removed, inserted);
    if (!journaling())
        return;
    switch (swap) {
    case document::JournalReplaceAll::Swap::Redo:
        return m_writer.appendRanges(m_replaceAll.ranges(), m_replaceAll.bytes());
    case document::JournalReplaceAll::Swap::Undo:
        if (const std::size_t size = m_replaceAll.undoRecordSize();
            size >= document::LargeJournalRecord && !m_journalPath.empty())
            return m_writer.appendBorrowed(
                size, [this, inserted](char *at) { m_replaceAll.writeUndoRecord(at, inserted); });
        return m_writer.appendRecord(m_replaceAll.undoRecordSize(),
                                     [&](char *at) { m_replaceAll.writeUndoRecord(at, inserted); });
    case document::JournalReplaceAll::Swap::Other:
        break;
    }
    // Any other swap is journaled as the text it brings.
    replacedInPlace(pos, removed.size(), inserted);
}

void DocumentJournal::replacedEach(std::span<const syn::TextRange> ranges, std::string_view bytes)
{
    m_replaceAll.remember(ranges, bytes);
    if (journaling())
        m_writer.appendRanges(ranges, bytes);
}
