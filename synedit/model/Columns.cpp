// Screen-column arithmetic over UTF-8 lines, with ICU's East Asian Width for wide characters.
#include "Columns.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

namespace syn {
namespace {

// Converts between byte positions in a UTF-8 line and screen columns by walking its characters and
// adding up their cells. Decoding sits at the bottom: charLengthIn validates a sequence,
// codePointIn assembles it and cellsOf turns it into a width. The templates take either a
// string_view or a LineBytes, whose bytes lie in two pieces, head and tail. walkFrom drives the
// general conversions through a stop callback, while walkUntil and walkToColumn have their own
// loops that skip eight ASCII bytes at a time. All of them must agree on lengths and widths, since
// a ColumnPoint from one walk can start another.
std::int64_t sizeOf(std::string_view line)
{
    return static_cast<std::int64_t>(line.size());
}

std::int64_t sizeOf(const LineBytes &line)
{
    return line.size();
}

// The lead byte gives the length and the smallest code point that needs it; a sequence that is cut
// off, broken or out of range falls back to length 1, so a walk still advances by one byte. For E2
// 82 AC the value grows from 0x2 to 0x82 to 0x20AC, which is at least 0x800, so the length is 3.
template <typename Bytes> int charLengthIn(const Bytes &line, std::int64_t index)
{
    const auto size = sizeOf(line);
    if (index < 0 || index >= size)
        return 0;
    const auto b0 = static_cast<unsigned char>(line[index]);
    if (b0 < 0x80)
        return 1;
    int len;
    std::uint32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4;
        min = 0x10000;
    } else {
        // Continuation bytes without a lead, C0 and C1 (which could only start overlong forms) and
        // F5 to FF end here.
        return 1;
    }
    if (index + len > size)
        return 1;
    // The shift leaves the payload bits of the lead byte: mask 0x1F for two bytes, 0x0F for three,
    // 0x07 for four.
    std::uint32_t cp = b0 & (0x7F >> len);
    for (int i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(line[index + i]);
        if ((b & 0xC0) != 0x80)
            return 1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not valid sequences.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 1;
    return len;
}

template <typename Bytes> std::int32_t codePointIn(const Bytes &line, std::int64_t index)
{
    const int len = charLengthIn(line, index);
    if (len == 0)
        return -1;
    const auto b0 = static_cast<unsigned char>(line[index]);
    // A length of 1 means either ASCII or an invalid byte, and the high bit tells them apart. The
    // longer sequences below were already validated by charLengthIn, so their bytes are combined
    // without further checks.
    if (len == 1)
        return b0 < 0x80 ? b0 : -1;
    std::int32_t cp = b0 & (0x7F >> len);
    for (int i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(line[index + i]) & 0x3F);
    return cp;
}

} // namespace

int charLength(std::string_view line, std::int64_t index)
{
    return charLengthIn(line, index);
}

int charLength(const LineBytes &line, std::int64_t index)
{
    return charLengthIn(line, index);
}

std::int32_t codePointAt(std::string_view line, std::int64_t index)
{
    return codePointIn(line, index);
}

std::int32_t codePointAt(const LineBytes &line, std::int64_t index)
{
    return codePointIn(line, index);
}

namespace {

// Characters that ICU reports as ambiguous, neutral, narrow or halfwidth count as one cell here.
bool isWide(std::int32_t codePoint)
{
    const int width = u_getIntPropertyValue(codePoint, UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
}

// One bit a code point of the Basic Multilingual Plane: wide or not, asked of ICU once (about
// a millisecond), so that long runs of CJK text cost no property look-up a character.
const std::vector<std::uint64_t> &wideInPlane0()
{
    // The static is filled on the first call and reused afterwards. Its 1024 words hold 64 code
    // points each, so U+4E00 is bit 0 of word 312. Bits below U+1100 stay zero, in step with the
    // early return in cellsOf.
    static const std::vector<std::uint64_t> bits = [] {
        std::vector<std::uint64_t> b(0x10000 / 64);
        for (std::int32_t cp = 0x1100; cp < 0x10000; ++cp)
            if (isWide(cp))
                b[std::size_t(cp) / 64] |= std::uint64_t(1) << (cp % 64);
        return b;
    }();
    return bits;
}

} // namespace

// The column matters only for a tab: one starting at column 5 takes 3 cells, one at column 8 takes
// all 8. The -1 of an invalid byte leaves through the test below U+1100 with one cell, which also
// keeps a negative value from indexing the table.
std::int64_t cellsOf(std::int32_t codePoint, std::int64_t column)
{
    if (codePoint == '\t')
        return TabWidth - column % TabWidth;
    if (codePoint < 0x1100)
        return 1; // nothing below U+1100 is wide
    if (codePoint < 0x10000)
        return (wideInPlane0()[std::size_t(codePoint) / 64] >> (codePoint % 64)) & 1 ? 2 : 1;
    return isWide(codePoint) ? 2 : 1;
}

// A true result means that byte index and column are the same number, which the callers use as a
// shortcut. A tab rules this out because its width depends on where it starts; other control bytes
// count as one cell.
bool isPlainAscii(std::string_view line)
{
    for (const char c : line) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x80 || b == '\t')
            return false;
    }
    return true;
}

