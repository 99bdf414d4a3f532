// Checkpoints of long lines: built lazily, moved with the edits, modes found on demand.
#include "LineColumns.h"

#include <algorithm>

namespace syn {

LineColumns::LineColumns(Document &document, std::int64_t widthFloor, std::int64_t step)
    : m_doc(document), m_widthFloor(widthFloor), m_step(step)
{
    m_doc.addListener(&LineColumns::onChange, this);
}

LineColumns::~LineColumns()
{
    m_doc.removeListener(&LineColumns::onChange, this);
}

LineColumns::Index *LineColumns::indexFor(Line y, const LineBytes &s) const
{
    if (s.size() <= m_step)
        return nullptr;
    auto [it, created] = m_indexes.try_emplace(y);
    if (created)
        it->second.length = s.size();
    return &it->second;
}

// Adds points every m_step bytes from the last one until one lies at `byte` (a character start)
// or behind it, or at the line's end.
void LineColumns::walkTo(Index &index, const LineBytes &s, std::int64_t byte) const
{
    byte = std::min(byte, s.size());
    while (index.points.back().byte < byte) {
        Point &last = index.points.back();
        bool tab = false;
        std::int64_t quotes = 0;
        const ColumnPoint p = walkUntil(s, {last.byte, last.column},
                                        std::min(last.byte + m_step, byte), &tab, &quotes);
        last.tabAhead = tab;
        index.points.push_back(
            {p.byte, p.column, -1, ScanMode::BetweenTokens, false, (quotes & 1) != 0});
    }
    if (index.points.back().byte >= s.size())
        index.complete = true;
}

void LineColumns::extend(Index &index, const LineBytes &s, bool byColumn, std::int64_t target) const
{
    while (!index.complete) {
        const Point &last = index.points.back();
        if ((byColumn ? last.column : last.byte) > target)
            break;
        walkTo(index, s, last.byte + m_step);
    }
}

// The index of the last point at or before `target` in line y; *index is null for a short line.
std::size_t LineColumns::pointAt(Line y, const LineBytes &s, bool byColumn, std::int64_t target,
                                 Index **index) const
{
    *index = indexFor(y, s);
    if (!*index)
        return 0;
    extend(**index, s, byColumn, target);
    const std::vector<Point> &points = (*index)->points;
    const auto after = std::partition_point(points.begin(), points.end(), [&](const Point &p) {
        return (byColumn ? p.column : p.byte) <= target;
    });
    return std::size_t(after - points.begin()) - 1;
}

std::int64_t LineColumns::width(Line y) const
{
    const LineBytes s = m_doc.lineBytes(y);
    Index *index = indexFor(y, s);
    if (!index) {
        bool tab = false;
        return walkUntil(s, {}, s.size(), &tab).column;
    }
    walkTo(*index, s, s.size());
    return index->points.back().column;
}

ColumnPoint LineColumns::nearest(Line y, const LineBytes &s, bool byColumn,
                                 std::int64_t target) const
{
    Index *index;
    const std::size_t k = pointAt(y, s, byColumn, target, &index);
    const ColumnPoint from =
        index ? ColumnPoint{index->points[k].byte, index->points[k].column} : ColumnPoint{};
    if (m_fine.line != y || m_fine.version != m_version ||
        m_fine.points.front().byte != from.byte) {
        // Character starts about every FineStep bytes up to the next checkpoint.
        m_fine.line = y;
        m_fine.version = m_version;
        m_fine.points.assign(1, from);
        const std::int64_t end = index && k + 1 < index->points.size()
                                     ? index->points[k + 1].byte
                                     : std::min(s.size(), from.byte + m_step);
        bool tab = false;
        while (m_fine.points.back().byte < end)
            m_fine.points.push_back(walkUntil(s, m_fine.points.back(),
                                              std::min(m_fine.points.back().byte + FineStep, end),
                                              &tab));
    }
    const auto after =
        std::partition_point(m_fine.points.begin(), m_fine.points.end(), [&](const ColumnPoint &p) {
            return (byColumn ? p.column : p.byte) <= target;
        });
    return after == m_fine.points.begin() ? from : *(after - 1);
}

ColumnPoint LineColumns::startFor(Line y, const LineBytes &s, bool byColumn,
                                  std::int64_t target) const
{
    if (m_recent.line == y && m_recent.version == m_version) {
        ColumnPoint p = m_recent.point;
        // Back over one-cell ASCII characters (each its own character start) to a target just
        // before it, as a caret moving left asks.
        for (int n = 0; n < FineStep && (byColumn ? p.column : p.byte) > target; ++n) {
            const auto b = p.byte > 0 ? static_cast<unsigned char>(s[p.byte - 1]) : 0x80;
            if (b >= 0x80 || b == '\t')
                break;
            --p.byte;
            --p.column;
        }
        const std::int64_t at = byColumn ? p.column : p.byte;
        if (at <= target && target - at <= FineStep)
            return p;
    }
    return nearest(y, s, byColumn, target);
}

std::int64_t LineColumns::columnOf(Line y, std::int64_t byte) const
{
    const LineBytes s = m_doc.lineBytes(y);
    byte = std::max<std::int64_t>(byte, 0);
    ColumnPoint from = startFor(y, s, false, std::min(byte, s.size()));
    // No character that starts MaxCharBytes - 1 bytes or more before `byte` reaches past it.
    bool tab = false;
    from = walkUntil(s, from, std::max(from.byte, byte - (MaxCharBytes - 1)), &tab);
    ColumnPoint stop;
    const std::int64_t column = byteToColumn(s, from, byte, &stop);
    m_recent = {y, m_version, stop};
    return column;
}

ColumnHit LineColumns::hit(Line y, std::int64_t column) const
{
    const LineBytes s = m_doc.lineBytes(y);
    column = std::max<std::int64_t>(column, 0);
    const ColumnPoint at = walkToColumn(s, startFor(y, s, true, column), column);
    m_recent = {y, m_version, at};
    return hitColumn(s, at, column, nullptr);
}

namespace {

// How far back from a checkpoint a place where a token surely ends is looked for, before the
// scanner starts at the checkpoint before it instead.
constexpr std::int64_t TokenEndLookBack = 64;

} // namespace

// Finds parity and mode of the points up to `upTo`, each from the one before it.
void LineColumns::findModes(Line y, Index &index, std::size_t upTo) const
{
    const LineBytes s = m_doc.lineBytes(y);
    while (index.known <= upTo) {
        const std::size_t k = index.known;
        const Point &before = index.points[k - 1];
        Point &p = index.points[k];
        const auto parity = std::int8_t((before.parity + p.oddQuotes) & 1);
        ScanMode mode;
        const auto after = modeAfter(s[p.byte - 1]);
        if (parity == 1) {
            mode = ScanMode::InQuotedString;
        } else if (after) {
            mode = *after;
        } else {
            // Outside a string a token ends after a byte modeAfter knows (inside a character
            // too: its further bytes scan as symbols of their own, ending where it ends). No
            // quote lies between there and p, so the mode there is modeAfter's.
            std::int64_t from = before.byte;
            ScanMode fromMode = before.mode;
            for (std::int64_t r = p.byte - 1; r > before.byte && p.byte - r < TokenEndLookBack;
                 --r) {
                if (const auto m = modeAfter(s[r - 1])) {
                    from = r;
                    fromMode = *m;
                    break;
                }
            }
            m_buffer.clear();
            s.appendTo(m_buffer, from, p.byte + 1); // the byte after for a number's '.'
            mode = scanModeAt(m_buffer, fromMode, p.byte - from);
        }
        const bool same = k < index.staleEnd && p.parity == parity && p.mode == mode;
        p.parity = parity;
        p.mode = mode;
        // Behind an edit: once a point is as it was, so are all after it up to staleEnd.
        index.known = same ? index.staleEnd : k + 1;
        index.staleEnd = std::max(index.staleEnd, index.known);
    }
}

LineCheckpoint LineColumns::checkpoint(Line y, bool byColumn, std::int64_t target) const
{
    const LineBytes s = m_doc.lineBytes(y);
    Index *index;
    const std::size_t k = pointAt(y, s, byColumn, std::max<std::int64_t>(target, 0), &index);
    if (!index)
        return {};
    findModes(y, *index, k);
    const Point &p = index->points[k];
    return {p.byte, p.column, p.mode};
}

LineCheckpoint LineColumns::checkpointAtColumn(Line y, std::int64_t column) const
{
    return checkpoint(y, true, column);
}

LineCheckpoint LineColumns::checkpointAtByte(Line y, std::int64_t byte) const
{
    return checkpoint(y, false, byte);
}

void LineColumns::onChange(void *context, Line first, Line removed, Line inserted)
{
    auto &self = *static_cast<LineColumns *>(context);
    ++self.m_version;
    const TextChange change = self.m_doc.lastChange();
    std::optional<Kept> back = self.takeKept(change.broughtText, first, inserted);
    Kept *leaving = nullptr;
    if (change.leftText != 0) {
        if (self.m_kept.size() == MaxKept)
            self.m_kept.pop_front();
        leaving = &self.m_kept.emplace_back(Kept{.text = change.leftText,
                                                 .first = first,
                                                 .lines = removed,
                                                 .indexes = {},
                                                 .longestValid = self.m_longestValid,
                                                 .longestWidth = self.m_longestWidth,
                                                 .longestLine = self.m_longestLine});
    }
    self.moveIndexes(first, removed, inserted, leaving, back ? &*back : nullptr);
    if (back) {
        self.m_longestValid = back->longestValid;
        self.m_longestWidth = back->longestWidth;
        self.m_longestLine = back->longestLine;
    } else {
        self.updateLongest(first, removed, inserted);
    }
}

std::optional<LineColumns::Kept> LineColumns::takeKept(std::uint64_t text, Line first, Line lines)
{
    const auto it = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept &k) {
        return k.text == text && k.first == first && k.lines == lines;
    });
    if (text == 0 || it == m_kept.end())
        return std::nullopt;
    Kept kept = std::move(*it);
    m_kept.erase(it);
    return kept;
}

