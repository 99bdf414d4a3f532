// Walking lines character by character from the nearest checkpoint.
#include "LineSlicer.h"

#include "Columns.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

constexpr std::int64_t LookAhead = 8; // bytes the tokenizer and the decoder may peek past

// True when the eight bytes at `p` are all printable ASCII (0x20-0x7F, one cell each); then
// their single quotes are folded into `parity`. Bytewise tests without carries between bytes.
inline bool plainAscii8(const char *p, int &parity)
{
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7FULL, High = 0x8080808080808080ULL;
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    const bool printable = (w & High) == 0 && (((w & Low7) + 0x6060606060606060ULL) & High) == High;
    if (!printable)
        return false;
    const std::uint64_t x = w ^ 0x2727272727272727ULL; // zero where a byte is a quote
    const std::uint64_t nonZero = ((x & Low7) + Low7) | x;
    parity ^= std::popcount(~nonZero & High) & 1;
    return true;
}

} // namespace

LineSlicer::LineSlicer(syn::Document &document) : m_doc(document)
{
    m_doc.addListener(&LineSlicer::onChange, this);
}

LineSlicer::~LineSlicer()
{
    m_doc.removeListener(&LineSlicer::onChange, this);
}

void LineSlicer::onChange(void *context, syn::Line first, syn::Line, syn::Line)
{
    auto *self = static_cast<LineSlicer *>(context);
    ++self->m_version;
    std::erase_if(self->m_checkpoints, [first](const auto &entry) { return entry.first >= first; });
}

void LineSlicer::copyBytes(syn::Pos from, syn::Pos to, std::string &out) const
{
    const syn::SplitView view = m_doc.view();
    const auto split = static_cast<syn::Pos>(view.first.size());
    out.clear();
    if (from < split)
        out.append(view.first.substr(std::size_t(from), std::size_t(std::min(to, split) - from)));
    if (to > split) {
        const syn::Pos a = std::max(from, split) - split;
        out.append(view.second.substr(std::size_t(a), std::size_t(to - split - a)));
    }
}

const std::vector<LineSlicer::Checkpoint> &LineSlicer::checkpoints(syn::Line line, bool byColumn,
                                                                   std::int64_t target)
{
    constexpr std::int64_t ChunkBytes = 64 * 1024;
    LineCheckpoints &lc = m_checkpoints[line];
    const syn::Pos start = m_doc.lineStart(line);
    const std::int64_t length = m_doc.lineLength(line);
    std::string chunk;
    while (!lc.complete) {
        const Checkpoint last = lc.points.back();
        if ((byColumn ? last.column : last.byte) > target)
            break;
        const std::int64_t chunkEnd = std::min(length, last.byte + ChunkBytes);
        copyBytes(start + last.byte, start + std::min(length, chunkEnd + LookAhead), chunk);
        std::int64_t byte = last.byte, column = last.column;
        std::int64_t next = last.byte + CheckpointStep;
        int parity = last.parity;
        std::size_t i = 0;
        while (byte < chunkEnd) {
            const auto c = static_cast<unsigned char>(chunk[i]);
            if (byte + 8 <= chunkEnd && plainAscii8(chunk.data() + i, parity)) {
                column += 8;
                i += 8;
            } else if (c >= 0x20 && c < 0x80) {
                ++column;
                parity ^= c == '\'';
                ++i;
            } else {
                std::int32_t cp;
                int cells;
                i += std::size_t(step(chunk, i, column, cp, cells));
                column += cells;
            }
            byte = last.byte + std::int64_t(i);
            if (byte >= next) {
                lc.points.push_back({byte, column, parity});
                next = byte + CheckpointStep;
            }
        }
        if (byte >= length) {
            if (lc.points.back().byte < byte)
                lc.points.push_back({byte, column, parity});
            lc.complete = true;
        }
    }
    return lc.points;
}