namespace {

// Walks the characters from `from` until `stop` says so; returns the character start it ended
// at (the line's end when `stop` never did).
template <typename Bytes, typename Stop>
ColumnPoint walkFrom(const Bytes &line, ColumnPoint from, Stop stop)
{
    const auto size = sizeOf(line);
    std::int64_t column = from.column;
    for (std::int64_t i = from.byte; i < size;) {
        const auto b = static_cast<unsigned char>(line[i]);
        // ASCII other than a tab is one byte and one cell, so decoding is skipped. The callback
        // receives the byte, the length, the starting column and the cells.
        if (b < 0x80 && b != '\t') {
            if (stop(i, 1, column, 1))
                return {i, column};
            ++i;
            ++column;
            continue;
        }
        const int len = charLengthIn(line, i);
        const std::int64_t cells = cellsOf(codePointIn(line, i), column);
        if (stop(i, len, column, cells))
            return {i, column};
        i += len;
        column += cells;
    }
    // A length of 0 tells the callback that the line has ended. Its return value is not needed,
    // but callbacks compute their answers for positions past the end in this call.
    stop(size, 0, column, 1);
    return {size, column};
}

template <typename Bytes, typename Stop> void walk(const Bytes &line, Stop stop)
{
    walkFrom(line, ColumnPoint{}, stop);
}

template <typename Bytes>
std::int64_t byteToColumnFrom(const Bytes &line, ColumnPoint from, std::int64_t index,
                              ColumnPoint *stop)
{
    const auto size = sizeOf(line);
    std::int64_t result = 0;
    const ColumnPoint end =
        walkFrom(line, from, [&](std::int64_t i, int len, std::int64_t column, std::int64_t) {
            // Past the end each byte is one column: with 5 bytes ending at column 7, index 8 gives
            // 7 + 3 = 10.
            if (len == 0) {
                result = column + (index - size);
                return true;
            }
            // The first character that ends behind the index holds it, so an index in the middle
            // of a character yields that character's first column. `from` must not lie behind the
            // index, or its own column comes back.
            if (index < i + len) {
                result = column;
                return true;
            }
            return false;
        });
    if (stop)
        *stop = end;
    return result;
}

template <typename Bytes>
ColumnHit hitColumnFrom(const Bytes &line, ColumnPoint from, std::int64_t column, ColumnPoint *stop)
{
    const auto size = sizeOf(line);
    ColumnHit hit;
    const ColumnPoint end =
        walkFrom(line, from, [&](std::int64_t i, int len, std::int64_t start, std::int64_t cells) {
            // For the line "ab" and column 5 the hit is byte 2 + 3 = 5. That byte is virtual and
            // must not be used to read the line.
            if (len == 0) {
                hit = {size + (column - start), column, 1, true};
                return true;
            }
            // Characters come in column order, so the first one whose cells reach beyond the
            // column covers it. A tab at column 0 covers columns 0 to 7, and column 5 hits it with
            // start 0 and 8 cells.
            if (column < start + cells) {
                hit = {i, start, cells, false};
                return true;
            }
            return false;
        });
    if (stop)
        *stop = end;
    return hit;
}

} // namespace

std::int64_t lineWidth(std::string_view line)
{
    if (isPlainAscii(line))
        return static_cast<std::int64_t>(line.size());
    std::int64_t width = 0;
    // Each call overwrites the width with the column reached so far; the last one, with length 0,
    // leaves the total.
    walk(line, [&](std::int64_t, int len, std::int64_t column, std::int64_t) {
        width = column;
        return len == 0;
    });
    return width;
}

std::int64_t byteToColumn(std::string_view line, std::int64_t index)
{
    index = std::max<std::int64_t>(index, 0);
    if (isPlainAscii(line))
        return index;
    return byteToColumnFrom(line, {}, index, nullptr);
}

