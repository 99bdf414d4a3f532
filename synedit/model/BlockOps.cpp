// Line-block commands, bookmarks, selection modes, selections by word, line or paragraph, and
// dropping a dragged selection.
#include "BracketMatch.h"
#include "EditContext.h"
#include "WordRule.h"

#include <algorithm>

namespace syn {
namespace {

using enum Command;

constexpr std::int64_t BlockIndent = 2;

// The lines a block command works on: the selected lines (a selection ending at the start of a
// line leaves that line out) or the caret's line.
std::pair<Line, Line> blockLines(const EditContext &d)
{
    if (d.sel().empty())
        return {d.sel().caret.line, d.sel().caret.line};
    Line last = d.sel().lastLine();
    if (d.sel().mode == SelectionMode::Normal && d.sel().last().column == 0 &&
        last > d.sel().firstLine())
        --last;
    return {d.sel().firstLine(), last};
}

void blockIndent(EditContext &d)
{
    EditScope edit(d);
    const auto [first, last] = blockLines(d);
    Point anchor = d.sel().anchor;
    Point caret = d.sel().caret;
    const std::string spaces(BlockIndent, ' ');
    for (Line y = first; y <= last; ++y) {
        if (d.doc().lineLength(y) == 0)
            continue; // an empty line would only get trailing blanks
        d.insert(d.doc().lineStart(y), spaces);
        for (Point *p : {&anchor, &caret}) {
            if (p->line == y)
                p->column += BlockIndent;
        }
    }
    d.setSelection(anchor, caret, d.sel().mode);
}

void blockUnindent(EditContext &d)
{
    EditScope edit(d);
    const auto [first, last] = blockLines(d);
    Point anchor = d.sel().anchor;
    Point caret = d.sel().caret;
    for (Line y = first; y <= last; ++y) {
        const LineBytes s = d.line(y);
        std::int64_t n = 0;
        while (n < BlockIndent && n < s.size() && s[n] == ' ')
            ++n;
        d.erase(d.doc().lineStart(y), d.doc().lineStart(y) + n);
        for (Point *p : {&anchor, &caret}) {
            if (p->line == y)
                p->column = std::max<std::int64_t>(p->column - n, 0);
        }
    }
    d.setSelection(anchor, caret, d.sel().mode);
}

void setMarker(EditContext &d, int index)
{
    const Point c = d.sel().caret;
    const auto mark = d.doc().bookmark(index);
    if (mark && mark->line == c.line)
        d.clearBookmark(index);
    else
        d.setBookmark(index, c.line, c.column);
}

void gotoMarker(EditContext &d, int index)
{
    const auto mark = d.doc().bookmark(index);
    if (mark)
        d.moveCaret({mark->line, mark->column}, Extend::None);
}

void matchBracket(EditContext &d)
{
    const Point c = d.sel().caret;
    const ColumnHit hit = d.hitAt(c.line, c.column);
    const LineBytes s = d.line(c.line);
    const Pos start = d.doc().lineStart(c.line);
    std::optional<Pos> partner;
    if (!hit.pastEnd)
        partner = findMatchingBracket(d.doc(), start + hit.byte);
    if (!partner && hit.byte > 0) {
        const std::int64_t before =
            previousCharStart(s, std::min<std::int64_t>(hit.byte, s.size()));
        partner = findMatchingBracket(d.doc(), start + before);
    }
    if (partner)
        d.moveCaret(d.pointOf(*partner), Extend::None);
}

} // namespace

bool executeBlock(EditContext &d, Command command)
{
    const int c = static_cast<int>(command);
    if (c >= static_cast<int>(ecGotoMarker0) && c <= static_cast<int>(ecGotoMarker9)) {
        gotoMarker(d, c - static_cast<int>(ecGotoMarker0));
        return true;
    }
    if (c >= static_cast<int>(ecSetMarker0) && c <= static_cast<int>(ecSetMarker9)) {
        setMarker(d, c - static_cast<int>(ecSetMarker0));
        return true;
    }
    switch (command) {
    case ecBlockIndent:
        blockIndent(d);
        return true;
    case ecBlockUnindent:
        blockUnindent(d);
        return true;
    case ecSelectAll: {
        // All of the text, also when columns are the mode (a rectangle would leave text out).
        const Line last = d.lastLine();
        const SelectionMode mode =
            d.defaultMode() == SelectionMode::Column ? SelectionMode::Normal : d.defaultMode();
        d.setSelection({0, 0}, {last, d.width(last)}, mode);
        return true;
    }
    case ecNormalSelect:
        d.setModes(SelectionMode::Normal);
        return true;
    case ecColumnSelect:
        d.setModes(SelectionMode::Column);
        return true;
    case ecLineSelect:
        d.setModes(SelectionMode::Line);
        return true;
    case ecMatchBracket:
        matchBracket(d);
        return true;
    default:
        // Folding, ecShiftTab and EcToggleMarkupWord have no effect in this editor.
        return false;
    }
}

void selectWordAt(EditContext &d, Point p)
{
    const Point at = d.corrected(p);
    const ColumnHit hit = d.hitAt(at.line, at.column);
    const LineBytes s = d.line(at.line);
    if (hit.pastEnd || charKind(codePointAt(s, hit.byte)) != CharKind::Word) {
        d.moveCaret(at, Extend::None);
        return;
    }
    std::int64_t begin = hit.byte;
    while (begin > 0 && charKind(codePointAt(s, previousCharStart(s, begin))) == CharKind::Word)
        begin = previousCharStart(s, begin);
    std::int64_t end = hit.byte;
    while (end < s.size() && charKind(codePointAt(s, end)) == CharKind::Word)
        end += charLength(s, end);
    const std::int64_t beginColumn = d.columnOf(at.line, begin);
    d.setSelection({at.line, beginColumn}, {at.line, d.columnOf(at.line, end)},
                   SelectionMode::Normal);
}

// From the start of `first` to the start of the line after `last`, or to the end of the text.
void selectLines(EditContext &d, Line first, Line last)
{
    if (last < d.lastLine())
        d.setSelection({first, 0}, {last + 1, 0}, SelectionMode::Normal);
    else
        d.setSelection({first, 0}, {last, d.width(last)}, SelectionMode::Normal);
}

void selectLineAt(EditContext &d, Line y)
{
    const Line line = std::clamp<Line>(y, 0, d.lastLine());
    selectLines(d, line, line);
}

void selectParagraphAt(EditContext &d, Line y)
{
    const Document &doc = d.doc();
    // Lines of only blanks, or none, end a paragraph; a line longer than that is read no
    // further: it counts as text.
    constexpr Pos LongestBlankLine = 4096;
    const auto blank = [&](Line line) {
        if (doc.lineLength(line) > LongestBlankLine)
            return false;
        const LineBytes s = d.line(line);
        for (std::int64_t i = 0; i < s.size(); ++i) {
            if (s[i] != ' ' && s[i] != '\t')
                return false;
        }
        return true;
    };
    const Line at = std::clamp<Line>(y, 0, d.lastLine());
    Line first = at, last = at;
    while (first > 0 && !blank(first - 1))
        --first;
    while (last < d.lastLine() && !blank(last + 1))
        ++last;
    selectLines(d, first, last);
}

bool insideSelection(const EditContext &d, Point p)
{
    if (d.sel().empty())
        return false;
    const Point b = d.blockBegin();
    const Point e = d.blockEnd();
    if (d.sel().mode == SelectionMode::Column)
        return p.line >= b.line && p.line <= e.line && p.column >= b.column && p.column < e.column;
    return b <= p && p < e;
}

// The byte position of `p`, counting the columns past a line's end as bytes.
Pos offsetOf(const EditContext &d, Point p)
{
    return d.doc().lineStart(p.line) + d.hitAt(p.line, p.column).byte;
}

void dropSelection(EditContext &d, Point at, bool copy)
{
    const Point b = d.blockBegin();
    const Point e = d.blockEnd();
    if (d.sel().empty() || (at == b || at == e ? !copy : insideSelection(d, at)))
        return;
    const bool asColumn = d.sel().mode == SelectionMode::Column;
    const std::string text = d.selectedText();
    EditScope edit(d);
    Point target = at;
    if (!copy) {
        // Where `at` lands once the selection is gone, by byte offsets.
        const Pos moved = offsetOf(d, at) - (offsetOf(d, e) - offsetOf(d, b));
        const bool after = e < at;
        d.replaceSelection({});
        if (after && !asColumn) {
            const Line line = d.doc().lineOfPos(std::min(moved, d.doc().length()));
            target = {line, d.columnOf(line, moved - d.doc().lineStart(line))};
        }
    }
    d.moveCaret(target, Extend::None);
    pasteInto(d, text, asColumn);
    d.setSelection(target, d.sel().caret, d.sel().mode);
}

} // namespace syn
