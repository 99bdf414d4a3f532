// The editor's inner state, reached by Editor.cpp and EditContext.cpp only.
#pragma once

#include "Columns.h"
#include "CommandState.h"
#include "EditContext.h"
#include "Editor.h"
#include "HeldBlanks.h"
#include "Selection.h"

#include <array>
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
// the Document (they exist only as held virtual space right of the line's end); every other
// blank is text and stays, at the end of a line too.
// Every public entry point runs inside a CommandScope, which reports the status changes once.
struct Editor::Impl
{
    Impl();
    ~Impl();

    Document doc;
    CaretSelection sel;
    HeldBlanks held;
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

    // Every edit of the editor goes through these three, which tell the change listener where
    // it happens, so that the mark survives edits behind it.
    void insert(Pos pos, std::string_view text);
    void erase(Pos from, Pos to);
    void replaceRanges(std::span<const TextRange> ranges, std::string_view bytes);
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

    // Scrolling.
    void scrollToCaret(bool forEdit);
    void clampTopLine();

    EditorStatus status() const;
    void finishCommand();

    static void onDocumentChange(void *context, Line first, Line removed, Line inserted);
};

} // namespace syn
