// LineState: per-line change marks and the ten bookmarks, moved along with line edits.
#pragma once

#include "Document.h"
#include "SplitVector.h"

#include <array>
#include <cstdint>
#include <optional>

namespace syn {

// One mark per line in a gap array, so inserting or removing lines at the edit point is
// O(lines inserted or removed). Bookmarks are {line, column}; a line of -1 means unset.
// Invariant (kept by the owner): lines() == the text's line count.
class LineState
{
public:
    LineState();

    void reset(Line lineCount); // all marks None, no bookmarks
    Line lines() const { return m_marks.size(); }

    ChangeMark mark(Line line) const { return ChangeMark(m_marks[line]); }
    void setMark(Line line, ChangeMark mark) { m_marks.at(line) = std::uint8_t(mark); }
    void setMarks(Line first, Line count, ChangeMark mark);
    void copyMarks(std::uint8_t *out, Line first, Line count) const;
    void restoreMarks(const std::uint8_t *values, Line first, Line count);
    void markSaved(); // Modified -> Saved on every line, O(lines)

    // New lines [at, at + count) with the given mark; bookmarks on lines >= `moveFrom` move down.
    void insertLines(Line at, Line count, ChangeMark mark, Line moveFrom);
    // Removes the marks of lines [at, at + count) after line at - 1 absorbed the rest of line
    // at + count - 1. Bookmarks on the wholly deleted lines [gone, at + count - 1) vanish (gone is
    // at - 1 when line at - 1 was erased from its start, else at); those below move up.
    void removeLines(Line at, Line count, Line gone);

    std::optional<std::array<std::int64_t, 2>> bookmark(int index) const;
    void setBookmark(int index, Line line, std::int64_t column);
    void clearBookmark(int index);

private:
    SplitVector<std::uint8_t> m_marks;
    std::array<std::array<std::int64_t, 2>, Document::BookmarkCount> m_bookmarks;
};

} // namespace syn
