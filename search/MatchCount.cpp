// Match count: the editor's ASCII case-folding matcher over both pieces of the text.
#include "MatchCount.h"

#include "AsciiMatcher.h"

namespace search {

namespace {

bool usable(std::string_view needle)
{
    return !needle.empty() && needle.find('\n') == std::string_view::npos;
}

} // namespace

std::int64_t countMatches(std::string_view text, std::string_view needle)
{
    return usable(needle) ? syn::AsciiMatcher(needle).count(text) : 0;
}

std::int64_t countMatches(const syn::SplitView &text, std::string_view needle)
{
    return usable(needle) ? syn::AsciiMatcher(needle).count(text) : 0;
}

} // namespace search
