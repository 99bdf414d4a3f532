// The visible slice of a line: its characters with screen columns and token kinds, found fast
// also in very long lines through per-line checkpoints.
#pragma once

#include "BracketMatch.h"
#include "Document.h"
#include "Tokenizer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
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

// Lines up to LongLine bytes are walked from their start on every request. Longer lines get
// checkpoints {byte, column, quote parity} every CheckpointStep bytes, built lazily: a request
// extends them (in one pass from the last one) only as far as the column or byte it asks for,
// then walks at most CheckpointStep bytes plus the visible ones. So the first screen of a 50 MB
// line costs one 64 KiB chunk, and its end one pass over the line, once. Checkpoints of a line
// are dropped when the document reports a change at or above it. Not thread-safe; the Document
// must outlive the slicer.
class LineSlicer
{
public:
    static constexpr std::int64_t LongLine = 16 * 1024;
    static constexpr std::int64_t CheckpointStep = 4096;

    explicit LineSlicer(syn::Document &document);
    ~LineSlicer();
    LineSlicer(const LineSlicer &) = delete;
    LineSlicer &operator=(const LineSlicer &) = delete;

    // The characters of `line` that cover columns [firstColumn, firstColumn + columns), in
    // order; the first may start left of firstColumn (a tab or a wide character).
    void slice(syn::Line line, std::int64_t firstColumn, std::int64_t columns,
               std::vector<Unit> &out);

    // The character covering `column`; past the line's end a unit of one cell whose byte is
    // the line's length plus the columns beyond it, with codePoint 0.
    Unit unitAt(syn::Line line, std::int64_t column);

    // The first column of the character holding byte `byte` (past the end: one per byte).
    std::int64_t columnOfByte(syn::Line line, std::int64_t byte);

    // Screen width of the line in cells.
    std::int64_t lineWidth(syn::Line line);

    // The single-quote parity of `line` at a place at or before byte `byte` (0-based in the
    // line): the line's start, or for a long line its nearest checkpoint.
    syn::QuoteParity quoteParityBefore(syn::Line line, std::int64_t byte);

    // Counts the document's changes: equal values mean the text has not changed in between.
    std::uint64_t version() const { return m_version; }

private:
    struct Checkpoint
    {
        std::int64_t byte;
        std::int64_t column;
        int parity; // single quotes before `byte`, mod 2
    };
    struct LineCheckpoints
    {
        std::vector<Checkpoint> points{{0, 0, 0}};
        bool complete = false; // the points reach the line's end
    };
    // Checkpoints of `line`, extended until one lies beyond `target` (a column or a byte).
    const std::vector<Checkpoint> &checkpoints(syn::Line line, bool byColumn, std::int64_t target);
    Checkpoint startFor(syn::Line line, std::int64_t column, bool byColumn, std::int64_t byte);
    void copyBytes(syn::Pos from, syn::Pos to, std::string &out) const;
    static void onChange(void *context, syn::Line first, syn::Line removed, syn::Line inserted);

    syn::Document &m_doc;
    std::unordered_map<syn::Line, LineCheckpoints> m_checkpoints;
    std::string m_buffer;
    std::uint64_t m_version = 0;
};

} // namespace synview
