// The word rule of the editor: which characters belong to words (double click, word moves).
#pragma once

#include <cstdint>

namespace syn {

enum class CharKind : std::uint8_t
{
    Blank,
    Break,
    Word
};

// Blanks are space and tab; break characters are the ASCII punctuation except "_", "#", "$"
// and the ASCII control characters; letters, digits, "_", "#", "$" and everything outside ASCII
// (an invalid byte, given as -1, too) belong to words.
CharKind charKind(std::int32_t codePoint);

} // namespace syn
