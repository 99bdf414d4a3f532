// Byte index <-> screen column within one line: tabs to the next stop, wide characters 2 cells.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace syn {

inline constexpr std::int64_t TabWidth = 8;

// The bytes of one line in up to two pieces, as a line may straddle the text's gap; no copy.
struct LineBytes
{
    std::string_view head;
    std::string_view tail;
    LineBytes() = default;
    LineBytes(std::string_view whole) : head(whole) {}
    LineBytes(std::string_view h, std::string_view t) : head(h), tail(t) {}
    std::int64_t size() const { return std::int64_t(head.size() + tail.size()); }
    char operator[](std::int64_t i) const
    {
        return i < std::int64_t(head.size()) ? head[i] : tail[i - std::int64_t(head.size())];
    }
};

// Decoding is strict UTF-8; every byte that does not start a valid sequence is a character of
// its own, one cell wide. All columns and byte indices here are 0-based. Costs are linear in
// the bytes up to the index or column asked for; a line without tabs and without bytes >= 0x80
// takes a constant-time path after one scan.

// Byte length of the character starting at `index` (1 for an invalid byte; 0 past the end).
int charLength(std::string_view line, std::int64_t index);
int charLength(const LineBytes &line, std::int64_t index);

// The code point starting at `index`, or -1 for an invalid byte.
std::int32_t codePointAt(std::string_view line, std::int64_t index);
std::int32_t codePointAt(const LineBytes &line, std::int64_t index);

// Cells the character takes when it starts at `column` (tab: up to the next stop).
std::int64_t cellsOf(std::int32_t codePoint, std::int64_t column);

bool isPlainAscii(std::string_view line); // no tab and no byte >= 0x80

std::int64_t lineWidth(std::string_view line); // in cells

// The first column of the character holding byte `index`; past the end of the line each
// further byte counts one column.
std::int64_t byteToColumn(std::string_view line, std::int64_t index);

// The character covering a column.
struct ColumnHit
{
    std::int64_t byte = 0;   // its first byte; past the end: length + the columns beyond
    std::int64_t column = 0; // its first column; past the end: the column asked for
    std::int64_t cells = 1;  // its width in cells (1 past the end)
    bool pastEnd = false;    // the column lies at or behind the end of the line
};
ColumnHit hitColumn(std::string_view line, std::int64_t column);

// The column a caret may stand on: the second cell of a wide character moves to its first;
// a column inside a tab stays.
std::int64_t snapColumn(std::string_view line, std::int64_t column);

// The byte at which text typed at `column` goes: the start of the covering character, the end
// of the line for a column at or past it.
std::int64_t insertByte(std::string_view line, std::int64_t column);

// A character start in a line and the column it begins at.
struct ColumnPoint
{
    std::int64_t byte = 0;
    std::int64_t column = 0;
};

// The walks above, started at a known character start `from` instead of the line's start, so
// their cost is the distance from there. `*stop` receives the character start where the walk
// ended (the line's end when the answer lies past it).
std::int64_t byteToColumn(const LineBytes &line, ColumnPoint from, std::int64_t index,
                          ColumnPoint *stop);
ColumnHit hitColumn(const LineBytes &line, ColumnPoint from, std::int64_t column,
                    ColumnPoint *stop);

// Previous character start before byte `index` (index - 1 for an invalid byte).
std::int64_t previousCharStart(const LineBytes &line, std::int64_t index);

// The character start before `at` (at.byte > 0) and its column. Only a tab's width depends on
// where it starts; stepping back over one reads back to the tab before it (or the line's start),
// as the column after that one is a tab stop.
ColumnPoint stepBack(const LineBytes &line, ColumnPoint at);

// Walks from `from` to the line's end and returns it with its column; when `checkpoints` is
// given, a character start about every `every` bytes goes there.
ColumnPoint walkToEnd(const LineBytes &line, ColumnPoint from, std::int64_t every,
                      std::vector<ColumnPoint> *checkpoints);

// The character start after `at` (at.byte < size) and its column.
ColumnPoint stepForward(const LineBytes &line, ColumnPoint at);

// The first tab at or after byte `from`, or the line's length.
std::int64_t findTab(const LineBytes &line, std::int64_t from);

} // namespace syn
