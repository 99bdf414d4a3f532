// The editor's inner state and the helpers shared by its command-family files.
#pragma once

#include "Columns.h"
#include "Editor.h"
#include "Selection.h"

#include <array>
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

    // Longest line in cells, kept up to date for small edits and recomputed lazily otherwise.
    mutable bool longestValid = false;
    mutable std::int64_t longestWidth = 0;
    mutable Line longestLine = 0;

    // Text access. A line's bytes are a view into the document, valid until the next edit.
    Line lastLine() const { return doc.lineCount() - 1; }
    LineBytes line(Line y) const;

    // Columns of line y. Each conversion walks from the nearest known character start (a mark,
    // the line's end when its width is known, or the line's start) and leaves a mark at the
    // character it found. So moves and edits near the caret read only the bytes near it,
    // however long the line.
    std::int64_t width(Line y) const;
    std::int64_t columnOf(Line y, std::int64_t byte) const; // byteToColumn
    ColumnHit hitAt(Line y, std::int64_t column) const;     // hitColumn
    std::int64_t snapAt(Line y, std::int64_t column) const; // snapColumn
    std::int64_t byteAt(Line y, std::int64_t column) const; // insertByte
    struct ColumnMark
    {
        Line line = -1;
        ColumnPoint point;
    };
    mutable std::array<ColumnMark, 4> marks; // the latest ones, reused in turn
    mutable std::size_t nextMark = 0;
    mutable Line widthLine = -1; // the line whose width widthValue holds
    mutable std::int64_t widthValue = 0;
    // Character starts about every CheckpointBytes along widthLine, left by the walk that
    // measured it: after an edit whose place is unknown (undo, redo) a conversion anywhere in
    // the line walks at most that far, once the line's width has been measured again.
    static constexpr std::int64_t CheckpointBytes = 1 << 16;
    mutable std::vector<ColumnPoint> checkpoints;
    ColumnPoint startFor(Line y, const LineBytes &s, std::int64_t target, bool byByte) const;
    void keepMark(Line y, ColumnPoint p) const;
    void forgetMarks();

    // Every edit of the editor goes through these two, which tell the change listener where
    // it happens, so that the mark survives edits behind it.
    void insert(Pos pos, std::string_view text);
    void erase(Pos from, Pos to);
    // insert, taking over the string's storage when it is large (Document::insertOwned).
    void insertOwned(Pos pos, std::string &&text);
    Pos editAt = -1;
    void markBefore(Pos pos);

    // A known width survives an edit inside its line: only the columns up to the first tab
    // behind the edit move, and the tab evens out the rest. Taken before the edit, used after.
    struct WidthCarry
    {
        Line line = -1;
        Pos restStart = 0;                  // where the bytes behind the edit begin, after the edit
        ColumnPoint from;                   // a character start the edit leaves in place
        std::vector<ColumnPoint> oldStarts; // first character starts behind the edit, as
                                            // offsets from the edit's end, before the edit
    };
    WidthCarry carry;
    void prepareCarry(Pos pos, Pos removed, std::string_view inserted);
    bool carryWidth();
    std::int64_t maxColumn() const;     // 0-based: maxLeftChar - 1, held blanks included
    std::int64_t lineMaxColumn() const; // the same for lines other than heldLine
    std::int64_t longestLineWidth() const;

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
    // insertAt, with insertOwned.
    Point insertOwnedAt(Point at, std::string &&text);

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
void pasteInto(Editor::Impl &d, std::string text, bool asColumn);

} // namespace syn
