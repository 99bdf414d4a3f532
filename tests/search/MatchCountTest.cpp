// Match count: case rules, non-overlap, line ends, and matches across the seam of two pieces.
#include "MatchCount.h"

#include <gtest/gtest.h>
#include <random>

using search::countMatches;

namespace {

// Plain reference: lower-case copies, find, skip behind each match, line by line.
std::int64_t referenceCount(std::string_view text, std::string_view needle)
{
    // Folds byte by byte and only A to Z, so the copy keeps its length and \xC3\x84 never equals
    // \xC3\xA4.
    auto lower = [](std::string_view s) {
        std::string r(s);
        for (char &c : r)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        return r;
    };
    const std::string n = lower(needle);
    std::int64_t count = 0;
    std::size_t lineStart = 0;
    // The bound is <= so that an empty last line is still visited: for "ab\n", lineStart goes 0,
    // 3, 4, and 4 > 3 ends the loop.
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string line = lower(text.substr(lineStart, lineEnd - lineStart));
        // Stepping by n.size() keeps matches apart: "aa" in "aaaa" is hit at 0 and 2. An empty
        // needle would be found at the same place forever, hence the check on n.
        for (std::size_t p = line.find(n); !n.empty() && p != std::string::npos;
             p = line.find(n, p + n.size()))
            ++count;
        lineStart = lineEnd + 1;
    }
    return count;
}

TEST(MatchCount, Table)
{
    const std::tuple<std::string, std::string, std::int64_t> cases[] = {
        {"ab AB aB Ab", "ab", 4},
        {"ab AB aB", "AB", 3},
        {"\xC3\xA4 \xC3\x84", "\xC3\xA4", 1}, // ä counts, Ä does not
        {"aaaa", "aa", 2},
        {"aaa\naaa", "aa", 2},
        {"ab\ncd", "b\nc", 0}, // never across a line end
        {"ab\ncd", "bc", 0},
        {"", "a", 0},
        {"abc", "", 0},
        {"abc", "abcd", 0},
        {"[x] [X]", "[x]", 2},
        {"@`[{", "`", 1}, // neighbours of the letters are not folded
        {std::string("a\0b\0", 4), std::string("\0", 1), 2},
        {"Zeile zEILE", "zeile", 2},
    };
    for (const auto &[text, needle, expected] : cases)
        EXPECT_EQ(countMatches(text, needle), expected) << text << " / " << needle;
}

TEST(MatchCount, AgreesWithPlainSearchOnRandomText)
{
    // The fixed seed repeats the same texts on each run, so a failing round can be reproduced.
    std::mt19937 random(7);
    // \xC3 and \xA4 are drawn as separate bytes, so the texts also hold torn UTF-8 sequences.
    const std::string alphabet = "aAbB\n \xC3\xA4";
    for (int round = 0; round < 300; ++round) {
        std::string text(std::size_t(random() % 200), ' ');
        for (char &c : text)
            c = alphabet[random() % alphabet.size()];
        std::string needle(1 + random() % 4, ' ');
        for (char &c : needle)
            c = alphabet[random() % (alphabet.size() - 1)];
        // The reference searches line by line and would give 0 for such a needle; "ab" can really
        // occur.
        if (needle.find('\n') != std::string::npos)
            needle = "ab";
        const std::int64_t expected = referenceCount(text, needle);
        EXPECT_EQ(countMatches(text, needle), expected) << text << " / " << needle;
        // Every place of the seam gives the same count.
        for (std::size_t seam = 0; seam <= text.size(); ++seam) {
            // Both pieces point into text, which must stay unchanged while the view is in use.
            // Seams 0 and text.size() leave one piece empty.
            const syn::SplitView view{std::string_view(text).substr(0, seam),
                                      std::string_view(text).substr(seam)};
            ASSERT_EQ(countMatches(view, needle), expected)
                << text << " / " << needle << " @ " << seam;
        }
    }
}

TEST(MatchCount, SeamInsideAMatchAndBehindAnOverlap)
{
    // "aaa" + "a": greedy from the left takes 0-1 and 2-3; the second one spans the seam.
    EXPECT_EQ(countMatches(syn::SplitView{"aaa", "a"}, "aa"), 2);
    EXPECT_EQ(countMatches(syn::SplitView{"xAb", "Cd"}, "abcd"), 1);
    // Only the match at 0 counts; the "ab" left at the end of "abcab" is incomplete.
    EXPECT_EQ(countMatches(syn::SplitView{"ab", "cab"}, "abc"), 1);
    EXPECT_EQ(countMatches(syn::SplitView{"", "ab"}, "ab"), 1);
    EXPECT_EQ(countMatches(syn::SplitView{"ab", ""}, "ab"), 1);
}

TEST(MatchCount, LongTextAcrossVectorBlocks)
{
    std::string text;
    // Every seventh line has 14 bytes and the others 16, so matches drift against any fixed block
    // size. "div" occurs once in the short lines and twice in the long ones: 715 + 2 * 4285 =
    // 9285.
    for (int i = 0; i < 5000; ++i)
        text += i % 7 == 0 ? "<DIV class=x>\n" : "<div>text</Div>\n";
    EXPECT_EQ(countMatches(text, "div"), referenceCount(text, "div"));
    // Folded, these bytes do occur wherever a line follows a long one, but the line end in the
    // needle rules every match out.
    EXPECT_EQ(countMatches(text, "</div>\n<"), 0);
    EXPECT_EQ(countMatches(text, "v>t"), referenceCount(text, "v>t"));
}

} // namespace
