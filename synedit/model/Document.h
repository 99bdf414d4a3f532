// The text of one editor: bytes in lines, per-line change marks and bookmarks, undo and redo.
#pragma once

#include "LineStarts.h"
#include "TextTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace syn {

enum class SelectionMode : std::uint8_t
{
    Normal,
    Column,
    Line
};

// Caret and selection as the editor sees them; the document only stores and returns them with
// each undo step, so that undo and redo put the caret back where it was.
struct CaretState
{
    Line line = 0;
    std::int64_t column = 0; // screen column, 0-based; may lie past the end of the line
    Line anchorLine = 0;
    std::int64_t anchorColumn = 0;
    SelectionMode mode = SelectionMode::Normal;
    bool operator==(const CaretState &) const = default;
};

class DocumentImpl;
class SpliceStorage;

// Invariants: the text is the lines joined by '\n'; there is always at least one line (an empty
// text is one empty line); every byte is kept exactly, valid UTF-8 or not.
// Costs: line lookup O(log lines); insert/erase O(length + distance the gap moves); no call
// copies the whole text unless its name says so.
class Document
{
public:
    Document();
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    // Replaces the whole text ('\n' between lines, no line end after the last line), taking
    // over the string's storage. Clears undo, bookmarks and change marks. An empty text holds
    // no line at all (an empty file) unless `emptyLine` is set: then it is one empty line (a
    // file of one line end). That choice lasts until the next setText, whatever the edits.
    // `starts` is the text's line index when the caller has it already (see LineStarts).
    void setText(std::string text, bool emptyLine = false, LineStarts starts = {});
    std::string text() const; // copies the whole text
    SplitView view() const;   // no copy; valid until the next edit or prepareEditAt
    Pos length() const;

    Line lineCount() const;
    // The lines a file of this text holds: lineCount(), but 0 for an empty text that is no line.
    Line fileLineCount() const;
    Pos lineStart(Line line) const;  // line == lineCount() gives length() + 1
    Pos lineLength(Line line) const; // bytes, without the line end
    std::string lineText(Line line) const;
    // The bytes of `line` without its line end, no copy; valid until the next edit. Empty for a
    // line outside the text.
    LineBytes lineBytes(Line line) const;
    Line lineOfPos(Pos pos) const;
    char charAt(Pos pos) const; // 0 outside the text
    // The first line at or after `from` with more than `bytes` bytes, or lineCount(). For
    // finding the few long lines of a big text: about a nanosecond per line passed over.
    Line firstLineLongerThan(Line from, Pos bytes) const;

    // Edits. Each marks the lines it touches as Modified and records an undo action.
    // Positions outside the text are clamped.
    void insert(Pos pos, std::string_view bytes);
    // The same, taking over the string's storage when the insert is at least as large as the
    // text it goes into (a big paste): then its undo and redo copy nothing either.
    void insertOwned(Pos pos, std::string &&bytes);
    void erase(Pos pos, Pos length);
    // Readies the text for an edit at `pos` (clamped): a far one then moves no bytes. Changes
    // neither the text nor undo and tells no listener. editPoint() is where an edit is cheap.
    void prepareEditAt(Pos pos);
    Pos editPoint() const;
    // Replaces [from, to) by `bytes` as one undo step of one remove and one insert, whatever
    // the size (a replace-all passes the whole new text here); undo and redo cost O(size).
    // Never joins a typing run. Call it inside a group to give the step its caret states.
    void replaceRange(Pos from, Pos to, std::string_view bytes);
    // Replaces each of `ranges` (sorted, not overlapping, inside the text) by `bytes` as one undo
    // step, building the new text in one pass beside the old one, so that undo and redo copy
    // nothing (a replace-all of many matches). When neither the ranges nor `bytes` hold a line
    // end, the lines stay as they are: only lines with a range are marked Modified, and
    // bookmarks stay put, and undo and redo restore the marks of just those lines. Otherwise it
    // acts as replaceRange from the first range's start to the last one's end. The new text
    // goes into `prepared` when that fits.
    void replaceRanges(std::span<const TextRange> ranges, std::string_view bytes,
                       SpliceStorage *prepared = nullptr);

