// Caret moves: the plain, ecSel and ecColSel forms of every movement command, and scrolling.
#include "EditContext.h"
#include "WordRule.h"

#include <algorithm>

namespace syn {
namespace {

using enum Command;

// `byte` has to be a character start inside the line, so the loops below test their bound before
// they call this.
CharKind kindAt(const LineBytes &s, std::int64_t byte)
{
    return charKind(codePointAt(s, byte));
}

// With `wrap`, column 0 leads to the end of the line above; without it, or on the first line, the
// caret stays put.
Point leftOf(const EditContext &c, Point p, bool wrap)
{
    if (p.column == 0)
        return wrap && p.line > 0 ? Point{p.line - 1, c.width(p.line - 1)} : p;
    // Past the end the column asked for comes back as it is.
    return {p.line, c.hitAt(p.line, p.column - 1).column};
}

// Does not go on to the next line: behind the text the caret moves a column at a time up to
// maxColumn(). On a character it lands just behind it, so a tab over columns 4 to 7 takes it from
// 4 to 8.
Point rightOf(const EditContext &c, Point p)
{
    const ColumnHit hit = c.hitAt(p.line, p.column);
    if (hit.pastEnd)
        return {p.line, std::min(p.column + 1, c.maxColumn())};
    return {p.line, hit.column + hit.cells};
}

// Start of the next word: past the run the caret stands in, then past the blanks.
Point wordRightOf(const EditContext &c, Point p)
{
    const ColumnHit hit = c.hitAt(p.line, p.column);
    const LineBytes s = c.line(p.line);
    const std::int64_t size = s.size();
    // From the end of a line the target is column 0 of the next one, even if that line starts with
    // blanks. On the last line the caret stays where it is.
    if (hit.pastEnd || hit.byte >= size)
        return p.line < c.lastLine() ? Point{p.line + 1, 0} : p;
    std::int64_t b = hit.byte;
    const CharKind kind = kindAt(s, b);
    // In "foo  bar" from column 1 this loop stops at byte 3 and the blank loop at byte 5, the
    // start of "bar". A caret that starts on a blank needs only the second loop.
    if (kind != CharKind::Blank) {
        while (b < size && kindAt(s, b) == kind)
            b += charLength(s, b);
    }
    while (b < size && kindAt(s, b) == CharKind::Blank)
        b += charLength(s, b);
    // The walk counts bytes, which differ from columns after a tab or a multi-byte character.
    // Without a further word, b is the line's size and the caret lands at its end.
    return {p.line, c.columnOf(p.line, b)};
}

// Start of the word left of the caret: back over blanks, then over one run of a kind.
Point wordLeftOf(const EditContext &c, Point p)
{
    if (p.column == 0)
        return p.line > 0 ? Point{p.line - 1, c.width(p.line - 1)} : p;
    std::int64_t b = c.byteAt(p.line, p.column);
    const LineBytes s = c.line(p.line);
    // The kind tested is that of the character before b, as b itself is the caret's place between
    // two characters. From column 5 of "foo  bar" this loop goes back to byte 3 and the next one
    // to 0.
    while (b > 0 && kindAt(s, previousCharStart(s, b)) == CharKind::Blank)
        b = previousCharStart(s, b);
    // Blanks that reach back to the line's start leave b at 0. The caret then stops there and does
    // not go on to the line above.
    if (b > 0) {
        const CharKind kind = kindAt(s, previousCharStart(s, b));
        while (b > 0 && kindAt(s, previousCharStart(s, b)) == kind)
            b = previousCharStart(s, b);
    }
    return {p.line, c.columnOf(p.line, b)};
}

std::int64_t pageHeight(const EditContext &c)
{
    // At least one line, so that a page move still moves in a window too low for a full line, and
    // the bottom line is never above the top one.
    return std::max<std::int64_t>(c.linesInWindow(), 1);
}

Line bottomVisibleLine(const EditContext &c)
{
    return std::min<Line>(c.top() + pageHeight(c) - 1, c.lastLine());
}

void scrollBy(EditContext &c, Line delta)
{
    // The top is set first and read back below, so the caret is measured against the window as it
    // stands after the scroll.
    c.setTop(c.top() + delta);
    // The caret stays in view: it moves with the edge it would leave by.
    const Line first = c.top();
    const Line last = bottomVisibleLine(c);
    Point caret = c.sel().caret;
    if (caret.line < first || caret.line > last) {
        caret.line = std::clamp(caret.line, first, last);
        // An empty selection moves as a whole; keeping its old anchor would select the text
        // between the old and the new line. A selection with content keeps its anchor and changes
        // its extent.
        const Point anchor = c.sel().empty() ? caret : c.sel().anchor;
        c.setSelection(anchor, caret, c.sel().mode);
    }
}

// Where a move goes, apart from what it does to the selection, so that the plain, selecting and
// column forms of a command share one case in targetOf().
enum class Motion
{
    Up,
    Down,
    Left,
    Right,
    WordLeft,
    WordRight,
    PageUp,
    PageDown,
    PageTop,
    PageBottom,
    LineStart,
    LineEnd,
    EditorTop,
    EditorBottom
};

struct MoveRow
{
    Command command;
    Motion motion;
    Extend extend;
};

// Every movement command: where it goes, and what it does to the selection.
constexpr MoveRow MoveTable[] = {
    {ecUp, Motion::Up, Extend::None},
    {ecSelUp, Motion::Up, Extend::Selection},
    {ecColSelUp, Motion::Up, Extend::Column},
    {ecDown, Motion::Down, Extend::None},
    {ecSelDown, Motion::Down, Extend::Selection},
    {ecColSelDown, Motion::Down, Extend::Column},
    {ecLeft, Motion::Left, Extend::None},
    {ecSelLeft, Motion::Left, Extend::Selection},
    {ecColSelLeft, Motion::Left, Extend::Column},
    {ecRight, Motion::Right, Extend::None},
    {ecSelRight, Motion::Right, Extend::Selection},
    {ecColSelRight, Motion::Right, Extend::Column},
    {ecWordLeft, Motion::WordLeft, Extend::None},
    {ecSelWordLeft, Motion::WordLeft, Extend::Selection},
    {ecWordRight, Motion::WordRight, Extend::None},
    {ecSelWordRight, Motion::WordRight, Extend::Selection},
    {ecPageUp, Motion::PageUp, Extend::None},
    {ecSelPageUp, Motion::PageUp, Extend::Selection},
    {ecColSelPageUp, Motion::PageUp, Extend::Column},
    {ecPageDown, Motion::PageDown, Extend::None},
    {ecSelPageDown, Motion::PageDown, Extend::Selection},
    {ecColSelPageDown, Motion::PageDown, Extend::Column},
    {ecPageTop, Motion::PageTop, Extend::None},
    {ecSelPageTop, Motion::PageTop, Extend::Selection},
    {ecColSelPageTop, Motion::PageTop, Extend::Column},
    {ecPageBottom, Motion::PageBottom, Extend::None},
    {ecSelPageBottom, Motion::PageBottom, Extend::Selection},
    {ecColSelPageBottom, Motion::PageBottom, Extend::Column},
    {ecLineStart, Motion::LineStart, Extend::None},
    {ecSelLineStart, Motion::LineStart, Extend::Selection},
    {ecColSelLineStart, Motion::LineStart, Extend::Column},
    {ecLineEnd, Motion::LineEnd, Extend::None},
    {ecSelLineEnd, Motion::LineEnd, Extend::Selection},
    {ecColSelLineEnd, Motion::LineEnd, Extend::Column},
    {ecEditorTop, Motion::EditorTop, Extend::None},
    {ecSelEditorTop, Motion::EditorTop, Extend::Selection},
    {ecColSelEditorTop, Motion::EditorTop, Extend::Column},
    {ecEditorBottom, Motion::EditorBottom, Extend::None},
    {ecSelEditorBottom, Motion::EditorBottom, Extend::Selection},
    {ecColSelEditorBottom, Motion::EditorBottom, Extend::Column},
};

// Where `motion` takes the caret. Page moves scroll the window by a page first.
Point targetOf(EditContext &c, Motion motion, Extend extend)
{
    const Point p = c.sel().caret;
    switch (motion) {
    case Motion::Up:
        return {p.line - 1, p.column};
    case Motion::Down:
        return {p.line + 1, p.column};
    case Motion::Left:
        return leftOf(c, p, extend != Extend::Column); // a column block stays in its line
    case Motion::Right:
        return rightOf(c, p);
    case Motion::WordLeft:
        return wordLeftOf(c, p);
    case Motion::WordRight:
        return wordRightOf(c, p);
    case Motion::PageUp:
    case Motion::PageDown: {
        // The caret moves by the full page whatever top the window ends up with. When the window
        // moves as far, the caret keeps its row on the screen.
        const Line delta = motion == Motion::PageUp ? -pageHeight(c) : pageHeight(c);
        c.setTop(c.top() + delta);
        return {p.line + delta, p.column};
    }
    // Unlike the page moves, this one and PageBottom leave the window where it is and go to its
    // edge lines.
    case Motion::PageTop:
        return {c.top(), p.column};
    case Motion::PageBottom:
        return {bottomVisibleLine(c), p.column};
    case Motion::LineStart:
        return {p.line, 0};
    case Motion::LineEnd:
        return {p.line, c.width(p.line)};
    case Motion::EditorTop:
        return {0, 0};
    case Motion::EditorBottom:
        return {c.lastLine(), c.width(c.lastLine())};
    }
    return p;
}

} // namespace

// Returns false, with nothing changed, for a command that is neither a scroll nor in MoveTable.
bool executeMove(EditContext &c, Command command)
{
    // Scrolling is handled apart from the table: it moves the window, and the caret only when that
    // would leave the view.
    if (command == ecScrollUp || command == ecScrollDown) {
        scrollBy(c, command == ecScrollUp ? -1 : 1);
        return true;
    }
    const auto row = std::ranges::find(MoveTable, command, &MoveRow::command);
    if (row == std::end(MoveTable))
        return false;
    // The target is worked out before moveCaret() runs, so a page move has already scrolled the
    // window by then.
    c.moveCaret(targetOf(c, row->motion, row->extend), row->extend);
    return true;
}

} // namespace syn
