// The highlight-all markup's matching, and repaint requests of markups.
#include "SynEditMarkup.h"

#include "TSynEdit.h"

#include <array>

namespace {

constexpr std::array<unsigned char, 256> makeFold()
{
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}
constexpr std::array<unsigned char, 256> kFold = makeFold();

inline unsigned char fold(char c)
{
    return kFold[static_cast<unsigned char>(c)];
}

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
    const auto n = std::int64_t(haystack.size());
    const auto m = std::int64_t(needle.size());
    if (m == 0)
        return;
    const unsigned char first = fold(needle[0]);
    for (std::int64_t p = 0; p + m <= n;) {
        if (fold(haystack[std::size_t(p)]) == first) {
            std::int64_t k = 1;
            while (k < m && fold(haystack[std::size_t(p + k)]) == fold(needle[std::size_t(k)]))
                ++k;
            if (k == m) {
                out.emplace_back(p, p + m);
                p += m;
                continue;
            }
        }
        ++p;
    }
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
    findAll(bytes, m_searchString, out);
    for (std::size_t i = before; i < out.size(); ++i) {
        out[i].first += scanFrom;
        out[i].second += scanFrom;
    }
}
