// Line-block commands, bookmarks, selection modes and selections by word or line.
#include "BracketMatch.h"
#include "EditorImpl.h"
#include "WordRule.h"

#include <algorithm>

namespace syn {
namespace {

using enum Command;

constexpr std::int64_t BlockIndent = 2;

// The lines a block command works on: the selected lines (a selection ending at the start of a
// line leaves that line out) or the caret's line.
std::pair<Line, Line> blockLines(const Editor::Impl &d)
{
    if (d.sel.empty())
        return {d.sel.caret.line, d.sel.caret.line};
    Line last = d.sel.lastLine();
    if (d.sel.mode == SelectionMode::Normal && d.sel.last().column == 0 && last > d.sel.firstLine())
        --last;
    return {d.sel.firstLine(), last};
}

void blockIndent(Editor::Impl &d)
{
    EditScope edit(d);
    const auto [first, last] = blockLines(d);
    const std::string spaces(BlockIndent, ' ');
    for (Line y = first; y <= last; ++y) {
        if (d.doc.lineLength(y) == 0)
            continue; // an empty line would only get trailing blanks
        d.insert(d.doc.lineStart(y), spaces);
        for (Point *p : {&d.sel.anchor, &d.sel.caret}) {
            if (p->line == y)
                p->column += BlockIndent;
        }
    }
    d.setSelection(d.sel.anchor, d.sel.caret, d.sel.mode);
}

void blockUnindent(Editor::Impl &d)
{
    EditScope edit(d);
    const auto [first, last] = blockLines(d);
    for (Line y = first; y <= last; ++y) {
        const LineBytes s = d.line(y);
        std::int64_t n = 0;
        while (n < BlockIndent && n < s.size() && s[n] == ' ')
            ++n;
        d.erase(d.doc.lineStart(y), d.doc.lineStart(y) + n);
        for (Point *p : {&d.sel.anchor, &d.sel.caret}) {
            if (p->line == y)
                p->column = std::max<std::int64_t>(p->column - n, 0);
        }
    }
    d.setSelection(d.sel.anchor, d.sel.caret, d.sel.mode);
}

void setMarker(Editor::Impl &d, int index)
{
    const Point c = d.sel.caret;
    const auto mark = d.doc.bookmark(index);
    if (mark && mark->line == c.line)
        d.doc.clearBookmark(index);
    else
        d.doc.setBookmark(index, c.line, c.column);
}

void gotoMarker(Editor::Impl &d, int index)
{
    const auto mark = d.doc.bookmark(index);
    if (mark)
        d.moveCaret({mark->line, mark->column}, Editor::Impl::Extend::None);
}

void setMode(Editor::Impl &d, SelectionMode mode)
{
    d.defaultMode = mode;
    d.sel.mode = mode;
}

void matchBracket(Editor::Impl &d)
{
    const Point c = d.sel.caret;
    const ColumnHit hit = d.hitAt(c.line, c.column);
    const LineBytes s = d.line(c.line);
    const Pos start = d.doc.lineStart(c.line);
    std::optional<Pos> partner;
    if (!hit.pastEnd)
        partner = findMatchingBracket(d.doc, start + hit.byte);
    if (!partner && hit.byte > 0) {
        const std::int64_t before =
            previousCharStart(s, std::min<std::int64_t>(hit.byte, s.size()));
        partner = findMatchingBracket(d.doc, start + before);
    }
    if (partner)
        d.moveCaret(d.pointOf(*partner), Editor::Impl::Extend::None);
}

} // namespace

bool executeBlock(Editor::Impl &d, Command command)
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
            d.defaultMode == SelectionMode::Column ? SelectionMode::Normal : d.defaultMode;
        d.setSelection({0, 0}, {last, d.width(last)}, mode);
        return true;
    }
    case ecNormalSelect:
        setMode(d, SelectionMode::Normal);
        return true;
    case ecColumnSelect:
        setMode(d, SelectionMode::Column);
        return true;
    case ecLineSelect:
        setMode(d, SelectionMode::Line);
        return true;
    case ecMatchBracket:
        matchBracket(d);
        return true;
    default:
        // Folding, ecShiftTab and EcToggleMarkupWord have no effect in this editor.
        return false;
    }
}

void Editor::selectWordAt(TextPoint p)
{
    CommandScope scope(*m_impl);
    auto &d = *m_impl;
    const Point at = d.corrected({p.y - 1, p.x - 1});
    const ColumnHit hit = d.hitAt(at.line, at.column);
    const LineBytes s = d.line(at.line);
    if (hit.pastEnd || charKind(codePointAt(s, hit.byte)) != CharKind::Word) {
        d.moveCaret(at, Impl::Extend::None);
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

void Editor::selectLineAt(Line y)
{
    CommandScope scope(*m_impl);
    auto &d = *m_impl;
    const Line line = std::clamp<Line>(y - 1, 0, d.lastLine());
    if (line < d.lastLine())
        d.setSelection({line, 0}, {line + 1, 0}, SelectionMode::Normal);
    else
        d.setSelection({line, 0}, {line, d.width(line)}, SelectionMode::Normal);
}

} // namespace syn
