// Screen-column arithmetic over UTF-8 lines, with ICU's East Asian Width for wide characters.
#include "Columns.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstring>

namespace syn {

int charLength(std::string_view line, std::int64_t index)
{
    const auto size = static_cast<std::int64_t>(line.size());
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
        return 1;
    }
    if (index + len > size)
        return 1;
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

std::int32_t codePointAt(std::string_view line, std::int64_t index)
{
    const int len = charLength(line, index);
    if (len == 0)
        return -1;
    const auto b0 = static_cast<unsigned char>(line[index]);
    if (len == 1)
        return b0 < 0x80 ? b0 : -1;
    std::int32_t cp = b0 & (0x7F >> len);
    for (int i = 1; i < len; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(line[index + i]) & 0x3F);
    return cp;
}

std::int64_t cellsOf(std::int32_t codePoint, std::int64_t column)
{
    if (codePoint == '\t')
        return TabWidth - column % TabWidth;
    if (codePoint < 0x1100)
        return 1; // nothing below U+1100 is wide
    const int width = u_getIntPropertyValue(codePoint, UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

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

// Walks the characters from the start of the line until `stop` says so.
template <typename Stop> void walk(std::string_view line, Stop stop)
{
    const auto size = static_cast<std::int64_t>(line.size());
    std::int64_t column = 0;
    for (std::int64_t i = 0; i < size;) {
        const int len = charLength(line, i);
        const std::int64_t cells = cellsOf(codePointAt(line, i), column);
        if (stop(i, len, column, cells))
            return;
        i += len;
        column += cells;
    }
    stop(size, 0, column, 1);
}

} // namespace

std::int64_t lineWidth(std::string_view line)
{
    if (isPlainAscii(line))
        return static_cast<std::int64_t>(line.size());
    std::int64_t width = 0;
    walk(line, [&](std::int64_t, int len, std::int64_t column, std::int64_t) {
        width = column;
        return len == 0;
    });
    return width;
}

std::int64_t byteToColumn(std::string_view line, std::int64_t index)
{
    index = std::max<std::int64_t>(index, 0);
    const auto size = static_cast<std::int64_t>(line.size());
    if (isPlainAscii(line))
        return index;
    std::int64_t result = 0;
    walk(line, [&](std::int64_t i, int len, std::int64_t column, std::int64_t) {
        if (len == 0) {
            result = column + (index - size);
            return true;
        }
        if (index < i + len) {
            result = column;
            return true;
        }
        return false;
    });
    return result;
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
    ColumnHit hit;
    walk(line, [&](std::int64_t i, int len, std::int64_t start, std::int64_t cells) {
        if (len == 0) {
            hit = {size + (column - start), column, 1, true};
            return true;
        }
        if (column < start + cells) {
            hit = {i, start, cells, false};
            return true;
        }
        return false;
    });
    return hit;
}

std::int64_t snapColumn(std::string_view line, std::int64_t column)
{
    const ColumnHit hit = hitColumn(line, column);
    if (hit.pastEnd || hit.cells == 1)
        return std::max<std::int64_t>(column, 0);
    if (line[hit.byte] == '\t')
        return column;
    return hit.column;
}

std::int64_t insertByte(std::string_view line, std::int64_t column)
{
    const ColumnHit hit = hitColumn(line, column);
    return hit.pastEnd ? static_cast<std::int64_t>(line.size()) : hit.byte;
}

} // namespace syn
