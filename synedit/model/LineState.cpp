// LineState: change marks in a gap array and bookmark bookkeeping.
#include "LineState.h"

#include <algorithm>

namespace syn {

LineState::LineState() : m_marks(256)
{
    reset(1);
}

void LineState::reset(Line lineCount)
{
    m_marks.clear();
    m_marks.insertValue(0, lineCount, std::uint8_t(ChangeMark::None));
    for (auto &b : m_bookmarks)
        b = {-1, 0};
}

void LineState::setMarks(Line first, Line count, ChangeMark mark)
{
    for (Line i = first; i < first + count; ++i)
        m_marks.at(i) = std::uint8_t(mark);
}

void LineState::copyMarks(std::uint8_t *out, Line first, Line count) const
{
    m_marks.getRange(out, first, count);
}

void LineState::restoreMarks(const std::uint8_t *values, Line first, Line count)
{
    for (Line i = 0; i < count; ++i)
        m_marks.at(first + i) = values[i];
}

void LineState::markSaved()
{
    for (Line i = 0; i < m_marks.size(); ++i) {
        std::uint8_t &m = m_marks.at(i);
        if (m == std::uint8_t(ChangeMark::Modified))
            m = std::uint8_t(ChangeMark::Saved);
    }
}

void LineState::insertLines(Line at, Line count, ChangeMark mark, Line moveFrom)
{
    m_marks.insertValue(at, count, std::uint8_t(mark));
    for (auto &b : m_bookmarks)
        if (b[0] >= moveFrom)
            b[0] += count;
}

void LineState::removeLines(Line at, Line count, Line gone)
{
    m_marks.deleteRange(at, count);
    const Line last = at + count - 1; // the line whose rest joins line at - 1
    for (auto &b : m_bookmarks) {
        if (b[0] >= last)
            b[0] -= count;
        else if (b[0] >= gone)
            b = {-1, 0};
    }
}

std::optional<std::array<std::int64_t, 2>> LineState::bookmark(int index) const
{
    if (index < 0 || index >= Document::BookmarkCount || m_bookmarks[index][0] < 0)
        return std::nullopt;
    return m_bookmarks[index];
}

void LineState::setBookmark(int index, Line line, std::int64_t column)
{
    if (index < 0 || index >= Document::BookmarkCount)
        return;
    m_bookmarks[index] = {std::clamp<Line>(line, 0, lines() - 1),
                          std::max<std::int64_t>(column, 0)};
}

void LineState::clearBookmark(int index)
{
    if (index >= 0 && index < Document::BookmarkCount)
        m_bookmarks[index] = {-1, 0};
}

} // namespace syn
