// The visible slice of a line: its characters with screen columns and token kinds, cut from the
// nearest checkpoint of the model's column engine.
#pragma once

#include "LineColumns.h"
#include "Tokenizer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace synview {

// One character of a line: its bytes, its cells and its token kind.
struct Unit
{
    std::int64_t byte = 0;   // offset in the line
    int length = 1;          // bytes
    std::int64_t column = 0; // first cell, 0-based
    int cells = 1;
    std::int32_t codePoint = 0; // -1 for an invalid byte
    syn::TokenKind kind = syn::TokenKind::Blank;
};

// Cuts what a row shows. The column engine gives a checkpoint with the tokenizer's mode at most
// a step before the first visible column; from there the slicer walks and tokenizes only up to
// the row's end, so a row costs about one step of bytes wherever it lies in however long a line.
// The engine must outlive the slicer.
class LineSlicer
{
public:
    explicit LineSlicer(const syn::LineColumns &columns) : m_columns(columns) {}

    // The characters of `line` that cover columns [firstColumn, firstColumn + columns), in
    // order; the first may start left of firstColumn (a tab or a wide character).
    void slice(syn::Line line, std::int64_t firstColumn, std::int64_t columns,
               std::vector<Unit> &out);

private:
    const syn::LineColumns &m_columns;
    std::string m_buffer;
};

} // namespace synview
