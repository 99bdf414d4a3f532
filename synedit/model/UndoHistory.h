// UndoHistory: a flat log of text actions grouped into undo steps, with the text in one scrap.
#pragma once

#include "Document.h"
#include "TextBuffer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace syn {

enum class UndoActionType : std::uint8_t
{
    Insert,
    Remove,
    Swap
};

// One edit: `length` bytes inserted or removed at `pos`. Its bytes are at textOffset in the
// text scrap, and the change marks of the lines it touched (as they were before it) at
// marksOffset in the marks scrap. Offsets count from the start of the history, including the
// part already dropped by the step cap.
// A swap (an edit that replaces most of the text) replaced the `length` bytes at `pos` by
// `swapLength` bytes by building a new buffer beside the old one; it has no bytes in the text
// scrap but holds the other buffer, line index included, in `swapped`: the old text while done,
// the new one while undone. Undo and redo exchange the two and copy no text.
struct UndoAction
{
    UndoActionType type = UndoActionType::Insert;
    bool mayCoalesce = false;
    Pos pos = 0;
    Pos length = 0;
    Pos textOffset = 0;
    Pos marksOffset = 0;
    Line marksCount = 0;
    Pos swapLength = 0;
    std::unique_ptr<TextBuffer> swapped;
    // The name of the whole text before a swap (see TextChange); swapText + 1 names the text
    // after it.
    std::uint64_t swapText = 0;
    // A swap that kept every line in place (no line end removed or added): the lines it
    // changed, ascending, counted from its first line; undo and redo restore and record the
    // marks of just these. Empty for a swap that replaced its lines.
    std::vector<Line> changedLines;
};

// A run of actions undone and redone together. `applied` is the save generation at the time the
// step was last done or redone, so undo knows whether the text was saved in between.
struct UndoStep
{
    std::size_t firstAction; // absolute index; the step ends where the next one begins
    CaretState before;
    CaretState after;
    std::uint64_t applied = 0;
    bool coalescable = false; // one typed insert or one single-character delete (or a run)
};

// Steps [0, current) can be undone, [current, steps) redone. A new action clears the redo part.
// Groups nest through a depth counter; all actions of the outermost group form one step.
// Outside a group each action ends its step at once. A finished step holding a single
// coalescable action joins the step before it when that one is coalescable too, of the same
// type, and the edits continue each other: an insert that starts where the previous one ended,
// or a delete at the previous delete's position (Del) or ending there (Backspace). Undo, redo
// and breakCoalescing stop a step from joining the one before. At most maxUndo steps are kept;
// the oldest whole steps are dropped first.
// Costs: recording O(length + lines touched); dropping old steps amortised O(1) per action.
class UndoHistory
{
public:
    explicit UndoHistory(int maxUndo = 1024);

    void clear();
    void setMaxUndo(int steps);

    // `caret` may be null (then the step keeps what it has, or a default CaretState).
    void beginGroup(const CaretState *before);
    void endGroup(const CaretState *after);
    void breakCoalescing() { m_canCoalesce = false; }

    // Records an action; the caller fills textOf() and marksOf() and then, after applying the
    // edit, calls endAction(). `saveGeneration` becomes the step's `applied` value.
    // A swap gets no room in the text scrap (see UndoAction).
    UndoAction &beginAction(UndoActionType type, Pos pos, Pos length, Line marksCount,
                            bool mayCoalesce, std::uint64_t saveGeneration);
    void endAction();

    char *textOf(const UndoAction &action);
    std::uint8_t *marksOf(const UndoAction &action);

    bool canUndo() const { return m_current > 0; }
    bool canRedo() const { return m_current < m_steps.size(); }

    // The step undo() or redo() would apply, and its actions [first, last) (absolute indices).
    UndoStep &undoStep() { return m_steps[m_current - 1]; }
    UndoStep &redoStep() { return m_steps[m_current]; }
    std::size_t firstActionOf(std::size_t stepIndex) const;
    std::size_t endActionOf(std::size_t stepIndex) const;
    std::size_t current() const { return m_current; }
    UndoAction &action(std::size_t absoluteIndex)
    {
        return m_actions[absoluteIndex - m_actionBase];
    }

    // Moves the boundary after the caller applied undoStep() or redoStep().
    void undone();
    void redone();

    bool check() const;

private:
    void closeStep();
    void truncateRedo();
    void dropFrom(std::size_t stepIndex); // drops steps [stepIndex, end)
    void dropOldest();
    void trimToMax();

    std::deque<UndoStep> m_steps;
    std::deque<UndoAction> m_actions;
    std::size_t m_actionBase = 0; // actions dropped from the front
    std::string m_text;
    Pos m_textBase = 0; // scrap offset of m_text[0]
    std::vector<std::uint8_t> m_marks;
    Pos m_marksBase = 0;
    std::size_t m_current = 0;
    int m_maxUndo;
    int m_depth = 0;
    bool m_stepOpen = false; // the open group already has its step
    bool m_canCoalesce = false;
    CaretState m_groupBefore;
};

} // namespace syn
