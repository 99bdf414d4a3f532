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
}

DocumentJournal::~DocumentJournal()
{
    m_document.setEditObserver(nullptr);
}

document::Recovery DocumentJournal::opened(const std::string &path,
                                           const std::optional<document::FileIdentity> &identity)
{
    m_writer.discard();
    document::JournalBase base;
    if (!path.empty()) {
        base.path = absolutePath(path);
        base.identity = identity.value_or(document::FileIdentity{});
    } else {
        const syn::SplitView text = m_document.view();
        base.checksum = document::journalChecksum(
            text.second.data(), text.second.size(),
            document::journalChecksum(text.first.data(), text.first.size()));
    }
    m_journalPath = document::journalFolder() + "/" + document::journalFileName(base.path);
    document::Recovery recovery =
        document::findRecovery(m_journalPath, base, [this] { return m_document.text(); });
    m_writer.begin(m_journalPath, base, !base.path.empty());
    return recovery;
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
    if (m_journalPath.empty() || path.empty())
        return;
    m_writer.begin(m_journalPath,
                   {absolutePath(path), identity.value_or(document::FileIdentity{}), 0}, true);
}

void DocumentJournal::discard()
{
    m_writer.discard();
}

void DocumentJournal::closed()
{
    m_writer.discard();
    m_writer.begin({}, {}, false);
    m_journalPath.clear();
}

void DocumentJournal::lostTrack()
{
    m_writer.discard();
    m_writer.begin({}, {}, false);
}

void DocumentJournal::replaced(syn::Pos pos, syn::Pos removed, std::string_view inserted)
{
    m_writer.append(
        {document::JournalEdit::Kind::Replace, pos, removed, {}, std::string(inserted)});
}

void DocumentJournal::replacedEach(std::span<const syn::TextRange> ranges, std::string_view bytes)
{
    document::JournalEdit edit{document::JournalEdit::Kind::Ranges, 0, 0, {}, std::string(bytes)};
    edit.ranges.reserve(ranges.size());
    for (const syn::TextRange &range : ranges)
        edit.ranges.emplace_back(range.begin, range.end);
    m_writer.append(std::move(edit));
}
