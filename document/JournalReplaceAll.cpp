// JournalReplaceAll: a swap is the replace-all's redo or undo when the text on one side is the
// text on the other with the replace-all applied, compared piece by piece without a copy.
#include "JournalReplaceAll.h"

#include <algorithm>
#include <cstring>

namespace document {

namespace {

// The contiguous bytes of `text` from `at` on, up to the end of the piece `at` lies in.
std::string_view restOfPiece(const syn::SplitView &text, std::size_t at)
{
    return at < text.first.size() ? text.first.substr(at)
                                  : text.second.substr(at - text.first.size());
}

bool equalAt(const syn::SplitView &a, std::size_t aAt, const syn::SplitView &b, std::size_t bAt,
             std::size_t length)
{
    while (length > 0) {
        const std::string_view x = restOfPiece(a, aAt), y = restOfPiece(b, bAt);
        const std::size_t n = std::min({length, x.size(), y.size()});
        if (n == 0 || std::memcmp(x.data(), y.data(), n) != 0)
            return false;
        aAt += n;
        bAt += n;
        length -= n;
    }
    return true;
}

void copyAt(char *out, const syn::SplitView &text, std::size_t at, std::size_t length)
{
    while (length > 0) {
        const std::string_view piece = restOfPiece(text, at).substr(0, length);
        if (piece.empty())
            return;
        std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
        at += piece.size();
        length -= piece.size();
    }
}

} // namespace

void JournalReplaceAll::remember(std::span<const syn::TextRange> ranges, std::string_view bytes)
{
    // Only copied here, inside the replace-all: anything more waits for a swap.
    m_ranges.assign(ranges.begin(), ranges.end());
    m_bytes.assign(bytes);
}

void JournalReplaceAll::forget()
{
    m_ranges = {};
    m_bytes = {};
}

JournalReplaceAll::Swap JournalReplaceAll::swapOf(std::int64_t pos, const syn::SplitView &removed,
                                                  const syn::SplitView &inserted) const
{
    if (m_ranges.empty() || pos != m_ranges.front().begin)
        return Swap::Other;
    // The span before the replace-all, and after it.
    const std::int64_t rangeBytes = this->rangeBytes();
    const std::int64_t before = m_ranges.back().end - m_ranges.front().begin;
    const std::int64_t after = before - rangeBytes + std::int64_t(m_ranges.size() * m_bytes.size());
    // Dense matches can make the ranges take more room than a copy of the text.
    const std::int64_t count = std::int64_t(m_ranges.size());
    const bool redoSmaller = 16 * count + std::int64_t(m_bytes.size()) < after;
    const bool undoSmaller = 24 * count + rangeBytes < before;
    if (redoSmaller && removed.size() == before && inserted.size() == after &&
        applied(removed, inserted))
        return Swap::Redo;
    if (undoSmaller && removed.size() == after && inserted.size() == before &&
        applied(inserted, removed))
        return Swap::Undo;
    return Swap::Other;
}

std::int64_t JournalReplaceAll::rangeBytes() const
{
    std::int64_t sum = 0;
    for (const syn::TextRange &range : m_ranges)
        sum += range.end - range.begin;
    return sum;
}

bool JournalReplaceAll::applied(const syn::SplitView &before, const syn::SplitView &after) const
{
    const syn::SplitView bytes{m_bytes, {}};
    const std::int64_t origin = m_ranges.front().begin;
    std::size_t x = 0, y = 0; // in `before` and in `after`
    for (const syn::TextRange &range : m_ranges) {
        const std::size_t unchanged = std::size_t(range.begin - origin) - x;
        if (!equalAt(before, x, after, y, unchanged) ||
            !equalAt(bytes, 0, after, y + unchanged, m_bytes.size()))
            return false;
        x += unchanged + std::size_t(range.end - range.begin);
        y += unchanged + m_bytes.size();
    }
    return true;
}

std::size_t JournalReplaceAll::undoRecordSize() const
{
    return journalEachSize(m_ranges.size(), std::size_t(rangeBytes()));
}

void JournalReplaceAll::writeUndoRecord(char *at, const syn::SplitView &restored) const
{
    using journal_detail::put64;
    const std::size_t count = m_ranges.size();
    const std::size_t bytes = std::size_t(rangeBytes());
    at = put64(at, std::uint64_t(JournalEdit::Kind::Each));
    at = put64(at, journalEachSize(count, bytes) - journal_detail::RecordHead -
                       journal_detail::RecordTail);
    at = put64(at, count);
    // Where the replace-all's result lies against the text before it, range by range.
    const std::int64_t width = std::int64_t(m_bytes.size());
    std::int64_t shift = 0;
    for (const syn::TextRange &range : m_ranges) {
        at = put64(at, std::uint64_t(range.begin + shift));
        at = put64(at, std::uint64_t(range.begin + shift + width));
        shift += width - (range.end - range.begin);
    }
    for (const syn::TextRange &range : m_ranges)
        at = put64(at, std::uint64_t(range.end - range.begin));
    at = put64(at, bytes);
    const std::int64_t origin = m_ranges.front().begin;
    for (const syn::TextRange &range : m_ranges) {
        const std::size_t length = std::size_t(range.end - range.begin);
        copyAt(at, restored, std::size_t(range.begin - origin), length);
        at += length;
    }
    std::memset(at, 0, journal_detail::RecordTail);
}

} // namespace document
