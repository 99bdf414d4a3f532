// Walking and tokenizing one row of a line from the column engine's nearest checkpoint.
#include "LineSlicer.h"

#include "Columns.h"

#include <algorithm>

namespace synview {
namespace {

// Advances over one character at `i` of `bytes`; returns its length and sets its code point
// and cells for a character starting at `column`.
inline int step(std::string_view bytes, std::size_t i, std::int64_t column, std::int32_t &cp,
                int &cells)
{
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
        cp = c;
        cells = c == '\t' ? int(syn::TabWidth - column % syn::TabWidth) : 1;
        return 1;
    }
    const int length = syn::charLength(bytes, std::int64_t(i));
    cp = syn::codePointAt(bytes, std::int64_t(i));
    cells = int(syn::cellsOf(cp, column));
    return length;
}

// Bytes the decoder and the tokenizer may look at past the last character they report: the
// rest of a character, and a number's '.' its next byte.
constexpr std::int64_t LookAhead = syn::MaxCharBytes;

} // namespace

void LineSlicer::slice(syn::Line line, std::int64_t firstColumn, std::int64_t columns,
                       std::vector<Unit> &out)
{
    out.clear();
    const syn::LineBytes bytesOfLine = m_columns.document().lineBytes(line);
    const std::int64_t length = bytesOfLine.size();
    const syn::LineCheckpoint cp = m_columns.checkpointAtColumn(line, firstColumn);
    // The first visible column lies less than a step (and one character) behind the checkpoint;
    // each visible column takes at most one character.
    const std::int64_t to =
        std::min(length, cp.byte + m_columns.step() + syn::MaxCharBytes * (columns + 2));
    m_buffer.clear();
    bytesOfLine.appendTo(m_buffer, cp.byte, to + LookAhead);
    const std::string_view bytes = m_buffer;
    std::int64_t column = cp.column;
    std::size_t i = 0;
    for (; cp.byte + std::int64_t(i) < to;) {
        if (column >= firstColumn + columns)
            break;
        Unit u;
        u.byte = cp.byte + std::int64_t(i);
        u.column = column;
        u.length = step(bytes, i, column, u.codePoint, u.cells);
        i += std::size_t(u.length);
        column += u.cells;
        if (column > firstColumn)
            out.push_back(u);
    }
    if (out.empty())
        return;

    // Token kinds, scanned from the checkpoint in the tokenizer's mode there.
    const std::int64_t scanTo =
        std::min<std::int64_t>(std::int64_t(bytes.size()), std::int64_t(i) + LookAhead);
    syn::Tokenizer tokens(bytes.substr(0, std::size_t(scanTo)), cp.mode);
    std::size_t u = 0;
    while (u < out.size()) {
        const auto t = tokens.next();
        if (!t)
            break;
        while (u < out.size() && out[u].byte < cp.byte + t->end) {
            out[u].kind = t->kind;
            ++u;
        }
    }
}

} // namespace synview
