// Partners of brackets and quotes: for the highlight next to the caret and for ecMatchBracket.
#pragma once

#include "Document.h"

#include <optional>

namespace syn {

// The search budget, in bytes read. A search reads the bracket's own line from its start up to
// the bracket (to learn whether the bracket stands in a string) and then the text towards the
// partner; once it has read BracketSearchBudget bytes in all it stops and reports no partner.
// So a partner further away than that, or a bracket further into its line than that, is never
// found. 4 MiB read in well under 10 ms (bench/BracketBench.cpp), which keeps caret moves
// instant next to an unmatched bracket at the top of a 100 MB text.
inline constexpr Pos BracketSearchBudget = Pos(4) << 20;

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
// caret first, then the one right of it.
std::optional<BracketPair> bracketHighlight(const Document &document, Line line,
                                            std::int64_t byteInLine);

} // namespace syn
