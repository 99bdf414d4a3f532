// Editor: caret, selection and every editing command on a Document. No Qt.
#pragma once

#include "Commands.h"
#include "Document.h"
#include "KeyTable.h"
#include "LineColumns.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace syn {

// What changed since the last notification (bit set), for the status display.
enum StatusChange : std::uint32_t
{
    scCaretX = 1u << 0,
    scCaretY = 1u << 1,
    scLeftChar = 1u << 2,
    scTopLine = 1u << 3,
    scLinesInWindow = 1u << 4,
    scCharsInWindow = 1u << 5,
    scInsertMode = 1u << 6,
    scModified = 1u << 7,
    scSelection = 1u << 8,
    scReadOnly = 1u << 9,
    scFocus = 1u << 10,
    scOptions = 1u << 11,
    scText = 1u << 12, // the text changed (from the document's change notice)
};

enum SearchOption : std::uint32_t
{
    ssoReplaceAll = 1u << 0
};

// Owns the Document. The view tells it the window size in lines and columns and reads back
// topLine/leftChar after each command; every change of the items in StatusChange is reported
// through the status callback once per command.
class Editor
{
public:
    Editor();
    ~Editor();

    Document &document();
    const Document &document() const;
    // The byte <-> column engine of the document's lines, for the view's paint and drop paths.
    const LineColumns &columns() const;

    // Replaces the whole text (as opening a file does): caret and view back to the start,
    // nothing marked as changed, undo cleared. `emptyLine`: see Document::setText.
    void setText(std::string text, bool emptyLine = false, LineStarts starts = {});

    // Every line, column and point below is 0-based (see Point).

    // The caret. setCaret applies the corrections (line clamped to the text's lines, column
    // at least 0 and at most maxColumn, a column inside a tab stays, the second cell of a wide
    // character moves to its first) and ends the selection.
    Point caret() const;
    void setCaret(Point p);
    // For idle time after the caret moved: readies the text for typing at the caret, so that
    // the first key after a jump far across a huge text moves no bytes. Changes nothing seen.
    void prepareForTyping();

    // Selection; blockBegin <= blockEnd.
    Point blockBegin() const;
    Point blockEnd() const;
    bool selAvail() const;
    std::string selText() const;
    void setSelText(std::string_view text);   // replaces the selection (or inserts at the caret)
    void setBlock(Point anchor, Point caret); // caret ends at `caret`
    SelectionMode selectionMode() const;
    void setSelectionMode(SelectionMode mode);
    void selectAll();
    void selectWordAt(Point p); // the double-click word rule
    void selectLineAt(Line y);
    // The lines around line y up to the blank lines (only blanks, or none) above and below.
    void selectParagraphAt(Line y);
    // Moves (or copies) the selected text to `at`, as one undo step; the dropped text ends up
    // selected. A drop inside the selection, or a move onto its own edge, does nothing; a copy
    // onto an edge doubles the text. A column block lands as a block.
    void dropSelection(Point at, bool copy);
    // Whether the cell at `p` lies in the selected block (where a press starts a drag).
    bool insideSelection(Point p) const;

    // Keyboard: looks the key up in the key table; false when no row matches.
    bool handleKey(Key key, Mods mods);
    void executeCommand(Command command);
    void typeText(std::string_view utf8); // printable characters typed by the user

    // Clipboard as text; the view moves it to and from the system clipboard.
    // copiedAsColumn tells whether the copied text came from a column selection.
    std::string copyText(bool *copiedAsColumn = nullptr) const;
    std::string cutText(bool *copiedAsColumn = nullptr);
    void paste(std::string_view text, bool asColumn);
    // Where ecCut and ecCopy put text and ecPaste takes it from; until set, a store inside the
    // editor serves.
    void setClipboardHandlers(std::function<void(const std::string &text, bool asColumn)> store,
                              std::function<std::string(bool *asColumn)> load);

    // Search from the caret (a match starting at the caret is found). Options: 0 or
    // ssoReplaceAll. Returns the number of matches found (find) or replaced (replace all).
    std::int64_t searchReplace(std::string_view search, std::string_view replacement,
                               std::uint32_t options);

    bool insertMode() const;
    void markTextAsSaved();

    // View geometry, set by the widget.
    void setWindowSize(std::int64_t linesInWindow, std::int64_t charsInWindow);
    Line topLine() const;
    std::int64_t leftChar() const;
    void setTopLine(Line line);
    void setLeftChar(std::int64_t column);
    // The last column the caret may take: max(1023, the longest line's width).
    std::int64_t maxColumn() const;

    // Conversions between byte index within a line and screen column.
    std::int64_t byteToColumn(Line y, std::int64_t byteIndex) const;
    std::int64_t columnToByte(Line y, std::int64_t column) const;

    // The view tells when the widget gains or loses the keyboard focus (reported as scFocus).
    void setFocused(bool focused);

    // Called once per command with the StatusChange bits that changed.
    void setStatusCallback(std::function<void(std::uint32_t changes)> callback);

    // The inner state, shared by the editor's own source files (EditorImpl.h).
    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace syn
