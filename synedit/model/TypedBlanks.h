// TypedBlanks: the blanks typed into the text of the caret's line during the caret's stay there.
#pragma once

#include "TextTypes.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace syn {

// Blanks typed before a character are text; an edit that later leaves them at the end of the
// line (the character deleted, the line broken after them) must not turn them into stored
// trailing blanks. This remembers which bytes of line() the user typed as blanks, apart from
// the blanks the line brought along, and follows each edit of the text.
// Invariants: the runs are sorted, not empty, and neither overlap nor touch; there are none
// while line() is -1; every byte in a run is a blank of line() typed since the caret came
// onto the line.
class TypedBlanks
{
public:
    Line line() const { return m_line; }
    bool any() const { return !m_runs.empty(); }

    void clear()
    {
        m_line = -1;
        m_runs.clear();
    }

    // Notes bytes [from, to) of line y, all blanks, as typed; the notes of another line are
    // forgotten.
    void note(Line y, std::int64_t from, std::int64_t to);

    // The first of the typed blanks that run up to `end` on line(); `end` when none does.
    std::int64_t runStart(std::int64_t end) const;

    // `size` bytes holding `lineBreaks` line ends went in at `byte` of line y.
    void inserted(Line y, std::int64_t byte, std::int64_t size, Line lineBreaks);

    // The text from `byte1` of line y1 to `byte2` of line y2 went.
    void erased(Line y1, std::int64_t byte1, Line y2, std::int64_t byte2);

private:
    struct Run
    {
        std::int64_t begin;
        std::int64_t end;
    };
    static constexpr std::int64_t lineEnd = std::numeric_limits<std::int64_t>::max();

    // Takes bytes [from, to) of line() out of the runs; those behind move by `shift`.
    void cut(std::int64_t from, std::int64_t to, std::int64_t shift);
    void mergeTouching();

    Line m_line = -1;
    std::vector<Run> m_runs;
};

} // namespace syn
