// The words the text is spoken of in: byte positions, lines, ranges, places on screen, change
// marks and bookmarks. All 0-based.
#pragma once

#include <cstdint>

namespace syn {

using Pos = std::int64_t;  // byte offset into the text, 0-based
using Line = std::int64_t; // line index, 0-based

// The bytes [begin, end) of the text.
struct TextRange
{
    Pos begin = 0;
    Pos end = 0;
    bool operator==(const TextRange &) const = default;
};

// A place in the text as the user sees it: a line and a screen column (a tab spans to the next
// stop, a wide character two cells), both 0-based. The column may lie past the end of the line
// (virtual space).
struct Point
{
    Line line = 0;
    std::int64_t column = 0;
    bool operator==(const Point &) const = default;
    // In text order: by line, then by column. (No <=>: Qt's moc cannot read <compare>.)
    bool operator<(const Point &o) const
    {
        return line < o.line || (line == o.line && column < o.column);
    }
    bool operator>(const Point &o) const { return o < *this; }
    bool operator<=(const Point &o) const { return !(o < *this); }
    bool operator>=(const Point &o) const { return !(*this < o); }
};

// What a line went through since the text was opened: nothing, an edit not yet saved, or an
// edit that has been saved.
enum class ChangeMark : std::uint8_t
{
    None,
    Modified,
    Saved
};

// A bookmark: the line it moves with and the screen column it was set at.
struct Bookmark
{
    Line line = 0;
    std::int64_t column = 0;
    bool operator==(const Bookmark &) const = default;
};

} // namespace syn
