// Caret and selection geometry in 0-based lines and screen columns.
#pragma once

#include "Document.h"

#include <algorithm>
#include <cstdint>

namespace syn {

// The selection between anchor and caret. Normal mode covers the characters between the two
// points; Column mode the rectangle of columns [left, right) on the lines between them; Line
// mode the whole lines between them. Empty when anchor and caret are equal.
struct Selection
{
    Point anchor;
    Point caret;
    SelectionMode mode = SelectionMode::Normal;

    bool empty() const { return anchor == caret; }
    Point first() const { return anchor < caret ? anchor : caret; }
    Point last() const { return anchor < caret ? caret : anchor; }
    Line firstLine() const { return anchor.line < caret.line ? anchor.line : caret.line; }
    Line lastLine() const { return anchor.line < caret.line ? caret.line : anchor.line; }
    std::int64_t leftColumn() const
    {
        return anchor.column < caret.column ? anchor.column : caret.column;
    }
    std::int64_t rightColumn() const
    {
        return anchor.column < caret.column ? caret.column : anchor.column;
    }
};

// How a caret move treats the selection: it ends it, extends it in the chosen mode, or
// extends it as columns.
enum class Extend
{
    None,
    Selection,
    Column
};

// The caret and its selection, and the mode new selections take (chosen by ecNormalSelect and
// the like). Invariant, kept by the editor, which alone writes here and knows the columns: both
// ends stand on existing lines, at columns 0..maxColumn, never on the second cell of a wide
// character. This class only keeps the pieces together; it corrects nothing.
class CaretSelection
{
public:
    const Selection &get() const { return m_sel; }
    Point caret() const { return m_sel.caret; }
    SelectionMode defaultMode() const { return m_defaultMode; }

    // An empty selection at `p`, in the default mode.
    void collapseTo(Point p) { m_sel = {p, p, m_defaultMode}; }
    void set(Point anchor, Point caret, SelectionMode mode) { m_sel = {anchor, caret, mode}; }
    // Moves the caret, keeping the anchor (Extend::None collapses).
    void extendTo(Point caret, Extend extend)
    {
        if (extend == Extend::None)
            return collapseTo(caret);
        m_sel.mode = extend == Extend::Column ? SelectionMode::Column : m_defaultMode;
        m_sel.caret = caret;
    }
    // The mode of the selection and of those to come.
    void setModes(SelectionMode mode)
    {
        m_defaultMode = mode;
        m_sel.mode = mode;
    }
    void setMode(SelectionMode mode) { m_sel.mode = mode; }
    // Keeps both ends on lines up to `last`, for a text changed from outside the editor.
    void clampLines(Line last)
    {
        m_sel.caret.line = std::min(m_sel.caret.line, last);
        m_sel.anchor.line = std::min(m_sel.anchor.line, last);
    }

private:
    Selection m_sel;
    SelectionMode m_defaultMode = SelectionMode::Normal;
};

} // namespace syn
