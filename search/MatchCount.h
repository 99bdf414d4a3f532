// Counting occurrences of a text, ignoring the case of the ASCII letters A to Z only.
#pragma once

#include "Document.h"

#include <cstdint>
#include <string_view>

namespace search {

// Occurrences of `needle` in `text`, non-overlapping (after a match the search goes on behind
// its end), never across a line end: a needle holding '\n' matches nothing, and an empty needle
// gives 0. The letters A to Z match a to z; every other byte must match exactly.
std::int64_t countMatches(std::string_view text, std::string_view needle);

// The same over a text kept in two pieces; a match may span the seam between them.
std::int64_t countMatches(const syn::SplitView &text, std::string_view needle);

} // namespace search
