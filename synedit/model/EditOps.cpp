// Editing commands: typing, line breaks, deletes, smart Tab, clipboard, undo and redo.
#include "EditContext.h"
#include "WordRule.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace syn {
namespace {

using enum Command;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Columns the caret advances over when `text` is typed at `column` (tabs to the next stop).
std::int64_t columnAfter(std::string_view text, std::int64_t column)
{
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(text.size());) {
        column += cellsOf(codePointAt(text, i), column);
        i += std::max(charLength(text, i), 1);
    }
    return column;
}

// Bytes of the blanks at the start of the line.
std::int64_t indentBytes(const LineBytes &s)
{
    std::int64_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return i;
}

void lineBreak(EditContext &d, bool moveCaret)
{
    EditScope edit(d);
    d.deleteSelection();
    const Point p = d.sel().caret;
    // Auto-indent: the new line starts at the indentation of this one, written as spaces,
    // but never right of where the line was broken. A line of blanks only is indented as far
    // as the blanks held behind it.
    const std::int64_t blanks = indentBytes(d.line(p.line));
    std::int64_t indent = d.columnOf(p.line, blanks);
    if (blanks == d.doc().lineLength(p.line) && d.held().on(p.line))
        indent = std::max(indent, d.held().column());
    indent = moveCaret ? std::min(indent, p.column) : 0;
    const std::int64_t byte = d.byteAt(p.line, p.column);
    const Pos at = d.doc().lineStart(p.line) + byte;
    // Before the rest of the line the indentation is text; on a new empty line it is held.
    const bool restEmpty = byte >= d.doc().lineLength(p.line);
    std::string text = "\n";
    if (!restEmpty)
        text.append(static_cast<std::size_t>(indent), ' ');
    d.insert(at, text);
    const Point caret = moveCaret ? Point{p.line + 1, indent} : p;
    d.collapseTo(caret);
    if (restEmpty && indent > 0)
        d.holdBlanks(caret.line, indent);
}

// Joins line y + 1 to line y, first filling the gap up to `column` with spaces.
void joinNextLine(EditContext &d, Line y, std::int64_t column)
{
    if (y >= d.lastLine())
        return;
    // Past the end, hit.byte - the line's length is the number of columns behind it.
    const ColumnHit hit = d.hitAt(y, column);
    const Pos size = d.doc().lineLength(y);
    const std::int64_t gap = hit.pastEnd ? hit.byte - size : 0;
    Pos end = d.doc().lineStart(y) + size;
    if (gap > 0 && d.doc().lineLength(y + 1) > 0) {
        d.insert(end, std::string(static_cast<std::size_t>(gap), ' '));
        end += gap;
    }
    d.erase(end, end + 1);
}

// The delete keys: as one undo step, a selection goes; without one, `erase` deletes at the
// caret and returns where the caret ends (nothing: it stays).
void deleteAtCaret(EditContext &d, std::optional<Point> (*erase)(EditContext &, Point))
{
    EditScope edit(d);
    if (!d.sel().empty()) {
        d.deleteSelection();
        return;
    }
    if (const std::optional<Point> caret = erase(d, d.sel().caret))
        d.collapseTo(*caret);
}

// Joins line y to the line above; returns the place of the join.
Point joinLineAbove(EditContext &d, Line y)
{
    const Point join = {y - 1, d.width(y - 1)};
    const Pos at = d.doc().lineStart(y) - 1;
    d.erase(at, at + 1);
    return join;
}

std::optional<Point> deleteChar(EditContext &d, Point p)
{
    const ColumnHit hit = d.hitAt(p.line, p.column);
    if (hit.pastEnd) {
        joinNextLine(d, p.line, p.column);
        return std::nullopt;
    }
    const Pos at = d.doc().lineStart(p.line) + hit.byte;
    d.erase(at, at + charLength(d.line(p.line), hit.byte));
    return Point{p.line, hit.column};
}

std::optional<Point> deleteLastChar(EditContext &d, Point p)
{
    const ColumnHit here = d.hitAt(p.line, p.column);
    if (here.pastEnd && here.byte > d.doc().lineLength(p.line))
        return Point{p.line, p.column - 1}; // in virtual space only the caret moves
    if (p.column == 0) {
        if (p.line == 0)
            return std::nullopt;
        return joinLineAbove(d, p.line);
    }
    const ColumnHit hit = d.hitAt(p.line, p.column - 1);
    const Pos at = d.doc().lineStart(p.line) + hit.byte;
    d.erase(at, at + charLength(d.line(p.line), hit.byte));
    return Point{p.line, hit.column};
}

std::optional<Point> deleteWord(EditContext &d, Point p)
{
    const ColumnHit hit = d.hitAt(p.line, p.column);
    if (hit.pastEnd) {
        joinNextLine(d, p.line, p.column);
        return std::nullopt;
    }
    const LineBytes s = d.line(p.line);
    const std::int64_t size = s.size();
    std::int64_t b = hit.byte;
    while (b < size && isBlank(s[b]))
        b += 1;
    if (b < size) {
        const CharKind kind = charKind(codePointAt(s, b));
        while (b < size && charKind(codePointAt(s, b)) == kind)
            b += charLength(s, b);
    }
    const Pos start = d.doc().lineStart(p.line);
    d.erase(start + hit.byte, start + b);
    return Point{p.line, hit.column};
}

