// DocumentJournal: ties the document's edit observer to the journal writer.
#include "DocumentJournal.h"

#include <filesystem>

namespace {

std::string absolutePath(const std::string &path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

DocumentJournal::DocumentJournal(syn::Document &document,
                                 document::JournalWriter::FailureHandler onFailure)
    : m_document(document), m_writer(std::move(onFailure))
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
    m_writer.discard();
    m_replaceAll.forget();
    document::JournalBase base;
    if (!path.empty()) {
        base.path = absolutePath(path);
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
    for (document::OrphanJournal &orphan :
         document::claimOrphanJournals(document::journalFolder(), key)) {
        recovery = document::findRecovery(orphan.path, base, [this] { return m_document.text(); });
        if (recovery.kind == document::Recovery::Kind::Offer) {
            m_key = key;
            m_journalPath = orphan.path;
            m_lock = std::make_shared<document::JournalLock>(std::move(orphan.lock));
        }
        if (recovery.kind != document::Recovery::Kind::Nothing)
            break;
    }
    useJournalOf(key);
    m_writer.begin(m_journalPath, base, !base.path.empty() && !checksum, m_lock);
    return recovery;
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
    if (m_key.empty() || path.empty())
        return;
    document::JournalBase base{absolutePath(path), identity.value_or(document::FileIdentity{}), 0};
    useJournalOf(document::journalKey(base.path));
    m_writer.begin(m_journalPath, std::move(base), true, m_lock);
}

void DocumentJournal::discard()
{
    m_writer.discard();
}

void DocumentJournal::closed()
{
    m_writer.discard();
    m_writer.begin({}, {}, false);
    m_key.clear();
    m_journalPath.clear();
    m_lock.reset();
}

void DocumentJournal::lostTrack()
{
    m_writer.discard();
    m_writer.begin({}, {}, false);
}

void DocumentJournal::replaced(syn::Pos pos, syn::Pos removed, std::string_view inserted)
{
    replace(pos, removed, inserted, {});
}

void DocumentJournal::replace(syn::Pos pos, syn::Pos removed, std::string_view bytes,
                              std::string_view more)
{
    m_writer.appendReplace(pos, removed, bytes, more);
    if (!m_publishing && m_writer.staged()) {
        m_publishing = true;
        m_publish.start();
    }
}

void DocumentJournal::replacedInPieces(syn::Pos pos, syn::SplitView removed,
                                       syn::SplitView inserted)
{
    switch (m_replaceAll.swapOf(pos, removed, inserted)) {
    case document::JournalReplaceAll::Swap::Redo:
        return m_writer.appendRanges(m_replaceAll.ranges(), m_replaceAll.bytes());
    case document::JournalReplaceAll::Swap::Undo:
        return m_writer.appendRecord(m_replaceAll.undoRecordSize(),
                                     [&](char *at) { m_replaceAll.writeUndoRecord(at, inserted); });
    case document::JournalReplaceAll::Swap::Other:
        break;
    }
    // Any other swap is journaled as a copy of the text it brings, up to the largest copy.
    if (inserted.size() > largestCopy)
        return lostTrack();
    replace(pos, removed.size(), inserted.first, inserted.second);
}

void DocumentJournal::replacedEach(std::span<const syn::TextRange> ranges, std::string_view bytes)
{
    m_replaceAll.remember(ranges, bytes);
    m_writer.appendRanges(ranges, bytes);
}
