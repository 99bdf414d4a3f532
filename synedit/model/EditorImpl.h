// The editor's inner state and the helpers shared by its command-family files.
#pragma once

#include "Columns.h"
#include "Editor.h"
#include "LineColumns.h"
#include "Selection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace syn {

// Invariants: the caret and anchor stand on existing lines, at columns 0..maxColumn(), never on
// the second cell of a wide character. Blanks the user types at the end of a line are never in
// the Document (they exist only as held virtual space right of the line's end); every other
// blank is text and stays, at the end of a line too.
// Every public entry point runs inside a CommandScope, which reports the status changes once.
struct Editor::Impl
{
    Impl();
    ~Impl();

    Document doc;
    Selection sel;
    SelectionMode defaultMode = SelectionMode::Normal; // chosen by ecNormalSelect & co.
    bool insertMode = true;
    bool modified = false;
    bool focused = false;
    Line top = 0;
    std::int64_t left = 0;
    std::int64_t linesInWindow = 0;
    std::int64_t charsInWindow = 0;
    std::function<void(std::uint32_t)> statusCallback;
    std::function<void(const std::string &, bool)> storeClipboard;
    std::function<std::string(bool *)> loadClipboard;
    std::string clipboard; // used while no clipboard handlers are set
    bool clipboardColumn = false;

    // Blanks typed (or written by auto-indent) at the end of the caret's line are never stored;
    // they are the empty space up to heldColumn while the caret stays on heldLine. Auto-indent
    // reads them as that line's indentation, and they widen the caret's limit like text would.
    Line heldLine = -1;
    std::int64_t heldColumn = 0;
    bool keepHeld = false; // set by the command that records them
    void holdBlanks(Line y, std::int64_t column)
    {
        heldLine = y;
        heldColumn = column;
        keepHeld = true;
    }

    // Bookkeeping of the command that runs now.
    struct Status
    {
        Point caret;
        std::int64_t left = 0;
        Line top = 0;
        std::int64_t linesInWindow = 0;
        std::int64_t charsInWindow = 0;
        bool insertMode = true;
        bool modified = false;
        bool selAvail = false;
        Point selFirst, selLast;
        SelectionMode mode = SelectionMode::Normal;
    };
    int depth = 0;
    Status before;
    bool edited = false; // the text changed during this command
    std::uint32_t extraChanges = 0;

    // Every byte <-> column question about the lines, and the longest line's width.
    LineColumns columns;

    // Text access. A line's bytes are a view into the document, valid until the next edit.
    Line lastLine() const { return doc.lineCount() - 1; }
    LineBytes line(Line y) const { return doc.lineBytes(y); }

    // Columns of line y, as LineColumns finds them.
    std::int64_t width(Line y) const { return columns.width(y); }
    std::int64_t columnOf(Line y, std::int64_t byte) const { return columns.columnOf(y, byte); }
    ColumnHit hitAt(Line y, std::int64_t column) const { return columns.hit(y, column); }
    std::int64_t snapAt(Line y, std::int64_t column) const; // snapColumn
    std::int64_t byteAt(Line y, std::int64_t column) const; // insertByte

    // Every edit of the editor goes through these two.
    void insert(Pos pos, std::string_view text);
    void erase(Pos from, Pos to);

    std::int64_t maxColumn() const;     // 0-based: maxLeftChar - 1, held blanks included
    std::int64_t lineMaxColumn() const; // the same for lines other than heldLine

    // Conversions between points and byte positions. A point in virtual space maps to the
    // line's end.
    Point corrected(Point p) const;
    Pos posOf(Point p) const;
    Point pointOf(Pos pos) const;

    CaretState caretState() const;
    void restoreCaretState(const CaretState &state);

    // Caret and selection.
    enum class Extend
    {
        None,
        Selection,
        Column
    };
    void moveCaret(Point target, Extend extend);
    void setSelection(Point anchor, Point caret, SelectionMode mode);
    std::string selectedText() const;

    // Edits; callers run them inside an EditScope.
    Point insertAt(Point at, std::string_view text); // fills a gap with spaces first
    void deleteSelection();                          // the caret ends where the selection began

    // Scrolling.
    void scrollToCaret(bool forEdit);
    void clampTopLine();

    Status status() const;
    void finishCommand();

    static void onDocumentChange(void *context, Line first, Line removed, Line inserted);
};

// Opens the outermost command: remembers the status and reports what changed at its end.
class CommandScope
{
public:
    explicit CommandScope(Editor::Impl &d) : m_d(d)
    {
        if (m_d.depth++ == 0) {
            m_d.before = m_d.status();
            m_d.edited = false;
            m_d.extraChanges = 0;
        }
    }
    ~CommandScope()
    {
        if (--m_d.depth == 0)
            m_d.finishCommand();
    }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    Editor::Impl &m_d;
};

// One undo step around an editing command, with the caret before and after.
class EditScope
{
public:
    explicit EditScope(Editor::Impl &d);
    ~EditScope();
    EditScope(const EditScope &) = delete;
    EditScope &operator=(const EditScope &) = delete;

private:
    Editor::Impl &m_d;
    CommandScope m_command;
};

// Command families, each in its own file; false when the command is not theirs.
bool executeMove(Editor::Impl &d, Command command);
bool executeEdit(Editor::Impl &d, Command command);
bool executeBlock(Editor::Impl &d, Command command);

// Editing operations also used by Editor's public methods.
void typeInto(Editor::Impl &d, std::string_view text);
void pasteInto(Editor::Impl &d, std::string_view text, bool asColumn);

} // namespace syn