std::optional<Point> deleteLastWord(EditContext &d, Point p)
{
    if (p.column == 0) {
        if (p.line == 0)
            return std::nullopt;
        return joinLineAbove(d, p.line);
    }
    const std::int64_t end = d.byteAt(p.line, p.column);
    const LineBytes s = d.line(p.line);
    std::int64_t b = end;
    while (b > 0 && isBlank(s[previousCharStart(s, b)]))
        b = previousCharStart(s, b);
    if (b > 0) {
        const CharKind kind = charKind(codePointAt(s, previousCharStart(s, b)));
        while (b > 0 && charKind(codePointAt(s, previousCharStart(s, b))) == kind)
            b = previousCharStart(s, b);
    }
    const Point caret = {p.line, d.columnOf(p.line, b)};
    const Pos start = d.doc().lineStart(p.line);
    d.erase(start + b, start + end);
    return caret;
}

void deleteLine(EditContext &d)
{
    EditScope edit(d);
    const Line y = d.sel().caret.line;
    d.eraseLines(y, y);
    d.collapseTo(d.corrected({y, 0}));
}

void deleteToLineEnd(EditContext &d)
{
    EditScope edit(d);
    const Point p = d.sel().caret;
    const ColumnHit hit = d.hitAt(p.line, p.column);
    if (!hit.pastEnd) {
        const Pos start = d.doc().lineStart(p.line);
        d.erase(start + hit.byte, start + d.doc().lineLength(p.line));
    }
    const Point caret = d.corrected(p);
    d.collapseTo(caret);
}

// Smart Tab: the start of the next word in the nearest line above that reaches the caret
// column, else the next tab stop.
std::int64_t tabTarget(const EditContext &d, Point p)
{
    for (Line y = p.line - 1; y >= 0; --y) {
        if (d.doc().lineLength(y) * TabWidth <= p.column)
            continue; // too short to reach the caret column whatever its characters
        const ColumnHit hit = d.hitAt(y, p.column);
        if (hit.pastEnd)
            continue;
        const LineBytes s = d.line(y);
        const std::int64_t size = s.size();
        std::int64_t b = hit.byte;
        while (b < size && !isBlank(s[b]))
            b += charLength(s, b);
        while (b < size && isBlank(s[b]))
            b += 1;
        // The column reached, the end of the line included, is the target.
        return d.columnOf(y, b);
    }
    return p.column + TabWidth - p.column % TabWidth;
}

void tab(EditContext &d)
{
    EditScope edit(d);
    d.breakUndoCoalescing();
    d.deleteSelection();
    const Point p = d.sel().caret;
    const std::int64_t target = tabTarget(d, p);
    Point caret = {p.line, target};
    // Blanks typed at or past the end of the line are held: only the caret moves there, as
    // its own undo step when nothing else changed.
    if (!d.hitAt(p.line, p.column).pastEnd && target > p.column) {
        const std::int64_t from = d.byteAt(p.line, p.column);
        caret = d.insertAt(p, std::string(static_cast<std::size_t>(target - p.column), ' '));
        d.noteTyped(p.line, from, d.byteAt(caret.line, caret.column));
    } else {
        d.holdBlanks(p.line, target);
        if (!d.edited())
            d.addCaretStep();
    }
    d.collapseTo(caret);
    d.breakUndoCoalescing();
}

void undoRedo(EditContext &d, bool redo)
{
    CommandScope scope(d);
    d.dropHeld(); // blanks held behind the caret belong to the command undone or redone
    const std::optional<CaretState> state = redo ? d.redo() : d.undo();
    if (state) {
        // A caret that typed blanks took past the limit comes back with them.
        if (state->column > d.lineMaxColumn())
            d.holdBlanks(state->line, state->column);
        d.restoreCaretState(*state);
        const HeldBlanks &held = d.held();
        if (held.any() && d.sel().caret != Point{held.line(), held.column()}) {
            d.dropHeld();
            d.restoreCaretState(*state);
        }
    } else {
        d.setSelection(d.sel().anchor, d.sel().caret, d.sel().mode);
    }
}

void copyToClipboard(EditContext &d)
{
    if (!d.sel().empty())
        d.storeClipboard(d.selectedText(), d.sel().mode == SelectionMode::Column);
}

void pasteFromClipboard(EditContext &d)
{
    bool column = false;
    std::string text = d.loadClipboard(&column);
    pasteInto(d, std::move(text), column);
}

