// The quick search's count: trimming the box text and the text of the count label.
#pragma once

#include "Document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace search {

// Removes every character of code 32 or below (space, tab, other control characters) from both
// ends; bytes from 0x80 on are kept.
std::string_view trimSearchText(std::string_view text);

// "[ N ]" for a count, the label of a non-empty search.
std::string formatMatchCount(std::int64_t count);

// The label for an empty trimmed search text.
inline constexpr std::string_view emptySearchLabel = "[0]";

struct QuickCount
{
    // The trimmed search text for the highlight; empty means: clear the highlight and empty the
    // editor's selection.
    std::string searchString;
    std::string label; // "[ N ]", or "[0]" for an empty trimmed text
};

// Everything SuchenX shows for the box text `boxText` over the document `text`.
QuickCount quickSearchCount(const syn::SplitView &text, std::string_view boxText);

} // namespace search
