// HeldBlanks: blanks typed at the end of the caret's line, kept as empty space instead of text.
#pragma once

#include "TextTypes.h"

#include <cstdint>

namespace syn {

// Blanks typed (or written by auto-indent) at the end of the caret's line are never stored;
// they are the empty space up to column() while the caret stays on line(). Auto-indent reads
// them as that line's indentation, and they widen the caret's limit like text would.
// Invariants: line() is -1 while nothing is held. A command that holds blanks renews them;
// at its end (endCommand) blanks not renewed by it go when it edited the text or took the caret
// to another line.
class HeldBlanks
{
public:
    bool any() const { return m_line >= 0; }
    bool on(Line y) const { return m_line >= 0 && m_line == y; }
    Line line() const { return m_line; }
    std::int64_t column() const { return m_column; }

    void hold(Line y, std::int64_t column)
    {
        m_line = y;
        m_column = column;
        m_renewed = true;
    }
    void drop() { m_line = -1; }
    bool renewed() const { return m_renewed; }
    // Ends the command; true when blanks it did not renew were dropped.
    bool endCommand(bool edited, bool caretLeftLine)
    {
        const bool drops = !m_renewed && m_line >= 0 && (edited || caretLeftLine);
        if (drops)
            m_line = -1;
        m_renewed = false;
        return drops;
    }

private:
    Line m_line = -1;
    std::int64_t m_column = 0;
    bool m_renewed = false; // set by the command that holds them now
};

} // namespace syn
