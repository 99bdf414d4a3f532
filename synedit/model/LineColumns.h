// Byte index <-> screen column in the document's lines, for the editor and the view alike:
// per-line checkpoints of byte, column and the tokenizer's state, kept across edits.
#pragma once

#include "Columns.h"
#include "Document.h"
#include "Tokenizer.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace syn {

// A character start in a line, its column, and the tokenizer's mode there (InQuotedString
// exactly when an odd number of single quotes stands before it).
struct LineCheckpoint
{
    std::int64_t byte = 0;
    std::int64_t column = 0;
    ScanMode mode = ScanMode::BetweenTokens;
};

// Answers every byte <-> column question about the document's lines, and the width of the
// longest line; a listener of the document, which must outlive it. Not thread-safe.
//
// Lines of up to `step` bytes are walked from their start on each question. Longer lines get
// checkpoints: a character start about every `step` bytes with its column, built lazily only as
// far as a question reaches, so any question then walks at most about `step` bytes. That walk
// counts the single quotes between checkpoints on the way. The quote parity and the tokenizer's
// mode of a checkpoint are found when a paint asks for them: the parity from the one before, the
// mode from the nearest place before it where a token surely ends (a few bytes in ordinary
// text), else from the checkpoint before it (at most `step` bytes).
// A screen at the end of a 200 MB line costs one pass over the line once, then about `step`.
//
// Edits: the document's change notice carries the bytes changed. Checkpoints at least
// MaxCharBytes - 1 bytes before the edit stay; those behind it move with their bytes, their
// columns by what the edit added up to the first tab behind it and by whole tab stops after
// it, so a line's width and its checkpoints survive typing, undo, redo and line breaks in a long
// line at the cost of about `step` bytes. Tokenizer modes behind an edit are checked again, from
// the edit on and only when asked, until one agrees with what it was before the edit: from
// there on nothing changed. When a change swaps in another whole text (a replace-all, its undo
// and redo), the checkpoints and the longest width of the lines it replaced are kept under the
// text's name and taken up again when that text comes back, so undo and redo measure nothing.
class LineColumns
{
public:
    static constexpr std::int64_t DefaultStep = 4096;

    // Widths below `widthFloor` are not told apart by longestWidth().
    LineColumns(Document &document, std::int64_t widthFloor, std::int64_t step = DefaultStep);
    ~LineColumns();
    LineColumns(const LineColumns &) = delete;
    LineColumns &operator=(const LineColumns &) = delete;

    const Document &document() const { return m_doc; }
    std::int64_t step() const { return m_step; }

    // Questions about line y (0 <= y < lineCount()).
    std::int64_t width(Line y) const; // in cells
    // The first column of the character holding byte `byte`; past the end one column a byte.
    std::int64_t columnOf(Line y, std::int64_t byte) const;
    // The character covering `column` (see ColumnHit).
    ColumnHit hit(Line y, std::int64_t column) const;
    // A character start at or before `column` (or `byte`), at most about `step` bytes before
    // it, with the tokenizer's mode there: a Tokenizer started there gives the line's tokens.
    LineCheckpoint checkpointAtColumn(Line y, std::int64_t column) const;
    LineCheckpoint checkpointAtByte(Line y, std::int64_t byte) const;

    // The width of the widest line, or widthFloor when no line reaches it. Kept up to date
    // for edits of up to LongestUpdateLimit lines; otherwise the lines longer than
    // widthFloor / TabWidth bytes are measured again on the next call.
    std::int64_t longestWidth() const;
    static constexpr Line LongestUpdateLimit = 64;

    // Counts the document's changes: equal values mean the text has not changed in between.
    std::uint64_t version() const { return m_version; }