ColumnHit hitColumn(std::string_view line, std::int64_t column)
{
    column = std::max<std::int64_t>(column, 0);
    const auto size = static_cast<std::int64_t>(line.size());
    if (isPlainAscii(line)) {
        if (column >= size)
            return {size + (column - size), column, 1, true};
        return {column, column, 1, false};
    }
    return hitColumnFrom(line, {}, column, nullptr);
}

std::int64_t snapColumn(std::string_view line, std::int64_t column)
{
    const ColumnHit hit = hitColumn(line, column);
    if (hit.pastEnd || hit.cells == 1)
        return std::max<std::int64_t>(column, 0);
    if (line[hit.byte] == '\t')
        return column;
    // What remains is a character of two cells: if it starts at column 4, column 5 moves back to
    // 4.
    return hit.column;
}

std::int64_t insertByte(std::string_view line, std::int64_t column)
{
    const ColumnHit hit = hitColumn(line, column);
    // Past the end hit.byte also counts the virtual columns, so the real length is used instead:
    // column 5 in "ab" inserts at byte 2.
    return hit.pastEnd ? static_cast<std::int64_t>(line.size()) : hit.byte;
}

std::int64_t byteToColumn(const LineBytes &line, ColumnPoint from, std::int64_t index,
                          ColumnPoint *stop)
{
    // There is no isPlainAscii shortcut here, because scanning the whole line would undo the gain
    // of starting at `from`.
    return byteToColumnFrom(line, from, std::max<std::int64_t>(index, 0), stop);
}

ColumnHit hitColumn(const LineBytes &line, ColumnPoint from, std::int64_t column, ColumnPoint *stop)
{
    return hitColumnFrom(line, from, std::max<std::int64_t>(column, 0), stop);
}

// Steps back over at most four bytes to a byte that is not a continuation, and accepts it only if
// its character ends exactly at the index. With E2 82 AC, index 3 gives 0, but index 2 gives 1
// because the length 3 does not match. The index must not exceed the line's length, as the byte
// before it is read.
std::int64_t previousCharStart(const LineBytes &line, std::int64_t index)
{
    if (index <= 0)
        return 0;
    for (std::int64_t start = index - 1; start >= 0 && start >= index - MaxCharBytes; --start) {
        const auto b = static_cast<unsigned char>(line[start]);
        if ((b & 0xC0) != 0x80)
            return charLength(line, start) == index - start ? start : index - 1;
    }
    return index - 1;
}

namespace {

// True when the eight bytes at `p` are ASCII without a tab (one cell each).
inline bool plainAscii8(const char *p)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ULL, High = 0x8080808080808080ULL;
    std::uint64_t w;
    // memcpy reads the eight bytes without requiring `p` to be aligned.
    std::memcpy(&w, p, 8);
    const std::uint64_t tabs = w ^ (Ones * '\t'); // a zero byte where w holds a tab
    // A borrow can mark a byte above a real tab as well, but a mark appears only if there is a
    // tab, and a yes or no is enough here.
    return (w & High) == 0 && ((tabs - Ones) & ~tabs & High) == 0;
}

// The number of single quotes among eight ASCII bytes.
inline std::int64_t quotes8(const char *p)
{
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const std::uint64_t x = w ^ (0x0101010101010101ULL * '\''); // zero where a byte is a quote
    // The subtraction used in plainAscii8 would miscount here: for a quote followed by '&' the
    // bytes become 00 and 01, and the borrow from the first marks both.
    const std::uint64_t nonZero = ((x & Low7) + Low7) | x;      // exact: no carries across bytes
    // One bit a quote at the bottom of its byte; the multiplication sums the bytes into the top
    // one (a popcount without the instruction, which the baseline target lacks).
    return std::int64_t((((~nonZero & High) >> 7) * 0x0101010101010101ULL) >> 56);
}

