// The editor's inner state, reached by Editor.cpp and EditContext.cpp only.
#pragma once

#include "Columns.h"
#include "CommandState.h"
#include "EditContext.h"
#include "Editor.h"
#include "HeldBlanks.h"
#include "LineColumns.h"
#include "Selection.h"
#include "TypedBlanks.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace syn {

// The editor's state in named parts: the document, caret and selection (CaretSelection), the
// held blanks (HeldBlanks), the command now running (CommandState), the window onto the text,
// the clipboard link, and the column caches below. Only Editor.cpp and EditContext.cpp reach
// in here; the command files get an EditContext.
// Invariants: the caret and anchor stand on existing lines, at columns 0..maxColumn(), never on
// the second cell of a wide character. Blanks the user types at the end of a line are never in
// the Document (they exist only as held virtual space right of the line's end), nor are blanks
// typed before text that an edit then leaves at the end of the line (TypedBlanks); every other
// blank is text and stays, at the end of a line too.
// Every public entry point runs inside a CommandScope, which reports the status changes once.
struct Editor::Impl
{
    Impl();
    ~Impl();

    Document doc;
    CaretSelection sel;
    HeldBlanks held;
    TypedBlanks typed;
    bool editing = false; // inside insert, erase or replaceRanges: typed follows the edit itself
    int editScopes = 0;   // EditScopes open now; they nest (a drop deletes, then pastes)
    CommandState command;
    bool insertMode = true;
    bool modified = false; // since the last setText or markTextAsSaved
    bool focused = false;
    std::function<void(std::uint32_t)> statusCallback;

    // The window onto the text, in 0-based lines and columns.
    struct Window
    {
        Line top = 0;
        std::int64_t left = 0;
        std::int64_t lines = 0;
        std::int64_t chars = 0;
    };
    Window window;

    // Where ecCut and ecCopy put text and ecPaste takes it from: the handlers when set, else
    // the store here.
    struct Clipboard
    {
        std::function<void(const std::string &, bool)> store;
        std::function<std::string(bool *)> load;
        std::string text;
        bool column = false;
    };
    Clipboard clipboard;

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

    // Every edit of the editor goes through these three.
    void insert(Pos pos, std::string_view text);
    void erase(Pos from, Pos to);
    void replaceRanges(std::span<const TextRange> ranges, std::string_view bytes,
                       SpliceStorage *prepared = nullptr);
    // insert, taking over the string's storage when it is large (Document::insertOwned).
    void insertOwned(Pos pos, std::string &&text);
    // Notes the blanks among bytes [from, to) of line y as typed.
    void noteTyped(Line y, std::int64_t from, std::int64_t to);
    // Blanks typed into the line that an edit left at its end leave the text; while the caret
    // stays on the line they are held there instead.
    void releaseTypedTrailingBlanks();

    std::int64_t maxColumn() const;     // the caret's last column, held blanks included
    std::int64_t lineMaxColumn() const; // the same for lines other than heldLine

    // Conversions between points and byte positions. A point in virtual space maps to the
    // line's end.
    Point corrected(Point p) const;
    Pos posOf(Point p) const;
    Point pointOf(Pos pos) const;

    CaretState caretState() const;
    void restoreCaretState(const CaretState &state);

    // Caret and selection, corrected.
    void moveCaret(Point target, Extend extend);
    void setSelection(Point anchor, Point caret, SelectionMode mode);
    std::string selectedText() const;
    // The selection as a block: for columns its corners, for lines whole lines; the caret
    // twice when nothing is selected.
    struct Block
    {
        Point begin;
        Point end;
    };
    Block block() const;

    // Edits; callers run them inside an EditScope.
    Point insertAt(Point at, std::string_view text); // fills a gap with spaces first
    void eraseLines(Line first, Line last);          // whole lines with one line end
    void deleteSelection();                          // the caret ends where the selection began
    void cutSelection();                             // as an undo step of its own
    void replaceSelection(std::string_view text);    // the same, then text at the caret
    // insertAt, with insertOwned.
    Point insertOwnedAt(Point at, std::string &&text);

    // Scrolling.
    void scrollToCaret(bool forEdit);
    void clampTopLine();

    EditorStatus status() const;
    void finishCommand();

    static void onDocumentChange(void *context, Line first, Line removed, Line inserted);
};

} // namespace syn
