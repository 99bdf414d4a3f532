// EditContext: the command files' narrow way into the editor's state.
#include "EditContext.h"

#include "EditorImpl.h"

namespace syn {

const Document &EditContext::doc() const
{
    return m_d.doc;
}

Line EditContext::lastLine() const
{
    return m_d.lastLine();
}

LineBytes EditContext::line(Line y) const
{
    return m_d.line(y);
}

std::int64_t EditContext::width(Line y) const
{
    return m_d.width(y);
}

std::int64_t EditContext::columnOf(Line y, std::int64_t byte) const
{
    return m_d.columnOf(y, byte);
}

ColumnHit EditContext::hitAt(Line y, std::int64_t column) const
{
    return m_d.hitAt(y, column);
}

std::int64_t EditContext::byteAt(Line y, std::int64_t column) const
{
    return m_d.byteAt(y, column);
}

std::int64_t EditContext::maxColumn() const
{
    return m_d.maxColumn();
}

std::int64_t EditContext::lineMaxColumn() const
{
    return m_d.lineMaxColumn();
}

Point EditContext::corrected(Point p) const
{
    return m_d.corrected(p);
}

Pos EditContext::posOf(Point p) const
{
    return m_d.posOf(p);
}

Point EditContext::pointOf(Pos pos) const
{
    return m_d.pointOf(pos);
}

const Selection &EditContext::sel() const
{
    return m_d.sel.get();
}

SelectionMode EditContext::defaultMode() const
{
    return m_d.sel.defaultMode();
}

void EditContext::collapseTo(Point p)
{
    m_d.sel.collapseTo(p);
}

void EditContext::moveCaret(Point target, Extend extend)
{
    m_d.moveCaret(target, extend);
}

void EditContext::setSelection(Point anchor, Point caret, SelectionMode mode)
{
    m_d.setSelection(anchor, caret, mode);
}

void EditContext::setModes(SelectionMode mode)
{
    m_d.sel.setModes(mode);
}

std::string EditContext::selectedText() const
{
    return m_d.selectedText();
}

Point EditContext::blockBegin() const
{
    return m_d.block().begin;
}

Point EditContext::blockEnd() const
{
    return m_d.block().end;
}

const HeldBlanks &EditContext::held() const
{
    return m_d.held;
}

void EditContext::holdBlanks(Line y, std::int64_t column)
{
    m_d.held.hold(y, column);
}

void EditContext::dropHeld()
{
    m_d.held.drop();
}

void EditContext::noteTyped(Line y, std::int64_t from, std::int64_t to)
{
    m_d.noteTyped(y, from, to);
}

void EditContext::insert(Pos pos, std::string_view text)
{
    m_d.insert(pos, text);
}

void EditContext::erase(Pos from, Pos to)
{
    m_d.erase(from, to);
}

void EditContext::replaceRanges(std::span<const TextRange> ranges, std::string_view bytes,
                                SpliceStorage *prepared)
{
    m_d.replaceRanges(ranges, bytes, prepared);
}

Point EditContext::insertAt(Point at, std::string_view text)
{
    return m_d.insertAt(at, text);
}

Point EditContext::insertOwnedAt(Point at, std::string &&text)
{
    return m_d.insertOwnedAt(at, std::move(text));
}

void EditContext::eraseLines(Line first, Line last)
{
    m_d.eraseLines(first, last);
}

void EditContext::deleteSelection()
{
    m_d.deleteSelection();
}

void EditContext::cutSelection()
{
    m_d.cutSelection();
}

void EditContext::replaceSelection(std::string_view text)
{
    m_d.replaceSelection(text);
}

void EditContext::breakUndoCoalescing()
{
    m_d.doc.breakUndoCoalescing();
}

void EditContext::addCaretStep()
{
    m_d.doc.addCaretStep();
}

std::optional<CaretState> EditContext::undo()
{
    return m_d.doc.undo();
}

std::optional<CaretState> EditContext::redo()
{
    return m_d.doc.redo();
}

void EditContext::restoreCaretState(const CaretState &state)
{
    m_d.restoreCaretState(state);
}

bool EditContext::edited() const
{
    return m_d.command.edited();
}

void EditContext::setBookmark(int index, Line line, std::int64_t column)
{
    m_d.doc.setBookmark(index, line, column);
}

void EditContext::clearBookmark(int index)
{
    m_d.doc.clearBookmark(index);
}

Line EditContext::top() const
{
    return m_d.window.top;
}

void EditContext::setTop(Line line)
{
    m_d.window.top = line;
    m_d.clampTopLine();
}

std::int64_t EditContext::linesInWindow() const
{
    return m_d.window.lines;
}

bool EditContext::insertMode() const
{
    return m_d.insertMode;
}

void EditContext::toggleInsertMode()
{
    m_d.insertMode = !m_d.insertMode;
}

void EditContext::storeClipboard(const std::string &text, bool asColumn)
{
    if (m_d.clipboard.store) {
        m_d.clipboard.store(text, asColumn);
    } else {
        m_d.clipboard.text = text;
        m_d.clipboard.column = asColumn;
    }
}

std::string EditContext::loadClipboard(bool *asColumn)
{
    *asColumn = m_d.clipboard.column;
    return m_d.clipboard.load ? m_d.clipboard.load(asColumn) : m_d.clipboard.text;
}

} // namespace syn
