// The highlight-all markup's matching, and repaint requests of markups.
#include "SynEditMarkup.h"

#include "AsciiMatcher.h"
#include "TSynEdit.h"

namespace {

constexpr std::int64_t LongLine = 64 * 1024;
constexpr std::int64_t LongLineLead = 4096;

} // namespace

void TSynEditMarkup::invalidate()
{
    if (m_editor)
        m_editor->viewport()->update();
}

void TSynEditMarkupHighlightAll::setSearchString(const std::string &utf8)
{
    if (utf8 == m_searchString)
        return;
    m_searchString = utf8;
    m_matcher = syn::AsciiMatcher(utf8);
    invalidate();
}

void TSynEditMarkupHighlightAll::setSearchOptions(std::uint32_t options)
{
    if (options == m_searchOptions)
        return;
    m_searchOptions = options;
    invalidate();
}

void TSynEditMarkupHighlightAll::findAll(std::string_view haystack, std::string_view needle,
                                         SynByteRanges &out)
{
    findAll(haystack, syn::AsciiMatcher(needle), out);
}

void TSynEditMarkupHighlightAll::findAll(std::string_view haystack,
                                         const syn::AsciiMatcher &matcher, SynByteRanges &out)
{
    const auto m = std::int64_t(matcher.size());
    matcher.forEach(haystack, 0, [&out, m](std::size_t at) {
        out.emplace_back(std::int64_t(at), std::int64_t(at) + m);
        return true;
    });
}

void TSynEditMarkupHighlightAll::rangesInLine(const syn::Document &document, syn::Line line,
                                              std::int64_t from, std::int64_t to,
                                              SynByteRanges &out) const
{
    if (m_searchString.empty())
        return;
    const auto m = std::int64_t(m_searchString.size());
    const std::int64_t length = document.lineLength(line);
    const std::int64_t scanFrom =
        length <= LongLine ? 0 : std::max<std::int64_t>(0, from - LongLineLead - m);
    const std::int64_t scanTo = std::min(length, to + m);
    if (scanTo - scanFrom < m)
        return;
    const syn::SplitView view = document.view();
    const syn::Pos start = document.lineStart(line);
    std::string bytes;
    bytes.reserve(std::size_t(scanTo - scanFrom));
    for (syn::Pos p = start + scanFrom; p < start + scanTo; ++p)
        bytes.push_back(view[p]);
    const std::size_t before = out.size();
    findAll(bytes, m_matcher, out);
    for (std::size_t i = before; i < out.size(); ++i) {
        out[i].first += scanFrom;
        out[i].second += scanFrom;
    }
}
