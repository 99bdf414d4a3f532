// The number the quick search shows and the matches the highlight paints come from one matcher:
// for every text and search text they agree.
#include "Document.h"
#include "QuickSearch.h"
#include "SynEditMarkup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The matches the highlight marks on every line, as the painter asks for them.
std::int64_t highlighted(const syn::Document &doc, const std::string &searchString)
{
    TSynEditMarkupHighlightAll markup(nullptr);
    markup.setSearchString(searchString);
    SynByteRanges ranges;
    for (syn::Line y = 0; y < doc.lineCount(); ++y)
        markup.rangesInLine(doc, y, 0, doc.lineLength(y), ranges);
    return std::int64_t(ranges.size());
}

TEST(CountAndHighlight, AgreeOnEveryText)
{
    const std::string longLine(70000, 'a');
    const struct
    {
        std::string text;
        std::string box;
        std::int64_t count;
    } cases[] = {
        {"aaaa\naaa", "aa", 3},                                // overlapping, per line
        {"abababa", "aba", 2},                                 //
        {"ab\nab\nxab\nabx\n", "ab", 4},                       // at line starts and ends
        {"a\nb", "a\nb", 0},                                   // never across a line end
        {"Ab aB AB ab", "aB", 4},                              // ASCII case variants
        {"\xC3\xA4 \xC3\x84 \xC3\xA4\xC3\x84", "\xC3\xA4", 2}, // ä, not Ä
        {"Stra\xC3\x9F"
         "e STRASSE",
         "STRA\xC3\x9F"
         "E",
         1},
        {"\xFF\xFE"
         "ab\xFF\n\xFF",
         "\xFF", 3},                     // invalid UTF-8
        {"\xC3\xA4\xC3\xA4", "\xC3", 2}, // half a character
        {std::string("a\0Ba\0b", 6), std::string("A\0b", 3), 2},
        {"  ab ab  ", "\t ab ", 2}, // the box text is trimmed
        {longLine + "\n" + longLine, std::string(3, 'A'), 2 * 23333},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " / " + c.box);
        syn::Document doc;
        doc.setText(c.text);
        const search::QuickCount shown = search::quickSearchCount(doc.view(), c.box);
        EXPECT_EQ(shown.label, search::formatMatchCount(c.count));
        EXPECT_EQ(highlighted(doc, shown.searchString), c.count);
    }
}

} // namespace