    // Undo steps. Edits between beginUndoGroup and endUndoGroup (nesting allowed) form one step.
    // Outside a group, consecutive single inserts that continue each other and single-character
    // deletes at or just before the previous one join into one step (group undo).
    // `before` is recorded with the first edit of a step; `after` is updated at endUndoGroup.
    void beginUndoGroup(const CaretState &before);
    void endUndoGroup(const CaretState &after);
    void breakUndoCoalescing(); // the next edit starts a new step
    // Records a step that changes no text (inside a group: joins the group's step), so that a
    // command that only moves the caret is undone and redone like an edit.
    void addCaretStep();
    bool canUndo() const;
    bool canRedo() const;
    std::optional<CaretState> undo(); // returns the caret before the step
    std::optional<CaretState> redo(); // returns the caret after the step
    void setMaxUndo(int steps);       // default 1024

    ChangeMark changeMark(Line line) const;
    // Whether some line is Modified: an edit since the last save that undo has not taken back.
    // O(1).
    bool hasModifiedLines() const;
    void markTextAsSaved(); // every Modified line becomes Saved

    static constexpr int BookmarkCount = 10;
    // A bookmark moves with the lines above it and vanishes when its line is deleted (its bytes
    // and its line end erased). A line whose rest is joined to the line above moves up with its
    // bookmark; text with line ends inserted at a line's start pushes the line and its bookmark
    // down. The column is kept as set. Out-of-range indices are ignored; lines are clamped.
    std::optional<Bookmark> bookmark(int index) const;
    void setBookmark(int index, Line line, std::int64_t column);
    void clearBookmark(int index);

    // Called after every change to the text with the first changed line, the number of lines
    // removed and the number inserted there: lines [first, first + removed) of the old text
    // became [first, first + inserted) (a line edited in place counts as removed and inserted).
    using Listener = void (*)(void *context, Line firstLine, Line removed, Line inserted);
    void addListener(Listener listener, void *context);
    void removeListener(Listener listener, void *context);
    // While the listeners are told of a change: its bytes (a replace of many ranges gives the
    // span from the first one's start to the last one's end; setText the whole text), and for
    // a swap of the whole text (a replace-all, a replace of most of the text, a big paste, and
    // their undo and redo) the names of the texts it leaves and brings.
    TextChange lastChange() const;

    // Told every change of the bytes, undo and redo included, as it happens (for a journal of
    // the edits; replaying the calls on the text before them gives the text after them).
    // setText is no edit and is not told.
    class EditObserver
    {
    public:
        virtual ~EditObserver() = default;
        // The `removed` bytes at `pos` became `inserted`.
        virtual void replaced(Pos pos, Pos removed, std::string_view inserted) = 0;
        // The same for a large edit, passed uncopied as its bytes lie in the text buffers: the
        // `removed` text at `pos` became `inserted` (each in two pieces, one after the other).
        // Of any size (the undo of a replace-all over a gigabyte). By default passed on to
        // replacedInPlace().
        virtual void replacedInPieces(Pos pos, SplitView removed, SplitView inserted);
        // Each of `ranges` (positions before the edit) became `bytes`.
        virtual void replacedEach(std::span<const TextRange> ranges, std::string_view bytes) = 0;
        // The `removed` bytes at `pos` became `inserted`, a large insert (largeInsert bytes or
        // more: a big paste, or any of the above) passed as it lies in the text buffers.
        // By default joined and passed to replaced().
        virtual void replacedInPlace(Pos pos, Pos removed, SplitView inserted);
        // Told before the text buffers change or go (an edit, undo, redo, setText, readying an
        // edit, the document's end, another observer): the pieces passed to replacedInPieces()
        // and replacedInPlace() lie there until then, so an observer that reads them later (on
        // another thread) must be done with them when this returns.
        virtual void beforeChange() {}
        static constexpr Pos largeInsert = Pos(1) << 20;
    };
    void setEditObserver(EditObserver *observer); // one at a time; null for none

    bool check() const; // walks all invariants; for tests

private:
    std::unique_ptr<DocumentImpl> m_impl;
};

} // namespace syn
