// Editor: caret and selection state, conversions, scrolling, status reports and the public API.
#include "EditorImpl.h"

#include <algorithm>

namespace syn {

namespace {
constexpr std::int64_t MinMaxLeftChar = 1024;
} // namespace

// Only widths of MinMaxLeftChar - 1 and more change maxColumn().
Editor::Impl::Impl() : columns(doc, MinMaxLeftChar - 1)
{
    doc.addListener(&Impl::onDocumentChange, this);
}

Editor::Impl::~Impl()
{
    doc.removeListener(&Impl::onDocumentChange, this);
}

void Editor::Impl::onDocumentChange(void *context, Line, Line, Line)
{
    auto &d = *static_cast<Impl *>(context);
    d.command.noteEdit();
    d.modified = true;
    // Undo, redo and changes from outside move bytes the notes cannot follow.
    if (!d.editing)
        d.typed.clear();

    // The text may have been replaced from outside the editor: keep the caret on a line.
    d.sel.clampLines(d.lastLine());
}

std::int64_t Editor::Impl::maxColumn() const
{
    // The limit only matters past MinMaxLeftChar, so most calls never look at the text.
    return std::max(lineMaxColumn(), held.any() ? held.column() : 0);
}

std::int64_t Editor::Impl::lineMaxColumn() const
{
    return std::max(MinMaxLeftChar, columns.longestWidth() + 1) - 1;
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
        p.column = std::min(p.column, held.on(p.line) ? maxColumn() : lineMaxColumn());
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
    const Selection &s = sel.get();
    return {s.caret.line, s.caret.column, s.anchor.line, s.anchor.column, s.mode};
}

void Editor::Impl::restoreCaretState(const CaretState &state)
{
    sel.set(corrected({state.anchorLine, state.anchorColumn}),
            corrected({state.line, state.column}), state.mode);
}

void Editor::Impl::moveCaret(Point target, Extend extend)
{
    sel.extendTo(corrected(target), extend);
}

void Editor::Impl::setSelection(Point anchor, Point caret, SelectionMode mode)
{
    sel.set(corrected(anchor), corrected(caret), mode);
}

Editor::Impl::Block Editor::Impl::block() const
{
    const Selection &s = sel.get();
    if (s.empty())
        return {s.caret, s.caret};
    switch (s.mode) {
    case SelectionMode::Column:
        return {{s.firstLine(), s.leftColumn()}, {s.lastLine(), s.rightColumn()}};
    case SelectionMode::Line: {
        const Line last = s.lastLine();
        const Point end = last < lastLine() ? Point{last + 1, 0} : Point{last, width(last)};
        return {{s.firstLine(), 0}, end};
    }
    case SelectionMode::Normal:
        break;
    }
    return {s.first(), s.last()};
}

std::string Editor::Impl::selectedText() const
{
    const Selection &sel = this->sel.get();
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

namespace {

// Marks the document change that runs now as the editor's own: the notes of typed blanks
// follow it themselves.
class OwnEdit
{
public:
    explicit OwnEdit(bool &flag) : m_flag(flag) { m_flag = true; }
    ~OwnEdit() { m_flag = false; }
    OwnEdit(const OwnEdit &) = delete;
    OwnEdit &operator=(const OwnEdit &) = delete;

private:
    bool &m_flag;
};

// Runs `apply`, an insert of `size` bytes at `pos`, and lets the notes of typed blanks follow.
template <typename Apply> void insertFollowed(Editor::Impl &d, Pos pos, Pos size, Apply apply)
{
    const Line y = d.typed.any() ? d.doc.lineOfPos(pos) : -1;
    const Line linesBefore = d.doc.lineCount();
    {
        const OwnEdit own(d.editing);
        apply();
    }
    if (y >= 0)
        d.typed.inserted(y, pos - d.doc.lineStart(y), size, d.doc.lineCount() - linesBefore);
}

} // namespace

void Editor::Impl::insert(Pos pos, std::string_view text)
{
    if (text.empty())
        return;
    insertFollowed(*this, pos, Pos(text.size()), [&] { doc.insert(pos, text); });
}

void Editor::Impl::insertOwned(Pos pos, std::string &&text)
{
    if (text.empty())
        return;
    insertFollowed(*this, pos, Pos(text.size()), [&] { doc.insertOwned(pos, std::move(text)); });
}

void Editor::Impl::erase(Pos from, Pos to)
{
    if (to <= from)
        return;
    if (typed.any()) {
        const Line y1 = doc.lineOfPos(from);
        const Line y2 = doc.lineOfPos(to);
        typed.erased(y1, from - doc.lineStart(y1), y2, to - doc.lineStart(y2));
    }
    const OwnEdit own(editing);
    doc.erase(from, to - from);
}

void Editor::Impl::replaceRanges(std::span<const TextRange> ranges, std::string_view bytes,
                                 SpliceStorage *prepared)
{
    if (ranges.empty())
        return;
    doc.replaceRanges(ranges, bytes, prepared);
}

void Editor::Impl::noteTyped(Line y, std::int64_t from, std::int64_t to)
{
    const LineBytes s = line(y);
    for (std::int64_t b = from; b < to;) {
        if (s[b] != ' ' && s[b] != '\t') {
            ++b;
            continue;
        }
        const std::int64_t run = b;
        while (b < to && (s[b] == ' ' || s[b] == '\t'))
            ++b;
        typed.note(y, run, b);
    }
}

void Editor::Impl::releaseTypedTrailingBlanks()
{
    if (!typed.any())
        return;
    const Line y = typed.line();
    const std::int64_t size = doc.lineLength(y);
    const std::int64_t from = typed.runStart(size);
    if (from == size)
        return;
    const std::int64_t end = width(y);
    const Pos start = doc.lineStart(y);
    erase(start + from, start + size);
    if (sel.caret().line == y)
        held.hold(y, std::max(end, held.on(y) ? held.column() : 0));
}

void Editor::Impl::eraseLines(Line first, Line last)
{
    // The line end before them goes with the last line, else the one after them.
    if (last < lastLine())
        erase(doc.lineStart(first), doc.lineStart(last + 1));
    else if (first > 0)
        erase(doc.lineStart(first) - 1, doc.length());
    else
        erase(0, doc.length());
}

void Editor::Impl::deleteSelection()
{
    const Selection sel = this->sel.get();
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
    case SelectionMode::Line:
        eraseLines(sel.firstLine(), sel.lastLine());
        caret = {std::min(sel.firstLine(), lastLine()), 0};
        break;
    }
    this->sel.collapseTo(corrected(caret));
}

void Editor::Impl::cutSelection()
{
    if (sel.get().empty())
        return;
    EditScope edit(*this);
    doc.breakUndoCoalescing();
    deleteSelection();
    doc.breakUndoCoalescing();
}

void Editor::Impl::replaceSelection(std::string_view text)
{
    EditScope edit(*this);
    doc.breakUndoCoalescing();
    deleteSelection();
    sel.collapseTo(insertAt(sel.caret(), text));
    doc.breakUndoCoalescing();
}

void Editor::Impl::clampTopLine()
{
    const Line maxTop =
        std::max<Line>(0, doc.lineCount() - std::max<std::int64_t>(window.lines, 1));
    window.top = std::clamp<Line>(window.top, 0, maxTop);
    window.left = std::clamp<std::int64_t>(window.left, 0, maxColumn());
}

void Editor::Impl::scrollToCaret(bool forEdit)
{
    const Point c = sel.caret();
    Line &top = window.top;
    std::int64_t &left = window.left;
    const std::int64_t linesInWindow = window.lines;
    const std::int64_t charsInWindow = window.chars;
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

EditorStatus Editor::Impl::status() const
{
    const Selection &s = sel.get();
    EditorStatus now;
    now.caret = s.caret;
    now.left = window.left;
    now.top = window.top;
    now.linesInWindow = window.lines;
    now.charsInWindow = window.chars;
    now.insertMode = insertMode;
    now.modified = modified;
    now.selAvail = !s.empty();
    if (now.selAvail) {
        now.selFirst = s.first();
        now.selLast = s.last();
        now.mode = s.mode;
    }
    return now;
}

void Editor::Impl::finishCommand()
{
    const bool edited = command.edited();
    if (sel.caret().line != typed.line())
        typed.clear();
    if (held.endCommand(edited, sel.caret().line != command.before().caret.line)) {
        // An end of the selection may stand in the empty space they held.
        sel.set(corrected(sel.get().anchor), corrected(sel.caret()), sel.get().mode);
    }
    if (edited || sel.caret() != command.before().caret)
        scrollToCaret(edited);
    else
        clampTopLine();
    const std::uint32_t changes = command.changes(status());
    if (changes != 0 && statusCallback)
        statusCallback(changes);
}

CommandScope::CommandScope(Editor::Impl &d) : m_d(d)
{
    m_d.command.enter(m_d.status());
}

CommandScope::~CommandScope()
{
    if (m_d.command.leave())
        m_d.finishCommand();
}

EditScope::EditScope(Editor::Impl &d) : m_d(d), m_command(d)
{
    ++m_d.editScopes;
    m_d.doc.beginUndoGroup(m_d.caretState());
}

EditScope::~EditScope()
{
    if (--m_d.editScopes == 0)
        m_d.releaseTypedTrailingBlanks();
    // Held blanks end with any edit that does not hold them anew; the caret then keeps within
    // the limit without them.
    if (m_d.command.edited() && !m_d.held.renewed())
        m_d.held.drop();
    // Also when nothing changed: a caret put on a line the edit did not touch may stand on
    // the second cell of a wide character there.
    m_d.setSelection(m_d.sel.get().anchor, m_d.sel.caret(), m_d.sel.get().mode);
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

const LineColumns &Editor::columns() const
{
    return m_impl->columns;
}

void Editor::setText(std::string text, bool emptyLine, LineStarts starts)
{
    CommandScope scope(*m_impl);
    auto &d = *m_impl;
    d.doc.setText(std::move(text), emptyLine, std::move(starts));
    d.sel.collapseTo({});
    d.window.top = 0;
    d.window.left = 0;
    d.modified = false;
    d.command.forgetEdit();
    d.command.note(scText);
    d.held.drop();
}

Point Editor::caret() const
{
    return m_impl->sel.caret();
}

void Editor::setCaret(Point p)
{
    CommandScope scope(*m_impl);
    m_impl->moveCaret(p, Extend::None);
}

void Editor::prepareForTyping()
{
    m_impl->doc.prepareEditAt(m_impl->posOf(m_impl->sel.caret()));
}

Point Editor::blockBegin() const
{
    return m_impl->block().begin;
}

Point Editor::blockEnd() const
{
    return m_impl->block().end;
}

bool Editor::selAvail() const
{
    return !m_impl->sel.get().empty();
}

std::string Editor::selText() const
{
    return m_impl->selectedText();
}

void Editor::setSelText(std::string_view text)
{
    m_impl->replaceSelection(text);
}

void Editor::setBlock(Point anchor, Point caret)
{
    CommandScope scope(*m_impl);
    m_impl->setSelection(anchor, caret, m_impl->sel.get().mode);
}

SelectionMode Editor::selectionMode() const
{
    return m_impl->sel.get().mode;
}

void Editor::setSelectionMode(SelectionMode mode)
{
    CommandScope scope(*m_impl);
    m_impl->sel.setModes(mode);
}

void Editor::selectAll()
{
    executeCommand(Command::ecSelectAll);
}

void Editor::selectWordAt(Point p)
{
    EditContext c(*m_impl);
    CommandScope scope(c);
    syn::selectWordAt(c, p);
}

void Editor::selectLineAt(Line y)
{
    EditContext c(*m_impl);
    CommandScope scope(c);
    syn::selectLineAt(c, y);
}

void Editor::selectParagraphAt(Line y)
{
    EditContext c(*m_impl);
    CommandScope scope(c);
    syn::selectParagraphAt(c, y);
}

void Editor::dropSelection(Point at, bool copy)
{
    EditContext c(*m_impl);
    CommandScope scope(c);
    syn::dropSelection(c, at, copy);
}

bool Editor::insideSelection(Point p) const
{
    return syn::insideSelection(EditContext(*m_impl), p);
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
    EditContext c(*m_impl);
    CommandScope scope(c);
    if (!executeMove(c, command) && !executeEdit(c, command))
        executeBlock(c, command);
}

void Editor::typeText(std::string_view utf8)
{
    EditContext c(*m_impl);
    typeInto(c, utf8);
}

std::string Editor::copyText(bool *copiedAsColumn) const
{
    const Selection &s = m_impl->sel.get();
    if (copiedAsColumn)
        *copiedAsColumn = !s.empty() && s.mode == SelectionMode::Column;
    return m_impl->selectedText();
}

std::string Editor::cutText(bool *copiedAsColumn)
{
    std::string text = copyText(copiedAsColumn);
    m_impl->cutSelection();
    return text;
}

void Editor::paste(std::string_view text, bool asColumn)
{
    EditContext c(*m_impl);
    pasteInto(c, std::string(text), asColumn);
}

void Editor::setClipboardHandlers(std::function<void(const std::string &, bool)> store,
                                  std::function<std::string(bool *)> load)
{
    m_impl->clipboard.store = std::move(store);
    m_impl->clipboard.load = std::move(load);
}

std::int64_t Editor::searchReplace(std::string_view search, std::string_view replacement,
                                   std::uint32_t options)
{
    EditContext c(*m_impl);
    CommandScope scope(c);
    return syn::searchReplace(c, search, replacement, options);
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
    m_impl->window.lines = std::max<std::int64_t>(linesInWindow, 0);
    m_impl->window.chars = std::max<std::int64_t>(charsInWindow, 0);
}

Line Editor::topLine() const
{
    return m_impl->window.top;
}

std::int64_t Editor::leftChar() const
{
    return m_impl->window.left;
}

void Editor::setTopLine(Line line)
{
    CommandScope scope(*m_impl);
    m_impl->window.top = line;
}

void Editor::setLeftChar(std::int64_t column)
{
    CommandScope scope(*m_impl);
    m_impl->window.left = column;
}

std::int64_t Editor::maxColumn() const
{
    return m_impl->maxColumn();
}

std::int64_t Editor::byteToColumn(Line y, std::int64_t byteIndex) const
{
    const Line line = std::clamp<Line>(y, 0, m_impl->lastLine());
    return m_impl->columnOf(line, byteIndex);
}

std::int64_t Editor::columnToByte(Line y, std::int64_t column) const
{
    const Line line = std::clamp<Line>(y, 0, m_impl->lastLine());
    return m_impl->hitAt(line, column).byte;
}

void Editor::setStatusCallback(std::function<void(std::uint32_t changes)> callback)
{
    m_impl->statusCallback = std::move(callback);
}

void Editor::setFocused(bool focused)
{
    CommandScope scope(*m_impl);
    if (focused != m_impl->focused)
        m_impl->command.note(scFocus);
    m_impl->focused = focused;
}

} // namespace syn
