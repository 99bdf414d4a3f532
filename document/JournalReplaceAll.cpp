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

void appendAt(std::string &out, const syn::SplitView &text, std::size_t at, std::size_t length)
{
    while (length > 0) {
        const std::string_view piece = restOfPiece(text, at).substr(0, length);
        if (piece.empty())
            return;
        out.append(piece);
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

JournalEdit JournalReplaceAll::undoEdit(const syn::SplitView &restored) const
{
    JournalEdit edit;
    edit.kind = JournalEdit::Kind::Each;
    edit.ranges.reserve(m_ranges.size());
    edit.lengths.reserve(m_ranges.size());
    edit.bytes.reserve(std::size_t(rangeBytes()));
    const std::int64_t origin = m_ranges.front().begin;
    std::int64_t shift = 0; // where the replace-all's result lies against the text before it
    for (const syn::TextRange &range : m_ranges) {
        const std::int64_t length = range.end - range.begin;
        const std::int64_t begin = range.begin + shift;
        edit.ranges.emplace_back(begin, begin + std::int64_t(m_bytes.size()));
        edit.lengths.push_back(length);
        appendAt(edit.bytes, restored, std::size_t(range.begin - origin), std::size_t(length));
        shift += std::int64_t(m_bytes.size()) - length;
    }
    return edit;
}

} // namespace document
