// Caret and selection geometry in 0-based lines and screen columns.
#pragma once

#include "Document.h"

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

} // namespace syn
