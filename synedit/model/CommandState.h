// CommandState: bookkeeping of the editor command that runs now, for its one status report.
#pragma once

#include "Selection.h"

#include <cstdint>

namespace syn {

// What the status display shows of the editor; compared before and after a command.
struct EditorStatus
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

// Commands nest (a drop runs a delete and a paste); only the outermost one reports.
// Invariants: depth() >= 0; while it is above 0, before() is the status at the start of the
// outermost command, edited() tells whether the text changed since, and the extra changes are
// those noted since.
class CommandState
{
public:
    // True for the outermost command, which takes `now` as its status before.
    bool enter(const EditorStatus &now)
    {
        if (m_depth++ > 0)
            return false;
        m_before = now;
        m_edited = false;
        m_extra = 0;
        return true;
    }
    bool leave() { return --m_depth == 0; } // true when the outermost command ends
    int depth() const { return m_depth; }

    const EditorStatus &before() const { return m_before; }
    bool edited() const { return m_edited; }
    void noteEdit() { m_edited = true; }
    // The text was replaced as a whole: the report says so through `changes` alone.
    void forgetEdit() { m_edited = false; }
    void note(std::uint32_t changes) { m_extra |= changes; }

    // The StatusChange bits between before() and `now`, with the noted ones.
    std::uint32_t changes(const EditorStatus &now) const;

private:
    int m_depth = 0;
    EditorStatus m_before;
    bool m_edited = false;
    std::uint32_t m_extra = 0;
};

} // namespace syn
