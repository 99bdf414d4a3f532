// TextBuffer: gap buffer edits kept in step with the line-start index.
#include "TextBuffer.h"

#include "Progress.h"
#include "SpliceStorage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace syn {

namespace {

// Calls f(offset) for each '\n' in [data, data + size), in order.
template <typename F> void forEachNewline(const char *data, std::size_t size, F &&f)
{
    const char *p = data;
    const char *end = data + size;
    while (p < end) {
        const void *hit = std::memchr(p, '\n', std::size_t(end - p));
        if (!hit)
            break;
        const char *nl = static_cast<const char *>(hit);
        f(std::size_t(nl - data));
        p = nl + 1;
    }
}

// Spare room left as the gap behind a rebuilt text: enough for a long run of typing without a
// copy of the whole text, little enough to touch at once.
constexpr Pos MinSpliceRoom = 4096;
constexpr Pos MaxSpliceRoom = 1 << 20;

template <typename P>
std::vector<P> buildLineStarts(std::string_view first, std::string_view second)
{
    const std::size_t size = first.size() + second.size();
    std::vector<P> starts;
    // A rough guess (one line per 32 bytes) saves most regrowth without touching spare pages.
    starts.reserve(size / 32 + 2);
    starts.push_back(0);
    forEachNewline(first.data(), first.size(), [&](std::size_t i) { starts.push_back(P(i + 1)); });
    forEachNewline(second.data(), second.size(),
                   [&](std::size_t i) { starts.push_back(P(first.size() + i + 1)); });
    starts.push_back(P(size + 1));
    return starts;
}

// The line index of a text with each of `ranges` replaced by `bytes`, made from the old index
// in one walk without reading the text: a start behind a range moves by what the ranges before
// it added, a start whose line end a range removes goes, and the new bytes bring their own.
// When no range holds a line end, `rangeLines` gets the line of each range, once per line.
template <typename P, typename Old>
std::vector<P> splicedLineStarts(const Old &lines, std::span<const TextRange> ranges,
                                 std::string_view bytes, Pos newLength,
                                 std::vector<Line> &rangeLines)
{
    std::vector<Pos> added;
    forEachNewline(bytes.data(), bytes.size(), [&](std::size_t i) { added.push_back(Pos(i) + 1); });
    const Line end = lines.partitions(); // the index of length() + 1, written anew below
    std::vector<P> starts;
    starts.reserve(std::size_t(end) + 1 + ranges.size() * added.size());
    starts.push_back(0);
    std::size_t next = 0; // the first range not yet passed
    Pos shift = 0;
    // Passes the ranges that end before `before`, the old start of the line after `line`: their
    // new bytes' line starts go in, and each one's line is noted.
    auto passRanges = [&](Pos before, Line line) {
        for (; next < ranges.size() && ranges[next].end < before; ++next) {
            const TextRange &range = ranges[next];
            if (rangeLines.empty() || rangeLines.back() != line)
                rangeLines.push_back(line);
            for (const Pos start : added)
                starts.push_back(P(range.begin + shift + start));
            shift += Pos(bytes.size()) - (range.end - range.begin);
        }
    };
    Line line = 0;
    lines.forEachPosition(1, end, [&](auto position) {
        const Pos start = Pos(position);
        passRanges(start, line++);
        if (next < ranges.size() && ranges[next].begin < start)
            return; // its line end lies in a range
        starts.push_back(P(start + shift));
    });
    passRanges(std::numeric_limits<Pos>::max(), end - 1);
    starts.push_back(P(newLength + 1));
    return starts;
}

} // namespace

TextBuffer::TextBuffer(Pos wideThreshold)
    : m_bytes(4096), m_lines(Partitioning<std::uint32_t>(1)), m_wideThreshold(wideThreshold)
{
    if (m_wideThreshold <= 0)
        m_lines = Partitioning<std::int64_t>(1);
}

void TextBuffer::setText(std::string text, LineStarts starts)
{
    m_bytes.takeOver(std::move(text));
    std::visit(
        [&](auto &given) {
            // A wrong index would corrupt every later edit: one that does not end where the
            // text ends is not taken.
            if (given.size() >= 2 && given.front() == 0 && Pos(given.back()) == length() + 1)
                adoptLines(std::move(given));
            else
                indexLines();
        },
        starts);
}