template <bool CountQuotes>
ColumnPoint walkUntilFrom(const LineBytes &line, ColumnPoint from, std::int64_t until, bool *tab,
                          std::int64_t *quotes)
{
    const std::int64_t size = line.size();
    // Clamping keeps the reads inside the line. If `from` is already at or past `until`, it is
    // returned unchanged.
    until = std::min(until, size);
    const auto head = static_cast<std::int64_t>(line.head.size());
    std::int64_t i = from.byte;
    std::int64_t column = from.column;
    while (i < until) {
        // Within one piece, eight bytes at a time.
        const char *piece = i < head ? line.head.data() + i : line.tail.data() + (i - head);
        // An eight-byte load must stay within one piece, since head and tail are separate memory.
        // It must not cross `until` either, or the walk would overshoot it in ASCII text.
        // Leftovers of fewer than eight bytes go through the single steps below.
        const std::int64_t pieceEnd = std::min(until, i < head ? head : size);
        std::int64_t run = 0;
        while (i + run + 8 <= pieceEnd && plainAscii8(piece + run)) {
            if constexpr (CountQuotes)
                *quotes += quotes8(piece + run);
            run += 8;
        }
        i += run;
        column += run;
        if (i >= until)
            break;
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x80) {
            if (b == '\t') {
                column += TabWidth - column % TabWidth;
                *tab = true;
            } else {
                if constexpr (CountQuotes)
                    *quotes += b == '\'';
                ++column;
            }
            ++i;
            continue;
        }
        // Two-byte characters (U+0080 to U+07FF, umlauts among them) are never wide.
        if (b >= 0xC2 && b <= 0xDF && i + 1 < size &&
            (static_cast<unsigned char>(line[i + 1]) & 0xC0) == 0x80) {
            // A lead byte from C2 to DF with one continuation byte is always valid, so
            // charLengthIn need not be asked.
            i += 2;
            ++column;
            continue;
        }
        // The character is taken whole even if `until` lies inside it: three bytes starting at
        // byte 4 with `until` 5 end the walk at byte 7.
        const int len = charLengthIn(line, i);
        column += cellsOf(codePointIn(line, i), column);
        i += len;
    }
    return {i, column};
}

} // namespace

ColumnPoint walkUntil(const LineBytes &line, ColumnPoint from, std::int64_t until, bool *tab)
{
    // The null pointer is never dereferenced, because the counting statements are discarded when
    // CountQuotes is false.
    return walkUntilFrom<false>(line, from, until, tab, nullptr);
}

ColumnPoint walkUntil(const LineBytes &line, ColumnPoint from, std::int64_t until, bool *tab,
                      std::int64_t *quotes)
{
    return walkUntilFrom<true>(line, from, until, tab, quotes);
}

ColumnPoint walkToColumn(const LineBytes &line, ColumnPoint from, std::int64_t column)
{
    const std::int64_t size = line.size();
    const auto head = static_cast<std::int64_t>(line.head.size());
    std::int64_t i = from.byte;
    std::int64_t at = from.column;
    while (i < size) {
        const char *piece = i < head ? line.head.data() + i : line.tail.data() + (i - head);
        const std::int64_t pieceEnd = i < head ? head : size;
        std::int64_t run = 0;
        // The column bound keeps a run from passing the target; each of its bytes is one cell, so
        // one count serves both bytes and columns.
        while (i + run + 8 <= pieceEnd && at + run + 8 <= column && plainAscii8(piece + run))
            run += 8;
        i += run;
        at += run;
        if (i >= size)
            break;
        // An ASCII byte is one character: a tab to the next stop, anything else one cell.
        const auto b = static_cast<unsigned char>(line[i]);
        const bool ascii = b < 0x80;
        const int len = ascii ? 1 : charLengthIn(line, i);
        const std::int64_t cells = b == '\t' ? TabWidth - at % TabWidth
                                   : ascii   ? 1
                                             : cellsOf(codePointIn(line, i), at);
        // A character reaching beyond the column is not entered. With a tab at column 3 and target
        // 5, the tab ends at 8, so the walk returns the tab's own start.
        if (at + cells > column)
            break;
        i += len;
        at += cells;
    }
    return {i, at};
}

// Searches the two pieces in turn with memchr and converts a hit back to an index in the whole
// line. A `from` at or past the end gives the line's length before the tail pointer is formed.
std::int64_t findTab(const LineBytes &line, std::int64_t from)
{
    const auto head = static_cast<std::int64_t>(line.head.size());
    if (from < head) {
        const void *hit = std::memchr(line.head.data() + from, '\t', std::size_t(head - from));
        if (hit)
            return static_cast<const char *>(hit) - line.head.data();
        from = head;
    }
    const std::int64_t rest = line.size() - from;
    if (rest <= 0)
        return line.size();
    const char *tail = line.tail.data() + (from - head);
    const void *hit = std::memchr(tail, '\t', std::size_t(rest));
    return hit ? from + (static_cast<const char *>(hit) - tail) : line.size();
}

} // namespace syn
