// Caret moves: the plain, ecSel and ecColSel forms of every movement command, and scrolling.
#include "EditorImpl.h"
#include "WordRule.h"

#include <algorithm>

namespace syn {
namespace {

using enum Command;
using Extend = Editor::Impl::Extend;

CharKind kindAt(const LineBytes &s, std::int64_t byte)
{
    return charKind(codePointAt(s, byte));
}

Point leftOf(const Editor::Impl &d, Point p, bool wrap)
{
    if (p.column == 0)
        return wrap && p.line > 0 ? Point{p.line - 1, d.width(p.line - 1)} : p;
    // Past the end the column asked for comes back as it is.
    return {p.line, d.hitAt(p.line, p.column - 1).column};
}

Point rightOf(const Editor::Impl &d, Point p)
{
    const ColumnHit hit = d.hitAt(p.line, p.column);
    if (hit.pastEnd)
        return {p.line, std::min(p.column + 1, d.maxColumn())};
    return {p.line, hit.column + hit.cells};
}

// Start of the next word: past the run the caret stands in, then past the blanks.
Point wordRightOf(const Editor::Impl &d, Point p)
{
    const ColumnHit hit = d.hitAt(p.line, p.column);
    const LineBytes s = d.line(p.line);
    const std::int64_t size = s.size();
    if (hit.pastEnd || hit.byte >= size)
        return p.line < d.lastLine() ? Point{p.line + 1, 0} : p;
    std::int64_t b = hit.byte;
    const CharKind kind = kindAt(s, b);
    if (kind != CharKind::Blank) {
        while (b < size && kindAt(s, b) == kind)
            b += charLength(s, b);
    }
    while (b < size && kindAt(s, b) == CharKind::Blank)
        b += charLength(s, b);
    return {p.line, d.columnOf(p.line, b)};
}

// Start of the word left of the caret: back over blanks, then over one run of a kind.
Point wordLeftOf(const Editor::Impl &d, Point p)
{
    if (p.column == 0)
        return p.line > 0 ? Point{p.line - 1, d.width(p.line - 1)} : p;
    std::int64_t b = d.byteAt(p.line, p.column);
    const LineBytes s = d.line(p.line);
    while (b > 0 && kindAt(s, previousCharStart(s, b)) == CharKind::Blank)
        b = previousCharStart(s, b);
    if (b > 0) {
        const CharKind kind = kindAt(s, previousCharStart(s, b));
        while (b > 0 && kindAt(s, previousCharStart(s, b)) == kind)
            b = previousCharStart(s, b);
    }
    return {p.line, d.columnOf(p.line, b)};
}

std::int64_t pageHeight(const Editor::Impl &d)
{
    return std::max<std::int64_t>(d.linesInWindow, 1);
}

Line bottomVisibleLine(const Editor::Impl &d)
{
    return std::min<Line>(d.top + pageHeight(d) - 1, d.lastLine());
}

void scrollBy(Editor::Impl &d, Line delta)
{
    d.top += delta;
    d.clampTopLine();
    // The caret stays in view: it moves with the edge it would leave by.
    const Line first = d.top;
    const Line last = bottomVisibleLine(d);
    Point c = d.sel.caret;
    if (c.line < first || c.line > last) {
        const bool hadSelection = !d.sel.empty();
        c.line = std::clamp(c.line, first, last);
        d.sel.caret = d.corrected(c);
        if (!hadSelection)
            d.sel.anchor = d.sel.caret;
    }
}

void pageMove(Editor::Impl &d, Line delta, Extend extend)
{
    const Point c = d.sel.caret;
    d.top += delta;
    d.clampTopLine();
    d.moveCaret({c.line + delta, c.column}, extend);
}

} // namespace

bool executeMove(Editor::Impl &d, Command command)
{
    const Point c = d.sel.caret;
    const Line page = pageHeight(d);
    auto go = [&](Point target, Extend extend) { d.moveCaret(target, extend); };
    switch (command) {
    case ecUp:
    case ecSelUp:
    case ecColSelUp:
        go({c.line - 1, c.column}, command == ecUp      ? Extend::None
                                   : command == ecSelUp ? Extend::Selection
                                                        : Extend::Column);
        return true;
    case ecDown:
    case ecSelDown:
    case ecColSelDown:
        go({c.line + 1, c.column}, command == ecDown      ? Extend::None
                                   : command == ecSelDown ? Extend::Selection
                                                          : Extend::Column);
        return true;
    case ecLeft:
        go(leftOf(d, c, true), Extend::None);
        return true;
    case ecSelLeft:
        go(leftOf(d, c, true), Extend::Selection);
        return true;
    case ecColSelLeft:
        go(leftOf(d, c, false), Extend::Column);
        return true;
    case ecRight:
        go(rightOf(d, c), Extend::None);
        return true;
    case ecSelRight:
        go(rightOf(d, c), Extend::Selection);
        return true;
    case ecColSelRight:
        go(rightOf(d, c), Extend::Column);
        return true;
    case ecWordLeft:
        go(wordLeftOf(d, c), Extend::None);
        return true;
    case ecSelWordLeft:
        go(wordLeftOf(d, c), Extend::Selection);
        return true;
    case ecWordRight:
        go(wordRightOf(d, c), Extend::None);
        return true;
    case ecSelWordRight:
        go(wordRightOf(d, c), Extend::Selection);
        return true;
    case ecPageDown:
        pageMove(d, page, Extend::None);
        return true;
    case ecSelPageDown:
        pageMove(d, page, Extend::Selection);
        return true;
    case ecColSelPageDown:
        pageMove(d, page, Extend::Column);
        return true;
    case ecPageUp:
        pageMove(d, -page, Extend::None);
        return true;
    case ecSelPageUp:
        pageMove(d, -page, Extend::Selection);
        return true;
    case ecColSelPageUp:
        pageMove(d, -page, Extend::Column);
        return true;
    case ecPageTop:
        go({d.top, c.column}, Extend::None);
        return true;
    case ecSelPageTop:
        go({d.top, c.column}, Extend::Selection);
        return true;
    case ecColSelPageTop:
        go({d.top, c.column}, Extend::Column);
        return true;
    case ecPageBottom:
        go({bottomVisibleLine(d), c.column}, Extend::None);
        return true;
    case ecSelPageBottom:
        go({bottomVisibleLine(d), c.column}, Extend::Selection);
        return true;
    case ecColSelPageBottom:
        go({bottomVisibleLine(d), c.column}, Extend::Column);
        return true;
    case ecLineStart:
        go({c.line, 0}, Extend::None);
        return true;
    case ecSelLineStart:
        go({c.line, 0}, Extend::Selection);
        return true;
    case ecColSelLineStart:
        go({c.line, 0}, Extend::Column);
        return true;
    case ecLineEnd:
        go({c.line, d.width(c.line)}, Extend::None);
        return true;
    case ecSelLineEnd:
        go({c.line, d.width(c.line)}, Extend::Selection);
        return true;
    case ecColSelLineEnd:
        go({c.line, d.width(c.line)}, Extend::Column);
        return true;
    case ecEditorTop:
        go({0, 0}, Extend::None);
        return true;
    case ecSelEditorTop:
        go({0, 0}, Extend::Selection);
        return true;
    case ecColSelEditorTop:
        go({0, 0}, Extend::Column);
        return true;
    case ecEditorBottom:
        go({d.lastLine(), d.width(d.lastLine())}, Extend::None);
        return true;
    case ecSelEditorBottom:
        go({d.lastLine(), d.width(d.lastLine())}, Extend::Selection);
        return true;
    case ecColSelEditorBottom:
        go({d.lastLine(), d.width(d.lastLine())}, Extend::Column);
        return true;
    case ecScrollUp:
        scrollBy(d, -1);
        return true;
    case ecScrollDown:
        scrollBy(d, 1);
        return true;
    default:
        return false;
    }
}

} // namespace syn