// Lines [first, first + removed) became [first, first + inserted). The first keeps the points
// before the edit; the last takes the old last line's points behind the edit. An edit within one
// line changes its points in place: typing in a long line neither copies nor allocates them.
void LineColumns::moveIndexes(Line first, Line removed, Line inserted, Kept *leaving, Kept *back)
{
    const TextChange change = m_doc.lastChange();
    const auto oldHead = m_indexes.find(first);
    const auto oldTail = m_indexes.find(first + removed - 1);
    std::unordered_map<Line, Index> next;
    const Line lastNew = first + inserted - 1;
    if (back) {
        for (auto &[line, index] : back->indexes)
            next.emplace(first + line, std::move(index));
    } else if (inserted > 0) {
        const bool inPlace = oldHead != m_indexes.end() && oldHead == oldTail && lastNew == first &&
                             leaving == nullptr;
        Index head;
        std::size_t keep = 1;
        if (oldHead != m_indexes.end()) {
            const std::int64_t editInHead = change.pos - m_doc.lineStart(first);
            const std::vector<Point> &old = oldHead->second.points;
            keep = std::size_t(std::partition_point(old.begin(), old.end(),
                                                    [&](const Point &p) {
                                                        return p.byte == 0 ||
                                                               p.byte + (MaxCharBytes - 1) <=
                                                                   editInHead;
                                                    }) -
                               old.begin());
            if (!inPlace)
                head.points.assign(old.begin(), old.begin() + std::ptrdiff_t(keep));
            head.known = std::min(oldHead->second.known, keep);
            head.staleEnd = head.known;
        }
        head.length = m_doc.lineLength(first);
        if (oldTail != m_indexes.end()) {
            const LineBytes s = m_doc.lineBytes(lastNew);
            const std::int64_t newEnd = change.pos + change.inserted - m_doc.lineStart(lastNew);
            const std::int64_t oldEnd = oldTail->second.length - (s.size() - newEnd);
            // A swap keeps the old index for its undo; anything else gives it up.
            Index tail = leaving ? oldTail->second : std::move(oldTail->second);
            // Before the edit the new last line has the first line's kept points, in place when
            // both are the same old line, or only its start (whose point any index begins with).
            if (lastNew != first)
                carryTail(tail, nullptr, 1, s, oldEnd, newEnd);
            else
                carryTail(tail, inPlace ? nullptr : &head, keep, s, oldEnd, newEnd);
            next.emplace(lastNew, std::move(tail));
        }
        if (lastNew != first || oldTail == m_indexes.end())
            if (oldHead != m_indexes.end())
                next.emplace(first, std::move(head));
    }
    for (auto &[line, index] : m_indexes) {
        if (line < first)
            next.emplace(line, std::move(index));
        else if (line >= first + removed)
            next.emplace(line + inserted - removed, std::move(index));
        else if (leaving)
            leaving->indexes.emplace_back(line - first, std::move(index));
    }
    m_indexes = std::move(next);
}

