// Partners of brackets and quotes: for the highlight next to the caret and for ecMatchBracket.
#pragma once

#include "Document.h"

#include <optional>

namespace syn {

// The search budget, in bytes read: BracketSearchBudget per findMatchingBracket, and the same
// in all for the two tries of one bracketHighlight (left of the caret, then right of it), so
// one caret move never reads more than that. 4 MiB take about 4 ms (bench/ViewBench.cpp, an
// unmatched bracket at the top of a 100 MB text), which keeps caret moves instant.
//
// What is not searched, so a partner there is reported as none:
//  - text further from the bracket than the budget left, in either direction;
//  - for a closing bracket, each line above is read twice (its quotes counted, then walked
//    back), so such a line costs twice its length;
//  - a bracket's own line from its start (or from a QuoteParity given for it) up to the
//    bracket is read first to learn whether it stands in a string: a bracket further into its
//    line than the budget, with no QuoteParity near it, finds nothing;
//  - a double quote counts the double quotes before it on its line the same way.
inline constexpr Pos BracketSearchBudget = Pos(4) << 20;

// The single-quote parity of a line known at some byte: `parity` quotes mod 2 stand in the
// line before text position `pos`. Long lines keep these at checkpoints, so a bracket far into
// a long line needs to count quotes only from the nearest one.
struct QuoteParity
{
    Pos pos = 0;
    int parity = 0;
};

// The partner of the bracket or quote at byte `pos`, or nothing (not a trigger character, no
// partner, or not found within the budget).
//   ( ) [ ] { }  nest across lines up to the start or end of the text; only characters of the
//                same token kind take part (a bracket is a string character when an odd number
//                of single quotes stands before it on its line, a symbol otherwise).
//   ' "          pair on their own line with an equal quote of the same token kind: a quote
//                preceded by an even number of such quotes on its line opens and pairs with the
//                next one, otherwise it closes and pairs with the previous one.
std::optional<Pos> findMatchingBracket(const Document &document, Pos pos);

struct BracketPair
{
    Pos bracket = 0; // the character next to the caret
    Pos partner = 0;
    bool operator==(const BracketPair &) const = default;
};

// The pair to highlight for a caret standing before byte `byteInLine` of `line` (a byte index
// past the line's end means the caret stands in virtual space): the character left of the
// caret first, then the one right of it. `known`, when given for this line at or before the
// caret, saves counting its quotes from the line's start.
std::optional<BracketPair> bracketHighlight(const Document &document, Line line,
                                            std::int64_t byteInLine,
                                            std::optional<QuoteParity> known = std::nullopt);

} // namespace syn
