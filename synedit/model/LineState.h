// LineState: per-line change marks and the ten bookmarks, moved along with line edits.
#pragma once

#include "Document.h"
#include "SplitVector.h"
#include "ZeroedAllocator.h"

#include <array>
#include <cstdint>
#include <optional>

namespace syn {

// One mark per line in a gap array, so inserting or removing lines at the edit point is
// O(lines inserted or removed). The array is made only when a line first gets a mark: until
// then every line is unmarked, and a text that is only read costs no byte a line.
// Bookmarks have a line of -1 while unset.
// Invariants: lines() == the text's line count (kept by the owner); modifiedCount() is the
// number of lines marked Modified, kept with every change of a mark so that asking costs O(1).
class LineState
{
public:
    LineState();

    void reset(Line lineCount); // all marks None, no bookmarks
    Line lines() const { return m_unmarked ? m_lines : m_marks.size(); }

    ChangeMark mark(Line line) const
    {
        return m_unmarked ? ChangeMark::None : ChangeMark(m_marks[line]);
    }
    void setMark(Line line, ChangeMark mark) { put(line, std::uint8_t(mark)); }
    void setMarks(Line first, Line count, ChangeMark mark);
    void copyMarks(std::uint8_t *out, Line first, Line count) const;
    void restoreMarks(const std::uint8_t *values, Line first, Line count);
    void markSaved(); // Modified -> Saved on every line, O(lines)
    Line modifiedCount() const { return m_modified; }

    // New lines [at, at + count) with the given mark; bookmarks on lines >= `moveFrom` move down.
    void insertLines(Line at, Line count, ChangeMark mark, Line moveFrom);
    // Removes the marks of lines [at, at + count) after line at - 1 absorbed the rest of line
    // at + count - 1. Bookmarks on the wholly deleted lines [gone, at + count - 1) vanish (gone is
    // at - 1 when line at - 1 was erased from its start, else at); those below move up.
    void removeLines(Line at, Line count, Line gone);

    std::optional<Bookmark> bookmark(int index) const;
    void setBookmark(int index, Line line, std::int64_t column);
    void clearBookmark(int index);

    bool check() const; // every mark valid and counted; O(lines), for tests

private:
    void put(Line line, std::uint8_t value);
    // Calls write(marks, done, run) on the contiguous runs of lines [first, first + count),
    // `done` lines into it, and keeps the Modified count.
    template <typename Write> void writeRuns(Line first, Line count, Write write);
    void makeMarks(); // the array of marks, all None, for the lines so far

    static constexpr Bookmark Unset{-1, 0};
    // Zeroed storage: a fresh array is all None (0) without a write, so the first mark after
    // opening a large file costs no pass over its lines.
    using MarkStorage = std::vector<std::uint8_t, ZeroedAllocator<std::uint8_t>>;
    SplitVector<std::uint8_t, MarkStorage> m_marks;
    bool m_unmarked = true; // no line has a mark and m_marks is empty
    Line m_lines = 0;       // the line count while m_unmarked
    Line m_modified = 0;
    std::array<Bookmark, Document::BookmarkCount> m_bookmarks;
};

} // namespace syn
