// Editor: caret and selection state, conversions, scrolling, status reports and the public API.
#include "EditorImpl.h"

#include <algorithm>

namespace syn {

namespace {
constexpr std::int64_t MinMaxLeftChar = 1024;
// Edits that only touch this many lines update the longest-line cache in place.
constexpr Line LongestUpdateLimit = 64;
} // namespace

Editor::Impl::Impl()
{
    doc.addListener(&Impl::onDocumentChange, this);
}

Editor::Impl::~Impl()
{
    doc.removeListener(&Impl::onDocumentChange, this);
}

void Editor::Impl::onDocumentChange(void *context, Line first, Line removed, Line inserted)
{
    auto &d = *static_cast<Impl *>(context);
    d.edited = true;
    d.modified = true;

    // Lines behind the change only move. In the first changed line a mark stays valid when the
    // edit began at a known place at least three bytes behind it (the bytes before a mark may
    // still form a character with those after).
    const Pos editByte = d.editAt >= 0 ? d.editAt - d.doc.lineStart(first) : -1;
    for (ColumnMark &m : d.marks) {
        if (m.line >= first + removed)
            m.line += inserted - removed;
        else if (m.line >= first && !(m.line == first && editByte >= 0 &&
                                      (m.point.byte == 0 || m.point.byte + 3 <= editByte)))
            m.line = -1;
    }
    const bool carried = d.carry.line == first && d.widthLine == first && removed == 1 &&
                         inserted == 1 && d.carryWidth();
    if (carried) {
        std::erase_if(d.checkpoints,
                      [&](ColumnPoint p) { return p.byte != 0 && p.byte + 3 > editByte; });
    } else if (d.widthLine >= first + removed) {
        d.widthLine += inserted - removed;
    } else if (d.widthLine >= first) {
        d.widthLine = -1;
        d.checkpoints.clear();
    }

    if (d.longestValid) {
        if (inserted > LongestUpdateLimit) {
            d.longestValid = false;
        } else {
            // Lines [first, first + removed) became [first, first + inserted).
            const bool longestReplaced = d.longestLine >= first && d.longestLine < first + removed;
            if (d.longestLine >= first + removed)
                d.longestLine += inserted - removed;
            std::int64_t widest = -1;
            Line widestLine = first;
            const Line end = std::min(first + inserted, d.doc.lineCount());
            for (Line y = first; y < end; ++y) {
                const std::int64_t w = d.width(y);
                if (w > widest) {
                    widest = w;
                    widestLine = y;
                }
            }
            if (widest > d.longestWidth || (longestReplaced && widest == d.longestWidth)) {
                d.longestWidth = widest;
                d.longestLine = widestLine;
            } else if (longestReplaced) {
                d.longestValid = false; // the longest line shrank: find the new one on demand
            }
        }
    }
    // The text may have been replaced from outside the editor: keep the caret on a line.
    const Line last = d.lastLine();
    if (d.sel.caret.line > last || d.sel.anchor.line > last) {
        d.sel.caret.line = std::min(d.sel.caret.line, last);
        d.sel.anchor.line = std::min(d.sel.anchor.line, last);
    }
}

std::int64_t Editor::Impl::longestLineWidth() const
{
    if (!longestValid) {
        // Only widths of MinMaxLeftChar - 1 and more change maxColumn(): lines too short to
        // reach it (TabWidth cells per byte at most) are passed over by the line index scan.
        longestWidth = MinMaxLeftChar - 1;
        longestLine = -1;
        const Line count = doc.lineCount();
        for (Line y = doc.firstLineLongerThan(0, longestWidth / TabWidth); y < count;
             y = doc.firstLineLongerThan(y + 1, longestWidth / TabWidth)) {
            const std::int64_t w = width(y);
            if (w > longestWidth) {
                longestWidth = w;
                longestLine = y;
            }
        }
        longestValid = true;
    }
    return longestWidth;
}

std::int64_t Editor::Impl::maxColumn() const
{
    // The limit only matters past MinMaxLeftChar, so most calls never look at the text.
    return std::max(lineMaxColumn(), heldLine >= 0 ? heldColumn : 0);
}

std::int64_t Editor::Impl::lineMaxColumn() const
{
    return std::max(MinMaxLeftChar, longestLineWidth() + 1) - 1;
}

LineBytes Editor::Impl::line(Line y) const
{
    if (y < 0 || y >= doc.lineCount())
        return {};
    const SplitView v = doc.view();
    const Pos start = doc.lineStart(y);
    const Pos end = start + doc.lineLength(y);
    const auto cut = static_cast<Pos>(v.first.size());
    const auto piece = [](std::string_view text, Pos from, Pos to) {
        return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    };
    if (end <= cut)
        return {piece(v.first, start, end)};
    if (start >= cut)
        return {piece(v.second, start - cut, end - cut)};
    return {piece(v.first, start, cut), piece(v.second, 0, end - cut)};
}

void Editor::Impl::keepMark(Line y, ColumnPoint p) const
{
    for (const ColumnMark &m : marks) {
        if (m.line == y && m.point.byte == p.byte)
            return;
    }
    marks[nextMark] = {y, p};
    nextMark = (nextMark + 1) % marks.size();
}

void Editor::Impl::forgetMarks()
{
    for (ColumnMark &m : marks)
        m.line = -1;
    widthLine = -1;
    checkpoints.clear();
}

ColumnPoint Editor::Impl::startFor(Line y, const LineBytes &s, std::int64_t target,
                                   bool byByte) const
{
    // The cheapest start: walking forward costs the distance, and so does stepping back.
    ColumnPoint best;
    std::int64_t bestCost = target;
    const auto consider = [&](ColumnPoint p) {
        const std::int64_t at = byByte ? p.byte : p.column;
        const std::int64_t cost = at <= target ? target - at : at - target;
        if (p.byte <= s.size() && cost < bestCost) {
            best = p;
            bestCost = cost;
        }
    };
    for (const ColumnMark &m : marks) {
        if (m.line == y)
            consider(m.point);
    }
    if (widthLine == y) {
        consider({s.size(), widthValue});
        // The checkpoints on both sides of the target.
        const auto after =
            std::partition_point(checkpoints.begin(), checkpoints.end(), [&](ColumnPoint p) {
                return (byByte ? p.byte : p.column) <= target;
            });
        if (after != checkpoints.end())
            consider(*after);
        if (after != checkpoints.begin())
            consider(*(after - 1));
    }
    while (best.byte > 0 && (byByte ? best.byte : best.column) > target)
        best = stepBack(s, best);
    return best;
}

std::int64_t Editor::Impl::width(Line y) const
{
    if (widthLine != y) {
        const LineBytes s = line(y);
        const ColumnPoint from = startFor(y, s, s.size(), true);
        // Only a walk from the line's start leaves checkpoints (it is the long one).
        checkpoints.clear();
        const bool record = from.byte == 0 && s.size() > CheckpointBytes;
        const ColumnPoint end =
            walkToEnd(s, from, CheckpointBytes, record ? &checkpoints : nullptr);
        widthLine = y;
        widthValue = end.column;
    }
    return widthValue;
}

std::int64_t Editor::Impl::columnOf(Line y, std::int64_t byte) const
{
    const LineBytes s = line(y);
    ColumnPoint stop;
    const std::int64_t column = syn::byteToColumn(
        s, startFor(y, s, std::clamp<std::int64_t>(byte, 0, s.size()), true), byte, &stop);
    keepMark(y, stop);
    return column;
}

ColumnHit Editor::Impl::hitAt(Line y, std::int64_t column) const
{
    const LineBytes s = line(y);
    ColumnPoint stop;
    const ColumnHit hit =
        hitColumn(s, startFor(y, s, std::max<std::int64_t>(column, 0), false), column, &stop);
    keepMark(y, stop);
    return hit;
}

std::int64_t Editor::Impl::snapAt(Line y, std::int64_t column) const
{
    const ColumnHit hit = hitAt(y, column);
    if (hit.pastEnd || hit.cells == 1)
        return std::max<std::int64_t>(column, 0);
    if (line(y)[hit.byte] == '\t')
        return column;
    return hit.column;
}

std::int64_t Editor::Impl::byteAt(Line y, std::int64_t column) const
{
    const ColumnHit hit = hitAt(y, column);
    return hit.pastEnd ? doc.lineLength(y) : hit.byte;
}

Point Editor::Impl::corrected(Point p) const
{
    p.line = std::clamp<Line>(p.line, 0, lastLine());
    p.column = std::max<std::int64_t>(p.column, 0);
    if (p.column >= MinMaxLeftChar)
        p.column = std::min(p.column, p.line == heldLine ? maxColumn() : lineMaxColumn());
    p.column = snapAt(p.line, p.column);
    return p;
}

Pos Editor::Impl::posOf(Point p) const
{
    return doc.lineStart(p.line) + byteAt(p.line, p.column);
}

Point Editor::Impl::pointOf(Pos pos) const
{
    const Line y = doc.lineOfPos(pos);
    return {y, columnOf(y, pos - doc.lineStart(y))};
}

CaretState Editor::Impl::caretState() const
{
    return {sel.caret.line, sel.caret.column, sel.anchor.line, sel.anchor.column, sel.mode};
}

void Editor::Impl::restoreCaretState(const CaretState &state)
{
    sel.mode = state.mode;
    sel.caret = corrected({state.line, state.column});
    sel.anchor = corrected({state.anchorLine, state.anchorColumn});
}

void Editor::Impl::moveCaret(Point target, Extend extend)
{
    target = corrected(target);
    switch (extend) {
    case Extend::None:
        sel = {target, target, defaultMode};
        return;
    case Extend::Selection:
        sel.mode = defaultMode;
        break;
    case Extend::Column:
        sel.mode = SelectionMode::Column;
        break;
    }
    sel.caret = target;
}

void Editor::Impl::setSelection(Point anchor, Point caret, SelectionMode mode)
{
    sel = {corrected(anchor), corrected(caret), mode};
}

std::string Editor::Impl::selectedText() const
{
    if (sel.empty())
        return {};
    std::string out;
    switch (sel.mode) {
    case SelectionMode::Normal: {
        const Pos from = posOf(sel.first());
        const Pos to = posOf(sel.last());
        out.reserve(static_cast<std::size_t>(std::max<Pos>(to - from, 0)));
        const SplitView v = doc.view();
        for (Pos p = from; p < to; ++p)
            out.push_back(v[p]);
        break;
    }
    case SelectionMode::Column:
        for (Line y = sel.firstLine(); y <= sel.lastLine(); ++y) {
            const std::int64_t b1 = byteAt(y, sel.leftColumn());
            const std::int64_t b2 = byteAt(y, sel.rightColumn());
            const LineBytes s = line(y);
            if (y > sel.firstLine())
                out.push_back('\n');
            for (std::int64_t b = b1; b < b2; ++b)
                out.push_back(s[b]);
        }
        break;
    case SelectionMode::Line:
        for (Line y = sel.firstLine(); y <= sel.lastLine(); ++y) {
            const LineBytes s = line(y);
            out.append(s.head);
            out.append(s.tail);
            out.push_back('\n');
        }
        break;
    }
    return out;
}

Point Editor::Impl::insertAt(Point at, std::string_view text)
{
    const ColumnHit hit = hitAt(at.line, at.column);
    const Pos size = doc.lineLength(at.line);
    Pos pos = doc.lineStart(at.line);
    if (hit.pastEnd && hit.byte > size) {
        // Past the end, hit.byte - size is the number of columns behind it.
        std::string filled(static_cast<std::size_t>(hit.byte - size), ' ');
        filled.append(text);
        pos += size;
        insert(pos, filled);
        return pointOf(pos + static_cast<Pos>(filled.size()));
    }
    pos += hit.pastEnd ? size : hit.byte;
    insert(pos, text);
    return pointOf(pos + static_cast<Pos>(text.size()));
}

Point Editor::Impl::insertOwnedAt(Point at, std::string &&text)
{
    const ColumnHit hit = hitAt(at.line, at.column);
    const Pos size = doc.lineLength(at.line);
    Pos pos = doc.lineStart(at.line) + (hit.pastEnd ? size : hit.byte);
    if (hit.pastEnd && hit.byte > size)
        text.insert(0, static_cast<std::size_t>(hit.byte - size), ' ');
    const Pos end = pos + static_cast<Pos>(text.size());
    insertOwned(pos, std::move(text));
    return pointOf(end);
}

void Editor::Impl::markBefore(Pos pos)
{
    // Marks behind the edit are lost anyway; one just before it steps back far enough to stay.
    for (ColumnMark &m : marks) {
        if (m.line < 0)
            continue;
        const Pos start = doc.lineStart(m.line);
        if (pos < start || pos > start + doc.lineLength(m.line))
            continue;
        const Pos at = pos - start;
        if (m.point.byte > at) {
            m.line = -1;
            continue;
        }
        const LineBytes s = line(m.line);
        while (m.point.byte > 0 && m.point.byte + 3 > at)
            m.point = stepBack(s, m.point);
    }
}

void Editor::Impl::prepareCarry(Pos pos, Pos removed, std::string_view inserted)
{
    carry.line = -1;
    const Line y = doc.lineOfPos(pos);
    const Pos e = pos - doc.lineStart(y);
    if (widthLine != y || inserted.find('\n') != std::string_view::npos ||
        e + removed > doc.lineLength(y))
        return;
    const LineBytes s = line(y);
    ColumnPoint p = startFor(y, s, e, true);
    // Up to three bytes before the edit may join a character with the edited ones.
    while (p.byte > 0 && p.byte + 3 > e)
        p = stepBack(s, p);
    carry.line = y;
    carry.restStart = e + static_cast<Pos>(inserted.size());
    carry.from = p;
    carry.oldStarts.clear();
    const Pos oldRest = e + removed;
    for (ColumnPoint q = p;; q = stepForward(s, q)) {
        if (q.byte >= oldRest)
            carry.oldStarts.push_back({q.byte - oldRest, q.column});
        if (q.byte >= s.size() || q.byte >= oldRest + 8)
            break;
    }
}

bool Editor::Impl::carryWidth()
{
    const LineBytes s = line(carry.line);
    // The first character start behind the edit that also was one before it: from there on
    // the characters are the same.
    for (ColumnPoint q = carry.from;; q = stepForward(s, q)) {
        if (q.byte >= carry.restStart) {
            const Pos offset = q.byte - carry.restStart;
            for (const ColumnPoint &old : carry.oldStarts) {
                if (old.byte != offset)
                    continue;
                const Pos tab = findTab(s, q.byte);
                std::int64_t delta = q.column - old.column;
                if (tab < s.size()) {
                    ColumnPoint r = q;
                    while (r.byte < tab)
                        r = stepForward(s, r);
                    const std::int64_t oldColumn = r.column - delta;
                    delta =
                        r.column + cellsOf('\t', r.column) - (oldColumn + cellsOf('\t', oldColumn));
                }
                widthValue += delta;
                return true;
            }
            if (offset >= 8)
                return false;
        }
        if (q.byte >= s.size())
            return false;
    }
}

void Editor::Impl::insert(Pos pos, std::string_view text)
{
    if (text.empty())
        return;
    markBefore(pos);
    prepareCarry(pos, 0, text);
    editAt = pos;
    doc.insert(pos, text);
    editAt = -1;
    carry.line = -1;
}

void Editor::Impl::insertOwned(Pos pos, std::string &&text)
{
    if (text.empty())
        return;
    markBefore(pos);
    prepareCarry(pos, 0, text);
    editAt = pos;
    doc.insertOwned(pos, std::move(text));
    editAt = -1;
    carry.line = -1;
}

void Editor::Impl::erase(Pos from, Pos to)
{
    if (to <= from)
        return;
    markBefore(from);
    prepareCarry(from, to - from, {});
    editAt = from;
    doc.erase(from, to - from);
    editAt = -1;
    carry.line = -1;
}

void Editor::Impl::deleteSelection()
{
    if (sel.empty())
        return;
    Point caret;
    switch (sel.mode) {
    case SelectionMode::Normal: {
        // Both ends are taken before the erase, which may pull the selection onto fewer lines.
        const Point first = sel.first();
        const Point last = sel.last();
        const ColumnHit startHit = hitAt(first.line, first.column);
        const bool virtualStart = startHit.pastEnd && startHit.byte > doc.lineLength(first.line);
        const Pos from = posOf(first);
        erase(from, posOf(last));
        // A start in virtual space keeps its column only when nothing got joined behind it; a
        // start inside a tab goes to the tab's place.
        caret = virtualStart && first.line == last.line ? first : pointOf(from);
        break;
    }
    case SelectionMode::Column:
        for (Line y = sel.firstLine(); y <= sel.lastLine(); ++y) {
            const Pos start = doc.lineStart(y);
            const std::int64_t from = byteAt(y, sel.leftColumn());
            erase(start + from, start + byteAt(y, sel.rightColumn()));
        }
        caret = {sel.firstLine(), sel.leftColumn()};
        break;
    case SelectionMode::Line: {
        const Line first = sel.firstLine();
        const Line last = sel.lastLine();
        if (last < lastLine())
            erase(doc.lineStart(first), doc.lineStart(last + 1));
        else if (first > 0)
            erase(doc.lineStart(first) - 1, doc.length());
        else
            erase(0, doc.length());
        caret = {std::min(first, lastLine()), 0};
        break;
    }
    }
    caret = corrected(caret);
    sel = {caret, caret, defaultMode};
}

void Editor::Impl::clampTopLine()
{
    const Line maxTop =
        std::max<Line>(0, doc.lineCount() - std::max<std::int64_t>(linesInWindow, 1));
    top = std::clamp<Line>(top, 0, maxTop);
    left = std::clamp<std::int64_t>(left, 0, maxColumn());
}

void Editor::Impl::scrollToCaret(bool forEdit)
{
    const Point c = sel.caret;
    if (linesInWindow > 0) {
        if (c.line < top)
            top = c.line;
        else if (c.line >= top + linesInWindow)
            top = c.line - linesInWindow + 1;
    }
    if (charsInWindow > 0) {
        const std::int64_t w = charsInWindow;
        const std::int64_t half = (w - 1) / 2;
        if (forEdit) {
            // Edits keep room around the caret: 5 columns to the right when scrolling right,
            // at least 2 to the left, and 5 to the left when scrolling left.
            const std::int64_t extraRight = std::min<std::int64_t>(5, half);
            const std::int64_t keepLeft = std::min<std::int64_t>(2, half);
            const std::int64_t extraLeft = std::min<std::int64_t>(5, half);
            if (c.column >= left + w)
                left = c.column - w + 1 + extraRight;
            else if (c.column - left < keepLeft)
                left = c.column - extraLeft;
        } else if (c.column < left) {
            left = c.column;
        } else if (c.column >= left + w) {
            left = c.column - w + 1;
        }
    }
    clampTopLine();
}

Editor::Impl::Status Editor::Impl::status() const
{
    Status s;
    s.caret = sel.caret;
    s.left = left;
    s.top = top;
    s.linesInWindow = linesInWindow;
    s.charsInWindow = charsInWindow;
    s.insertMode = insertMode;
    s.modified = modified;
    s.selAvail = !sel.empty();
    if (s.selAvail) {
        s.selFirst = sel.first();
        s.selLast = sel.last();
        s.mode = sel.mode;
    }
    return s;
}

void Editor::Impl::finishCommand()
{
    if (!keepHeld && heldLine >= 0 && (edited || sel.caret.line != before.caret.line)) {
        heldLine = -1;
        // An end of the selection may stand in the empty space they held.
        sel.anchor = corrected(sel.anchor);
        sel.caret = corrected(sel.caret);
    }
    keepHeld = false;
    if (edited || sel.caret != before.caret)
        scrollToCaret(edited);
    else
        clampTopLine();
    const Status now = status();
    std::uint32_t changes = extraChanges;
    if (now.caret.column != before.caret.column)
        changes |= scCaretX;
    if (now.caret.line != before.caret.line)
        changes |= scCaretY;
    if (now.left != before.left)
        changes |= scLeftChar;
    if (now.top != before.top)
        changes |= scTopLine;
    if (now.linesInWindow != before.linesInWindow)
        changes |= scLinesInWindow;
    if (now.charsInWindow != before.charsInWindow)
        changes |= scCharsInWindow;
    if (now.insertMode != before.insertMode)
        changes |= scInsertMode;
    if (now.modified != before.modified)
        changes |= scModified;
    if (edited)
        changes |= scText;
    if (now.selAvail != before.selAvail || now.selFirst != before.selFirst ||
        now.selLast != before.selLast || now.mode != before.mode)
        changes |= scSelection;
    if (changes != 0 && statusCallback)
        statusCallback(changes);
}

EditScope::EditScope(Editor::Impl &d) : m_d(d), m_command(d)
{
    m_d.doc.beginUndoGroup(m_d.caretState());
}

EditScope::~EditScope()
{
    // Held blanks end with any edit that does not hold them anew; the caret then keeps within
    // the limit without them.
    if (m_d.edited && !m_d.keepHeld)
        m_d.heldLine = -1;
    // Also when nothing changed: a caret put on a line the edit did not touch may stand on
    // the second cell of a wide character there.
    m_d.sel.caret = m_d.corrected(m_d.sel.caret);
    m_d.sel.anchor = m_d.corrected(m_d.sel.anchor);
    m_d.doc.endUndoGroup(m_d.caretState());
}

// ---- public API ----

Editor::Editor() : m_impl(std::make_unique<Impl>()) {}
Editor::~Editor() = default;

Document &Editor::document()
{
    return m_impl->doc;
}

const Document &Editor::document() const
{
    return m_impl->doc;
}

void Editor::setText(std::string text, bool emptyLine)
{
    CommandScope scope(*m_impl);
    auto &d = *m_impl;
    d.doc.setText(std::move(text), emptyLine);
    d.forgetMarks();
    d.longestValid = false;
    d.sel = {{}, {}, d.defaultMode};
    d.top = 0;
    d.left = 0;
    d.modified = false;
    d.edited = false;
    d.extraChanges |= scText;
    d.heldLine = -1;
}

std::int64_t Editor::caretX() const
{
    return m_impl->sel.caret.column + 1;
}

Line Editor::caretY() const
{
    return m_impl->sel.caret.line + 1;
}

TextPoint Editor::caretXY() const
{
    return {caretX(), caretY()};
}

void Editor::setCaretX(std::int64_t x)
{
    setCaretXY({x, caretY()});
}

void Editor::setCaretY(Line y)
{
    setCaretXY({caretX(), y});
}

void Editor::setCaretXY(TextPoint p)
{
    CommandScope scope(*m_impl);
    m_impl->moveCaret({p.y - 1, p.x - 1}, Impl::Extend::None);
}

TextPoint Editor::blockBegin() const
{
    const Selection &s = m_impl->sel;
    if (s.empty())
        return caretXY();
    switch (s.mode) {
    case SelectionMode::Column:
        return {s.leftColumn() + 1, s.firstLine() + 1};
    case SelectionMode::Line:
        return {1, s.firstLine() + 1};
    case SelectionMode::Normal:
        break;
    }
    return {s.first().column + 1, s.first().line + 1};
}

TextPoint Editor::blockEnd() const
{
    const Selection &s = m_impl->sel;
    if (s.empty())
        return caretXY();
    switch (s.mode) {
    case SelectionMode::Column:
        return {s.rightColumn() + 1, s.lastLine() + 1};
    case SelectionMode::Line:
        if (s.lastLine() < m_impl->lastLine())
            return {1, s.lastLine() + 2};
        return {m_impl->width(s.lastLine()) + 1, s.lastLine() + 1};
    case SelectionMode::Normal:
        break;
    }
    return {s.last().column + 1, s.last().line + 1};
}

bool Editor::selAvail() const
{
    return !m_impl->sel.empty();
}

std::string Editor::selText() const
{
    return m_impl->selectedText();
}

void Editor::setSelText(std::string_view text)
{
    auto &d = *m_impl;
    EditScope edit(d);
    d.doc.breakUndoCoalescing();
    d.deleteSelection();
    const Point after = d.insertAt(d.sel.caret, text);
    d.sel = {after, after, d.defaultMode};
    d.doc.breakUndoCoalescing();
}

void Editor::setBlock(TextPoint anchor, TextPoint caret)
{
    CommandScope scope(*m_impl);
    m_impl->setSelection({anchor.y - 1, anchor.x - 1}, {caret.y - 1, caret.x - 1},
                         m_impl->sel.mode);
}

SelectionMode Editor::selectionMode() const
{
    return m_impl->sel.mode;
}

void Editor::setSelectionMode(SelectionMode mode)
{
    CommandScope scope(*m_impl);
    m_impl->defaultMode = mode;
    m_impl->sel.mode = mode;
}

void Editor::selectAll()
{
    executeCommand(Command::ecSelectAll);
}

bool Editor::handleKey(Key key, Mods mods)
{
    const std::optional<Command> command = findCommand(key, mods);
    if (!command)
        return false;
    executeCommand(*command);
    return true;
}

void Editor::executeCommand(Command command)
{
    CommandScope scope(*m_impl);
    if (!executeMove(*m_impl, command) && !executeEdit(*m_impl, command))
        executeBlock(*m_impl, command);
}

void Editor::typeText(std::string_view utf8)
{
    typeInto(*m_impl, utf8);
}

std::string Editor::copyText(bool *copiedAsColumn) const
{
    if (copiedAsColumn)
        *copiedAsColumn = !m_impl->sel.empty() && m_impl->sel.mode == SelectionMode::Column;
    return m_impl->selectedText();
}

std::string Editor::cutText(bool *copiedAsColumn)
{
    std::string text = copyText(copiedAsColumn);
    if (!m_impl->sel.empty()) {
        EditScope edit(*m_impl);
        m_impl->doc.breakUndoCoalescing();
        m_impl->deleteSelection();
        m_impl->doc.breakUndoCoalescing();
    }
    return text;
}

void Editor::paste(std::string_view text, bool asColumn)
{
    pasteInto(*m_impl, std::string(text), asColumn);
}

void Editor::setClipboardHandlers(std::function<void(const std::string &, bool)> store,
                                  std::function<std::string(bool *)> load)
{
    m_impl->storeClipboard = std::move(store);
    m_impl->loadClipboard = std::move(load);
}

bool Editor::insertMode() const
{
    return m_impl->insertMode;
}

void Editor::markTextAsSaved()
{
    CommandScope scope(*m_impl);
    m_impl->doc.markTextAsSaved();
    m_impl->modified = false;
}

void Editor::setWindowSize(std::int64_t linesInWindow, std::int64_t charsInWindow)
{
    CommandScope scope(*m_impl);
    m_impl->linesInWindow = std::max<std::int64_t>(linesInWindow, 0);
    m_impl->charsInWindow = std::max<std::int64_t>(charsInWindow, 0);
}

Line Editor::topLine() const
{
    return m_impl->top + 1;
}

std::int64_t Editor::leftChar() const
{
    return m_impl->left + 1;
}

void Editor::setTopLine(Line line)
{
    CommandScope scope(*m_impl);
    m_impl->top = line - 1;
}

void Editor::setLeftChar(std::int64_t column)
{
    CommandScope scope(*m_impl);
    m_impl->left = column - 1;
}

std::int64_t Editor::maxLeftChar() const
{
    return m_impl->maxColumn() + 1;
}

std::int64_t Editor::byteToColumn(Line y, std::int64_t byteIndex) const
{
    const Line line = std::clamp<Line>(y - 1, 0, m_impl->lastLine());
    return m_impl->columnOf(line, byteIndex - 1) + 1;
}

std::int64_t Editor::columnToByte(Line y, std::int64_t column) const
{
    const Line line = std::clamp<Line>(y - 1, 0, m_impl->lastLine());
    return m_impl->hitAt(line, column - 1).byte + 1;
}

void Editor::setStatusCallback(std::function<void(std::uint32_t changes)> callback)
{
    m_impl->statusCallback = std::move(callback);
}

void Editor::setFocused(bool focused)
{
    CommandScope scope(*m_impl);
    if (focused != m_impl->focused)
        m_impl->extraChanges |= scFocus;
    m_impl->focused = focused;
}

} // namespace syn
