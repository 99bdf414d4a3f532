// LineStarts: a line index made outside the text buffer (by the file loader) for it to take over.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace syn {

// The start of each line and, last, the text's length + 1. Unsigned 32-bit positions while they
// fit (a text below 4 GiB), 64-bit otherwise; an empty vector means "not known": the buffer
// indexes the text itself.
using LineStarts = std::variant<std::vector<std::uint32_t>, std::vector<std::int64_t>>;

} // namespace syn