// `index` holds the points of the old line whose bytes from `oldEnd` on are the new line's from
// `newEnd` on, and becomes the new line's. Its points before the edit are `head`'s, or when
// `head` is null the first `keep` of its own.
void LineColumns::carryTail(Index &index, const Index *head, std::size_t keep, const LineBytes &s,
                            std::int64_t oldEnd, std::int64_t newEnd) const
{
    std::vector<Point> &points = index.points;
    const std::int64_t shift = newEnd - oldEnd;
    const std::size_t oldKnown = index.known;
    const std::size_t prefix = head ? head->points.size() : keep;
    std::size_t known = head ? head->known : std::min(index.known, keep);
    // The anchor: an old point far enough behind the edit that no character crosses into it,
    // on a byte that starts a character whatever precedes it (no continuation byte).
    std::size_t a = head ? 0 : keep;
    while (a < points.size()) {
        const std::int64_t b = points[a].byte;
        if (b == index.length ||
            (b >= oldEnd + (MaxCharBytes - 1) && (s[b + shift] & 0xC0) != 0x80))
            break;
        ++a;
    }
    const bool anchored =
        oldEnd >= 0 && newEnd >= 0 && a < points.size() && points[a].byte >= oldEnd;
    // The new points from the last one before the edit up to the anchor.
    Index walked;
    walked.points.assign(1, head ? head->points.back() : points[keep - 1]);
    if (anchored)
        walkTo(walked, s, points[a].byte + shift);
    const bool joined = anchored && walked.points.back().byte == points[a].byte + shift;
    std::size_t tailFrom = points.size();
    if (joined) {
        // The old points behind the anchor, moved by the bytes and columns the edit changed.
        tailFrom = a + 1;
        Point &anchor = walked.points.back();
        std::int64_t delta = anchor.column - points[a].column;
        anchor.tabAhead = points[a].tabAhead;
        bool tabPassed = false;
        for (std::size_t k = tailFrom; k < points.size(); ++k) {
            const Point &before = k == tailFrom ? anchor : points[k - 1];
            const bool tabBefore = k == tailFrom ? points[a].tabAhead : points[k - 1].tabAhead;
            if (!tabPassed && tabBefore && delta % TabWidth != 0) {
                // The first tab behind the edit evens the columns out to whole tab stops.
                const std::int64_t tab = findTab(s, before.byte);
                bool seen = false;
                const ColumnPoint at = walkUntil(s, {before.byte, before.column}, tab, &seen);
                const std::int64_t oldColumn = at.column - delta;
                delta =
                    at.column + cellsOf('\t', at.column) - (oldColumn + cellsOf('\t', oldColumn));
                tabPassed = true;
            }
            points[k].byte += shift;
            points[k].column += delta;
        }
    }
    // The points before tailFrom become the head's (or stay the first `keep`), then the walked
    // ones: a few points moved in place, whatever the line's length.
    const std::vector<Point> &w = walked.points;
    std::vector<Point> put;
    if (head) {
        put = head->points;
        put.back() = w.front();
    } else {
        points[keep - 1] = w.front();
    }
    put.insert(put.end(), w.begin() + 1, w.end());
    const std::size_t from = head ? 0 : keep;
    const auto at = points.begin() + std::ptrdiff_t(from);
    if (const std::size_t old = tailFrom - from; put.size() > old)
        points.insert(at + std::ptrdiff_t(old), put.size() - old, Point{});
    else
        points.erase(at + std::ptrdiff_t(put.size()), at + std::ptrdiff_t(old));
    std::copy(put.begin(), put.end(), points.begin() + std::ptrdiff_t(from));
    index.length = s.size();
    index.complete = joined && index.complete;
    if (!joined) {
        index.known = index.staleEnd = known;
        return;
    }
    // Only what the points from the anchor on held before this edit may be compared again.
    const std::size_t anchor = prefix + w.size() - 2;
    known = std::min(known, prefix);
    index.known = known;
    for (std::size_t k = known; k < anchor; ++k)
        points[k].parity = -1;
    index.staleEnd = oldKnown > a ? anchor + (oldKnown - a) : known;
}