template <typename P> void TextBuffer::adoptLines(std::vector<P> &&starts)
{
    const bool wide = length() >= m_wideThreshold;
    if (wide == (sizeof(P) == sizeof(std::int64_t))) {
        Partitioning<P> lines(1);
        lines.assign(std::move(starts));
        m_lines = std::move(lines);
    } else if (wide) {
        Partitioning<std::int64_t> lines(1);
        lines.assign(std::vector<std::int64_t>(starts.begin(), starts.end()));
        m_lines = std::move(lines);
    } else {
        Partitioning<std::uint32_t> lines(1);
        lines.assign(std::vector<std::uint32_t>(starts.begin(), starts.end()));
        m_lines = std::move(lines);
    }
}

void TextBuffer::indexLines()
{
    const SplitView all = view();
    if (length() < m_wideThreshold) {
        Partitioning<std::uint32_t> lines(1);
        lines.assign(buildLineStarts<std::uint32_t>(all.first, all.second));
        m_lines = std::move(lines);
    } else {
        Partitioning<std::int64_t> lines(1);
        lines.assign(buildLineStarts<std::int64_t>(all.first, all.second));
        m_lines = std::move(lines);
    }
}

TextBuffer TextBuffer::spliced(Pos pos, Pos len, std::string_view bytes) const
{
    const TextRange range{pos, pos + len};
    return splicedEach(std::span(&range, 1), bytes);
}

Pos TextBuffer::spliceCapacity(Pos newLength)
{
    return newLength + std::clamp<Pos>(newLength / 8, MinSpliceRoom, MaxSpliceRoom);
}

TextBuffer TextBuffer::splicedEach(std::span<const TextRange> ranges, std::string_view bytes,
                                   SpliceStorage *prepared, std::vector<Line> *rangeLines) const
{
    Pos removed = 0;
    for (const TextRange &range : ranges)
        removed += range.end - range.begin;
    const Pos added = Pos(bytes.size()) * Pos(ranges.size());
    const Pos newLength = length() - removed + added;
    const Pos capacity = spliceCapacity(newLength);
    const Pos room = capacity - newLength;
    const Pos tail = length() - (ranges.empty() ? 0 : ranges.back().end);
    // Appending into reserved storage writes every byte once (resize would clear it first).
    std::string storage;
    if (prepared)
        storage = prepared->take(std::size_t(capacity));
    // No huge pages (see the loader): faulting them in took three to four times the splice.
    if (storage.capacity() < std::size_t(capacity))
        storage.reserve(std::size_t(capacity));
    const SplitView all = view();
    const Pos firstSize = Pos(all.first.size());
    auto appendRange = [&](Pos from, Pos to) {
        if (from < firstSize) {
            const Pos stop = std::min(to, firstSize);
            storage.append(all.first.data() + from, std::size_t(stop - from));
            from = stop;
        }
        if (from < to)
            storage.append(all.second.data() + (from - firstSize), std::size_t(to - from));
    };
    Pos copied = 0;
    Pos nextReport = ProgressStep;
    for (const TextRange &range : ranges) {
        appendRange(copied, range.begin);
        storage.append(bytes);
        copied = range.end;
        // The second of a replace-all's two passes (the search was the first).
        if (copied >= nextReport) {
            reportProgress(1, 2, copied, length());
            nextReport = copied + ProgressStep;
        }
    }
    storage.append(std::size_t(room), '\0');
    appendRange(copied, length());
    if (prepared)
        prepared->stop();
    TextBuffer next(m_wideThreshold);
    next.m_bytes.takeOver(std::move(storage), newLength - tail, room);
    std::vector<Line> lines;
    withLines([&](const auto &old) {
        if (newLength < m_wideThreshold)
            next.adoptLines(splicedLineStarts<std::uint32_t>(old, ranges, bytes, newLength, lines));
        else
            next.adoptLines(splicedLineStarts<std::int64_t>(old, ranges, bytes, newLength, lines));
    });
    if (rangeLines)
        *rangeLines = std::move(lines);
    return next;
}

std::string TextBuffer::text() const
{
    return range(0, length());
}

std::string TextBuffer::range(Pos pos, Pos len) const
{
    pos = std::clamp<Pos>(pos, 0, length());
    len = std::clamp<Pos>(len, 0, length() - pos);
    std::string out(std::size_t(len), '\0');
    m_bytes.getRange(out.data(), pos, len);
    return out;
}

void TextBuffer::copyRange(char *out, Pos pos, Pos len) const
{
    m_bytes.getRange(out, pos, len);
}

