// Quick search: trim, count, label.
#include "QuickSearch.h"

#include "MatchCount.h"

namespace search {

std::string_view trimSearchText(std::string_view text)
{
    auto blank = [](char c) { return (unsigned char)c <= 32; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string formatMatchCount(std::int64_t count)
{
    return "[ " + std::to_string(count) + " ]";
}

QuickCount quickSearchCount(const syn::SplitView &text, std::string_view boxText)
{
    const std::string_view trimmed = trimSearchText(boxText);
    if (trimmed.empty())
        return {std::string(), std::string(emptySearchLabel)};
    return {std::string(trimmed), formatMatchCount(countMatches(text, trimmed))};
}

} // namespace search
