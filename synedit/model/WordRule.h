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

// Blanks are space and tab; break characters are the ASCII punctuation except "_", "#", "$";
// everything else belongs to words: letters, digits, "_", "#", "$", the control characters (NUL
// too) and everything outside ASCII (an invalid byte, given as -1, too).
CharKind charKind(std::int32_t codePoint);

} // namespace syn
