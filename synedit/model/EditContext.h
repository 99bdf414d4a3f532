// EditContext: what the editor's command files may do to the editor, and nothing more.
#pragma once

#include "Columns.h"
#include "Editor.h"
#include "HeldBlanks.h"
#include "Selection.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace syn {

// The narrow view of the editor that the command families (EditOps, MoveOps, BlockOps,
// EditorSearch) work through. The document is only readable here: every change of the text
// goes through insert, erase or replaceRanges below, which tell the column caches where the
// edit happens, so that the compiler keeps that rule. Caret and selection change through
// their own functions, which keep them on existing lines. Cheap to make; valid while the
// editor lives.
class EditContext
{
public:
    explicit EditContext(Editor::Impl &d) : m_d(d) {}

    // ---- Reading the text ----
    const Document &doc() const;
    Line lastLine() const;
    LineBytes line(Line y) const; // a view, valid until the next edit

    // ---- Columns of line y (0-based) ----
    std::int64_t width(Line y) const;
    std::int64_t columnOf(Line y, std::int64_t byte) const;
    ColumnHit hitAt(Line y, std::int64_t column) const;
    std::int64_t byteAt(Line y, std::int64_t column) const;
    std::int64_t maxColumn() const;     // held blanks included
    std::int64_t lineMaxColumn() const; // for lines other than the held one
    Point corrected(Point p) const;     // clamped, snapped to a character's first cell
    Pos posOf(Point p) const;           // virtual space maps to the line's end
    Point pointOf(Pos pos) const;

    // ---- Caret and selection ----
    const Selection &sel() const;
    SelectionMode defaultMode() const;
    void collapseTo(Point p);                    // an empty selection at p, as it is
    void moveCaret(Point target, Extend extend); // corrects the target
    void setSelection(Point anchor, Point caret, SelectionMode mode); // corrects both ends
    void setModes(SelectionMode mode); // the selection's and the default
    std::string selectedText() const;
    // The selection as a block [begin, end): for columns its corners, for lines whole lines
    // (end at the start of the line after them, or at the end of the text).
    Point blockBegin() const;
    Point blockEnd() const;

    // ---- Held blanks ----
    const HeldBlanks &held() const;
    void holdBlanks(Line y, std::int64_t column);
    void dropHeld();
    // The blanks among bytes [from, to) of line y were typed: an edit that leaves them at the
    // end of the line takes them out of the text.
    void noteTyped(Line y, std::int64_t from, std::int64_t to);

    // ---- Edits: the one path for every change of the text ----
    void insert(Pos pos, std::string_view text);
    void erase(Pos from, Pos to);
    // Each of `ranges` (sorted, not overlapping) becomes `bytes`, in one pass and one undo
    // action (see Document::replaceRanges).
    void replaceRanges(std::span<const TextRange> ranges, std::string_view bytes,
                       SpliceStorage *prepared = nullptr);
    Point insertAt(Point at, std::string_view text); // fills a gap with spaces first
    // insertAt, taking over the string's storage when it is large (Document::insertOwned).
    Point insertOwnedAt(Point at, std::string &&text);
    void eraseLines(Line first, Line last);       // whole lines, with one line end
    void deleteSelection();                       // the caret ends where the selection began
    void cutSelection();                          // the selection goes, as an undo step of its own
    void replaceSelection(std::string_view text); // the selection (or nothing) becomes text

    // ---- Undo ----
    void breakUndoCoalescing();
    void addCaretStep();
    std::optional<CaretState> undo();
    std::optional<CaretState> redo();
    void restoreCaretState(const CaretState &state);
    bool edited() const; // the text changed during this command

    // ---- Bookmarks (not text: they change no undo step) ----
    void setBookmark(int index, Line line, std::int64_t column);
    void clearBookmark(int index);

    // ---- The window onto the text ----
    Line top() const;
    void setTop(Line line); // clamped to the lines that can be on top
    std::int64_t linesInWindow() const;

    // ---- Modes and clipboard ----
    bool insertMode() const;
    void toggleInsertMode();
    void storeClipboard(const std::string &text, bool asColumn);
    std::string loadClipboard(bool *asColumn);

private:
    friend class CommandScope;
    friend class EditScope;
    Editor::Impl &m_d;
};

// Opens the outermost command: remembers the status and reports what changed at its end.
class CommandScope
{
public:
    explicit CommandScope(Editor::Impl &d);
    explicit CommandScope(EditContext &c) : CommandScope(c.m_d) {}
    ~CommandScope();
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
    explicit EditScope(EditContext &c) : EditScope(c.m_d) {}
    ~EditScope();
    EditScope(const EditScope &) = delete;
    EditScope &operator=(const EditScope &) = delete;

private:
    Editor::Impl &m_d;
    CommandScope m_command;
};

// Command families, each in its own file; false when the command is not theirs.
bool executeMove(EditContext &c, Command command);
bool executeEdit(EditContext &c, Command command);
bool executeBlock(EditContext &c, Command command);

// Editing operations also used by Editor's public methods.
void typeInto(EditContext &c, std::string_view text);
void pasteInto(EditContext &c, std::string text, bool asColumn);
std::int64_t searchReplace(EditContext &c, std::string_view search, std::string_view replacement,
                           std::uint32_t options);
void selectWordAt(EditContext &c, Point p);
void selectLineAt(EditContext &c, Line y);
void selectParagraphAt(EditContext &c, Line y);
void dropSelection(EditContext &c, Point at, bool copy);
bool insideSelection(const EditContext &c, Point p);

} // namespace syn