SplitView TextBuffer::view() const
{
    const auto a = m_bytes.firstSegment();
    const auto b = m_bytes.secondSegment();
    return {std::string_view(a.data(), a.size()), std::string_view(b.data(), b.size())};
}

Line TextBuffer::lineCount() const
{
    return withLines([](const auto &lines) { return Line(lines.partitions()); });
}

Pos TextBuffer::lineStart(Line line) const
{
    return withLines([line](const auto &lines) { return Pos(lines.positionFromPartition(line)); });
}

Line TextBuffer::lineOfPos(Pos pos) const
{
    pos = std::clamp<Pos>(pos, 0, length());
    return withLines([pos](const auto &lines) {
        using P = std::decay_t<decltype(lines.positionFromPartition(0))>;
        return Line(lines.partitionFromPosition(P(pos)));
    });
}

Line TextBuffer::firstLineLongerThan(Line from, Pos bytes) const
{
    return withLines([&](const auto &lines) -> Line {
        using P = std::decay_t<decltype(lines.positionFromPartition(0))>;
        // A line's partition holds its line end too; no line is longer than the text.
        if (bytes >= length())
            return lineCount();
        return Line(lines.firstLongerThan(from, P(std::max<Pos>(bytes, -1) + 1)));
    });
}

char TextBuffer::charAt(Pos pos) const
{
    return pos >= 0 && pos < length() ? m_bytes[pos] : '\0';
}

void TextBuffer::widenIfNeeded(Pos newLength)
{
    if (wideIndex() || newLength < m_wideThreshold)
        return;
    const auto &narrow = std::get<0>(m_lines);
    std::vector<std::int64_t> starts(std::size_t(narrow.partitions() + 1));
    for (std::size_t i = 0; i < starts.size(); ++i)
        starts[i] = narrow.positionFromPartition(Pos(i));
    Partitioning<std::int64_t> wide(1);
    wide.assign(std::move(starts));
    m_lines = std::move(wide);
}

Line TextBuffer::insert(Pos pos, std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    const SplitView all = view();
    const char *storageBegin = all.first.data();
    const char *storageEnd = all.second.data() + all.second.size();
    if (bytes.data() >= storageBegin && bytes.data() < storageEnd) {
        // The bytes live inside this buffer, which the insert may move: copy them first.
        const std::string copy(bytes);
        return insert(pos, copy);
    }
    widenIfNeeded(length() + Pos(bytes.size()));
    const Line line = lineOfPos(pos);
    m_bytes.insertFromArray(pos, bytes.data(), Pos(bytes.size()));
    return withLines([&](auto &lines) {
        using P = std::decay_t<decltype(lines.positionFromPartition(0))>;
        lines.insertText(line, P(bytes.size()));
        std::vector<P> starts;
        forEachNewline(bytes.data(), bytes.size(),
                       [&](std::size_t i) { starts.push_back(P(pos + Pos(i) + 1)); });
        lines.insertPartitions(line + 1, starts.data(), Pos(starts.size()));
        return Line(starts.size());
    });
}

void TextBuffer::prepareEditAt(Pos pos)
{
    if (std::abs(pos - m_bytes.gapStart()) > FarEditPoint)
        m_bytes.gapTo(pos);
}

Line TextBuffer::erase(Pos pos, Pos len)
{
    if (len <= 0)
        return 0;
    const Line first = lineOfPos(pos);
    const Line last = lineOfPos(pos + len);
    withLines([&](auto &lines) {
        using P = std::decay_t<decltype(lines.positionFromPartition(0))>;
        lines.removePartitions(first + 1, last - first);
        lines.insertText(first, P(-len));
    });
    m_bytes.deleteRange(pos, len);
    return last - first;
}

bool TextBuffer::check() const
{
    if (!m_bytes.check())
        return false;
    if (!withLines([](const auto &lines) { return lines.check(); }))
        return false;
    if (!wideIndex() && length() >= m_wideThreshold)
        return false;
    Line line = 0;
    if (lineStart(0) != 0)
        return false;
    bool ok = true;
    const SplitView all = view();
    auto scan = [&](std::string_view part, Pos offset) {
        forEachNewline(part.data(), part.size(), [&](std::size_t i) {
            ++line;
            if (line >= lineCount() || lineStart(line) != offset + Pos(i) + 1)
                ok = false;
        });
    };
    scan(all.first, 0);
    scan(all.second, Pos(all.first.size()));
    return ok && line + 1 == lineCount() && lineStart(lineCount()) == length() + 1;
}

} // namespace syn