// CR LF and lone CR become '\n', in place: a paste of any size needs no second copy.
void normalizeLineBreaks(std::string &text)
{
    char *const data = text.data();
    const std::size_t size = text.size();
    const void *firstCr = std::memchr(data, '\r', size);
    if (firstCr == nullptr)
        return;
    std::size_t write = std::size_t(static_cast<const char *>(firstCr) - data);
    std::size_t read = write;
    while (read < size) {
        // data[read] is a CR: it becomes LF, and swallows an LF right after it.
        data[write++] = '\n';
        if (++read < size && data[read] == '\n')
            ++read;
        const void *nextCr = std::memchr(data + read, '\r', size - read);
        const std::size_t next =
            nextCr ? std::size_t(static_cast<const char *>(nextCr) - data) : size;
        std::memmove(data + write, data + read, next - read);
        write += next - read;
        read = next;
    }
    text.resize(write);
}

} // namespace

void typeInto(EditContext &d, std::string_view utf8)
{
    std::string text;
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b != 0x7F)
            text.push_back(c);
        else if (c == '\t')
            text.push_back(c);
    }
    if (text.empty())
        return;
    EditScope edit(d);
    // Typed text replaces a selection, and then nothing else (in overwrite mode too).
    const bool replacesSelection = !d.sel().empty();
    d.deleteSelection();
    const Point p = d.sel().caret;
    if (!d.insertMode() && !replacesSelection && !d.hitAt(p.line, p.column).pastEnd) {
        // Overwrite: as many characters go as are typed, up to the end of the line.
        std::int64_t count = 0;
        for (std::int64_t i = 0; i < static_cast<std::int64_t>(text.size());
             i += std::max(charLength(text, i), 1))
            ++count;
        const std::int64_t from = d.byteAt(p.line, p.column);
        const LineBytes s = d.line(p.line);
        std::int64_t to = from;
        for (; count > 0 && to < s.size(); --count)
            to += charLength(s, to);
        const Pos start = d.doc().lineStart(p.line);
        d.erase(start + from, start + to);
    }
    // Blanks typed at the end of the line are held as empty space behind it, never stored;
    // they widen the caret's limit, so none is lost there.
    std::size_t stored = text.size();
    if (d.hitAt(p.line, p.column).pastEnd) {
        while (stored > 0 && isBlank(text[stored - 1]))
            --stored;
    }
    Point caret = p;
    if (stored > 0) {
        // Blanks typed here, or filling the gap up to the caret, are the user's, not the file's.
        const std::int64_t from = d.byteAt(p.line, p.column);
        caret = d.insertAt(p, std::string_view(text).substr(0, stored));
        d.noteTyped(p.line, from, d.byteAt(caret.line, caret.column));
    }
    if (stored < text.size()) {
        const std::int64_t column = columnAfter(text.substr(stored), caret.column);
        d.holdBlanks(caret.line, column);
        caret = d.corrected({caret.line, column});
    }
    d.collapseTo(caret);
}

void pasteInto(EditContext &d, std::string text, bool asColumn)
{
    // No text to paste: nothing changes, and the selection stays.
    if (text.empty())
        return;
    normalizeLineBreaks(text);
    EditScope edit(d);
    d.breakUndoCoalescing();
    d.deleteSelection();
    Point caret = d.sel().caret;
    if (!asColumn) {
        caret = d.insertOwnedAt(caret, std::move(text));
    } else {
        // A column block: each of its lines goes into the next line at the same column.
        const Point at = caret;
        std::size_t begin = 0;
        for (Line y = at.line;; ++y) {
            const std::size_t end = std::min(text.find('\n', begin), text.size());
            const std::string_view piece = std::string_view(text).substr(begin, end - begin);
            if (y > d.lastLine())
                d.insert(d.doc().length(), "\n");
            caret = piece.empty() ? Point{y, at.column} : d.insertAt({y, at.column}, piece);
            if (end >= text.size())
                break;
            begin = end + 1;
        }
    }
    d.collapseTo(caret);
    d.breakUndoCoalescing();
}

bool executeEdit(EditContext &d, Command command)
{
    switch (command) {
    case ecLineBreak:
        lineBreak(d, true);
        return true;
    case ecInsertLine:
        lineBreak(d, false);
        return true;
    case ecDeleteChar:
        deleteAtCaret(d, deleteChar);
        return true;
    case ecDeleteLastChar:
        deleteAtCaret(d, deleteLastChar);
        return true;
    case ecDeleteWord:
        deleteAtCaret(d, deleteWord);
        return true;
    case ecDeleteLastWord:
        deleteAtCaret(d, deleteLastWord);
        return true;
    case ecDeleteLine:
        deleteLine(d);
        return true;
    case ecDeleteEOL:
        deleteToLineEnd(d);
        return true;
    case ecTab:
        tab(d);
        return true;
    case ecUndo:
        undoRedo(d, false);
        return true;
    case ecRedo:
        undoRedo(d, true);
        return true;
    case ecCopy:
        copyToClipboard(d);
        return true;
    case ecCut:
        copyToClipboard(d);
        d.cutSelection();
        return true;
    case ecPaste:
        pasteFromClipboard(d);
        return true;
    case ecToggleMode:
        d.toggleInsertMode();
        return true;
    default:
        return false;
    }
}

} // namespace syn
