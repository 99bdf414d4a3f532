// Byte index <-> screen column within one line: tabs to the next stop, wide characters 2 cells.
#pragma once

#include "Document.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace syn {

inline constexpr std::int64_t TabWidth = 8;
// A UTF-8 character has at most four bytes: an edit at byte e leaves the characters (and their
// columns) that start at or before e - (MaxCharBytes - 1) as they were.
inline constexpr int MaxCharBytes = 4;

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

// Walks from the character start `from` to the first character start at or after byte `until`
// (or the line's end) and returns it with its column; `*tab` becomes true when a tab was
// passed. Takes eight bytes at a time through ASCII without tabs.
ColumnPoint walkUntil(const LineBytes &line, ColumnPoint from, std::int64_t until, bool *tab);
// The same, adding the number of single quotes passed to `*quotes` on the way (no second pass
// over the bytes to count them).
ColumnPoint walkUntil(const LineBytes &line, ColumnPoint from, std::int64_t until, bool *tab,
                      std::int64_t *quotes);

// Walks from the character start `from` over the characters that end at or before `column`
// and returns the character start behind them, eight bytes at a time through ASCII without
// tabs; the character covering `column` starts there (or the line ends there).
ColumnPoint walkToColumn(const LineBytes &line, ColumnPoint from, std::int64_t column);

// The first tab at or after byte `from`, or the line's length.
std::int64_t findTab(const LineBytes &line, std::int64_t from);

} // namespace syn