    // Compares every checkpoint (and every known mode) with a walk from its line's start; for
    // tests.
    bool check() const;

private:
    struct Point
    {
        std::int64_t byte = 0;
        std::int64_t column = 0;
        std::int8_t parity = -1; // quotes before `byte` mod 2; -1 while never found
        ScanMode mode = ScanMode::BetweenTokens;
        bool tabAhead = false; // a tab lies between this point and the next
        // An odd number of single quotes lies between the point before and this one.
        bool oddQuotes = false;
    };
    // The checkpoints of one long line. points[0] is the line's start; when complete, the last
    // point is its end. points[0, known) have their parity and mode right; points[known,
    // staleEnd) hold those they had before the latest edits.
    struct Index
    {
        std::vector<Point> points{Point{0, 0, 0, ScanMode::BetweenTokens, false, false}};
        std::int64_t length = 0; // of the line the points describe
        bool complete = false;
        std::size_t known = 1;
        std::size_t staleEnd = 1;
    };

    Index *indexFor(Line y, const LineBytes &s) const; // null for a short line
    void extend(Index &index, const LineBytes &s, bool byColumn, std::int64_t target) const;
    void walkTo(Index &index, const LineBytes &s, std::int64_t byte) const;
    std::size_t pointAt(Line y, const LineBytes &s, bool byColumn, std::int64_t target,
                        Index **index) const;
    void findModes(Line y, Index &index, std::size_t upTo) const;
    LineCheckpoint checkpoint(Line y, bool byColumn, std::int64_t target) const;
    // A character start at or before `target`, at most about FineStep bytes before it.
    ColumnPoint nearest(Line y, const LineBytes &s, bool byColumn, std::int64_t target) const;
    // The same, from the last place reached when it lies close before `target`.
    ColumnPoint startFor(Line y, const LineBytes &s, bool byColumn, std::int64_t target) const;

    // What was known of lines [first, first + lines) of a whole text that a swap replaced.
    struct Kept
    {
        std::uint64_t text = 0;
        Line first = 0;
        Line lines = 0;
        std::vector<std::pair<Line, Index>> indexes; // line - first, its checkpoints
        bool longestValid = false;
        std::int64_t longestWidth = 0;
        Line longestLine = 0;
    };
    static constexpr std::size_t MaxKept = 4;

    static void onChange(void *context, Line first, Line removed, Line inserted);
    // Takes out what was kept of lines [first, first + lines) of `text`, if anything.
    std::optional<Kept> takeKept(std::uint64_t text, Line first, Line lines);
    // Moves the indexes of lines behind the change, and those of the changed lines into
    // `leaving` when set; takes the changed lines' indexes from `back` when set.
    void moveIndexes(Line first, Line removed, Line inserted, Kept *leaving, Kept *back);
    void carryTail(Index &index, const Index *head, std::size_t keep, const LineBytes &s,
                   std::int64_t oldEnd, std::int64_t newEnd) const;
    void updateLongest(Line first, Line removed, Line inserted);

    Document &m_doc;
    const std::int64_t m_widthFloor;
    const std::int64_t m_step;
    mutable std::unordered_map<Line, Index> m_indexes;
    mutable std::string m_buffer;
    // Finer character starts between the checkpoint last asked and the next one, so that caret
    // moves and edits near one place read a few bytes each; dropped by any change.
    static constexpr std::int64_t FineStep = 64;
    struct Fine
    {
        Line line = -1;
        std::uint64_t version = 0;
        std::vector<ColumnPoint> points;
    };
    mutable Fine m_fine;
    // The character start the last conversion ended at: the questions of one caret move, and
    // of consecutive ones, land next to each other. Dropped by any change.
    struct Recent
    {
        Line line = -1;
        std::uint64_t version = 0;
        ColumnPoint point;
    };
    mutable Recent m_recent;
    std::uint64_t m_version = 0;

    mutable bool m_longestValid = false;
    mutable std::int64_t m_longestWidth = 0;
    mutable Line m_longestLine = 0;
    std::deque<Kept> m_kept; // newest last
};

} // namespace syn