LineSlicer::Checkpoint LineSlicer::startFor(syn::Line line, std::int64_t column, bool byColumn,
                                            std::int64_t byte)
{
    if (m_doc.lineLength(line) <= LongLine)
        return {0, 0, 0};
    const auto &cps = checkpoints(line, byColumn, byColumn ? column : byte);
    auto it =
        byColumn
            ? std::upper_bound(cps.begin(), cps.end(), column,
                               [](std::int64_t c, const Checkpoint &cp) { return c < cp.column; })
            : std::upper_bound(cps.begin(), cps.end(), byte,
                               [](std::int64_t b, const Checkpoint &cp) { return b < cp.byte; });
    return *std::prev(it);
}

void LineSlicer::slice(syn::Line line, std::int64_t firstColumn, std::int64_t columns,
                       std::vector<Unit> &out)
{
    out.clear();
    const std::int64_t length = m_doc.lineLength(line);
    const syn::Pos start = m_doc.lineStart(line);
    const Checkpoint cp = startFor(line, firstColumn, true, 0);
    const std::int64_t to = length <= LongLine
                                ? length
                                : std::min(length, cp.byte + CheckpointStep + 4 * (columns + 2));
    copyBytes(start + cp.byte, start + std::min(length, to + LookAhead), m_buffer);
    const std::string_view bytes = m_buffer;
    std::int64_t column = cp.column;
    for (std::size_t i = 0; cp.byte + std::int64_t(i) < to;) {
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

    // Token kinds, scanned from a restart point at or before the first visible character.
    const syn::RestartPoint rp = syn::restartPoint(m_doc.view(), start, start + out.front().byte,
                                                   start + cp.byte, cp.parity);
    const std::int64_t scanFrom = rp.pos - start;
    const std::int64_t scanTo = std::min(length, out.back().byte + out.back().length + LookAhead);
    copyBytes(start + scanFrom, start + scanTo, m_buffer);
    syn::Tokenizer tokens(m_buffer, rp.mode);
    std::size_t u = 0;
    while (u < out.size()) {
        const auto t = tokens.next();
        if (!t)
            break;
        while (u < out.size() && out[u].byte < scanFrom + t->end) {
            out[u].kind = t->kind;
            ++u;
        }
    }
}

Unit LineSlicer::unitAt(syn::Line line, std::int64_t column)
{
    std::vector<Unit> units;
    slice(line, column, 1, units);
    if (!units.empty())
        return units.front();
    Unit past;
    past.byte = m_doc.lineLength(line) + (column - lineWidth(line));
    past.column = column;
    past.codePoint = 0;
    return past;
}

std::int64_t LineSlicer::columnOfByte(syn::Line line, std::int64_t byte)
{
    const std::int64_t length = m_doc.lineLength(line);
    const Checkpoint cp = startFor(line, 0, false, std::min(byte, length));
    copyBytes(m_doc.lineStart(line) + cp.byte,
              m_doc.lineStart(line) + std::min(length, std::max(cp.byte, byte) + LookAhead),
              m_buffer);
    const std::string_view bytes = m_buffer;
    std::int64_t column = cp.column;
    std::size_t i = 0;
    while (cp.byte + std::int64_t(i) < std::min(byte, length)) {
        std::int32_t cpoint;
        int cells;
        const int len = step(bytes, i, column, cpoint, cells);
        if (cp.byte + std::int64_t(i + std::size_t(len)) > byte)
            return column; // inside a character: its first column
        i += std::size_t(len);
        column += cells;
    }
    return column + std::max<std::int64_t>(0, byte - length);
}

syn::QuoteParity LineSlicer::quoteParityBefore(syn::Line line, std::int64_t byte)
{
    const Checkpoint cp =
        startFor(line, 0, false, std::clamp<std::int64_t>(byte, 0, m_doc.lineLength(line)));
    return {m_doc.lineStart(line) + cp.byte, cp.parity};
}

std::int64_t LineSlicer::lineWidth(syn::Line line)
{
    return columnOfByte(line, m_doc.lineLength(line));
}

} // namespace synview