void LineColumns::updateLongest(Line first, Line removed, Line inserted)
{
    if (!m_longestValid)
        return;
    if (inserted > LongestUpdateLimit) {
        m_longestValid = false;
        return;
    }
    // Lines [first, first + removed) became [first, first + inserted).
    const bool longestReplaced = m_longestLine >= first && m_longestLine < first + removed;
    if (m_longestLine >= first + removed)
        m_longestLine += inserted - removed;
    std::int64_t widest = -1;
    Line widestLine = first;
    const Line end = std::min(first + inserted, m_doc.lineCount());
    for (Line y = first; y < end; ++y) {
        const std::int64_t w = width(y);
        if (w > widest) {
            widest = w;
            widestLine = y;
        }
    }
    if (widest > m_longestWidth || (longestReplaced && widest == m_longestWidth)) {
        m_longestWidth = widest;
        m_longestLine = widestLine;
    } else if (longestReplaced) {
        m_longestValid = false; // the longest line shrank: find the new one on demand
    }
}

std::int64_t LineColumns::longestWidth() const
{
    if (!m_longestValid) {
        // Lines too short to reach the floor (TabWidth cells a byte at most) are passed over by
        // the line index scan.
        m_longestWidth = m_widthFloor;
        m_longestLine = -1;
        const Line count = m_doc.lineCount();
        for (Line y = m_doc.firstLineLongerThan(0, m_longestWidth / TabWidth); y < count;
             y = m_doc.firstLineLongerThan(y + 1, m_longestWidth / TabWidth)) {
            const std::int64_t w = width(y);
            if (w > m_longestWidth) {
                m_longestWidth = w;
                m_longestLine = y;
            }
        }
        m_longestValid = true;
    }
    return m_longestWidth;
}

bool LineColumns::check() const
{
    for (const auto &[y, index] : m_indexes) {
        if (y < 0 || y >= m_doc.lineCount())
            return false;
        const LineBytes s = m_doc.lineBytes(y);
        if (index.length != s.size() || index.known > index.points.size())
            return false;
        ColumnPoint at;
        int parity = 0;
        m_buffer.clear();
        s.appendTo(m_buffer, 0, s.size());
        for (std::size_t k = 0; k < index.points.size(); ++k) {
            const Point &p = index.points[k];
            bool tab = false;
            const ColumnPoint next = walkUntil(s, at, p.byte, &tab);
            if (next.byte != p.byte || next.column != p.column)
                return false;
            int odd = 0;
            for (std::int64_t b = at.byte; b < p.byte; ++b)
                odd ^= s[b] == '\'';
            parity ^= odd;
            if (p.oddQuotes != (odd == 1))
                return false;
            if (k < index.known &&
                (p.parity != parity ||
                 p.mode != scanModeAt(m_buffer, ScanMode::BetweenTokens, p.byte)))
                return false;
            at = next;
        }
        if (index.complete && at.byte != s.size())
            return false;
    }
    return true;
}

} // namespace syn
