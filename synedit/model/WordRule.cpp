// Character classes for word moves and word selection.
#include "WordRule.h"

#include <string_view>

namespace syn {

CharKind charKind(std::int32_t codePoint)
{
    if (codePoint == ' ' || codePoint == '\t')
        return CharKind::Blank;
    if (codePoint < 0x20 || codePoint >= 0x7F)
        return CharKind::Word;
    constexpr std::string_view breaks = "!%&'()*+,-./:;<=>?[]^{}~\"@\\`|";
    return breaks.find(static_cast<char>(codePoint)) == std::string_view::npos ? CharKind::Word
                                                                               : CharKind::Break;
}

} // namespace syn
