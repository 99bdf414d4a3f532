// CommandState: the status bits a command changed.
#include "CommandState.h"

#include "Editor.h"

namespace syn {

// Starts from the noted extra bits and adds one bit for each group of fields that differs between
// `now` and the status stored by enter, so a value changed and restored adds nothing.
std::uint32_t CommandState::changes(const EditorStatus &now) const
{
    const EditorStatus &b = m_before;
    std::uint32_t changes = m_extra;
    if (now.caret.column != b.caret.column)
        changes |= scCaretX;
    if (now.caret.line != b.caret.line)
        changes |= scCaretY;
    if (now.left != b.left)
        changes |= scLeftChar;
    if (now.top != b.top)
        changes |= scTopLine;
    if (now.linesInWindow != b.linesInWindow)
        changes |= scLinesInWindow;
    if (now.charsInWindow != b.charsInWindow)
        changes |= scCharsInWindow;
    if (now.insertMode != b.insertMode)
        changes |= scInsertMode;
    if (now.modified != b.modified)
        changes |= scModified;
    // No texts are compared: an edit that puts the same text back still counts.
    if (m_edited)
        changes |= scText;
    if (now.selAvail != b.selAvail || now.selFirst != b.selFirst || now.selLast != b.selLast ||
        now.mode != b.mode)
        changes |= scSelection;
    return changes;
}

} // namespace syn
