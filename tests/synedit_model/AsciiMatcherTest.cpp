// The ASCII case-folding matcher against a naive scan: random texts, split texts, overlapping
// matches, and the self-similar patterns that make it leave its filter for the linear fallback.
#include "AsciiMatcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using syn::AsciiMatcher;

// Every start of a non-overlapping, left-to-right match from `from` on, the obvious way.
std::vector<std::size_t> naiveMatches(std::string_view text, std::string_view pattern,
                                      std::size_t from = 0)
{
    auto same = [](char a, char b) { return syn::foldAscii(a) == syn::foldAscii(b); };
    std::vector<std::size_t> starts;
    if (pattern.empty())
        return starts;
    for (std::size_t i = from; i + pattern.size() <= text.size();) {
        std::size_t k = 0;
        while (k < pattern.size() && same(text[i + k], pattern[k]))
            ++k;
        if (k == pattern.size()) {
            starts.push_back(i);
            i += pattern.size();
        } else {
            ++i;
        }
    }
    return starts;
}

// Every start of a match from `from` on, overlapping ones too.
std::vector<std::size_t> naiveOccurrences(std::string_view text, std::string_view pattern,
                                          std::size_t from)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = from; !pattern.empty() && i + pattern.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < pattern.size() && syn::foldAscii(text[i + k]) == syn::foldAscii(pattern[k]))
            ++k;
        if (k == pattern.size())
            starts.push_back(i);
    }
    return starts;
}

std::vector<std::size_t> matchesOf(const AsciiMatcher &matcher, std::string_view text,
                                   std::size_t from = 0)
{
    std::vector<std::size_t> starts;
    matcher.forEach(text, from, [&starts](std::size_t at) {
        starts.push_back(at);
        return true;
    });
    return starts;
}

TEST(AsciiMatcher, Table)
{
    const std::tuple<std::string, std::string, std::vector<std::size_t>> cases[] = {
        {"ab AB aB Ab", "Ab", {0, 3, 6, 9}},
        {"aaaa", "aa", {0, 2}},
        {"aaa", "aa", {0}},
        {"\xC3\xA4 \xC3\x84", "\xC3\xA4", {0}}, // only A to Z fold: ä is not Ä
        {"@`[{ AZaz", "`", {1}},                // the neighbours of the letters stay
        {"\xFF\xFE\xFF\xFE", "\xFE\xFF", {1}},  // invalid UTF-8 bytes match exactly
        {std::string("a\0B\0", 4), std::string("b\0", 2), {2}},
        {"ab\ncd", "b\nc", {1}}, // the matcher itself knows no lines
        {"abc", "abcd", {}},
        {"", "a", {}},
        {"abc", "", {}},
    };
    for (const auto &[text, pattern, expected] : cases) {
        SCOPED_TRACE(text + " / " + pattern);
        EXPECT_EQ(matchesOf(AsciiMatcher(pattern), text), expected);
        EXPECT_EQ(AsciiMatcher(pattern).count(text), std::int64_t(expected.size()));
    }
}

// Texts over a small alphabet, so that patterns occur, overlap and nearly occur; long enough
// for the vector filter and, with self-similar patterns, for the switch to the fallback.
TEST(AsciiMatcher, AgreesWithNaiveScan)
{
    std::mt19937 random(11);
    const std::string alphabets[] = {"aAbB", "aA", "aAb\n\xC3\xA4\xFF", std::string("xX\0", 3)};
    for (int round = 0; round < 400; ++round) {
        const std::string &alphabet = alphabets[round % 4];
        auto pick = [&] { return alphabet[random() % alphabet.size()]; };
        const bool selfSimilar = round % 3 == 0;
        std::string text(std::size_t(random() % (round % 5 == 0 ? 20000 : 300)), ' ');
        for (char &c : text)
            c = selfSimilar && random() % 64 ? alphabet[random() % 2] : pick();
        std::string pattern;
        if (selfSimilar) {
            // "aaa...b...aaa": every position is a candidate of the filter.
            const char a = alphabet[0];
            pattern = std::string(random() % 80, a) + pick() + std::string(random() % 80, a);
        } else {
            pattern.resize(1 + random() % 6);
            for (char &c : pattern)
                c = pick();
        }
        const std::size_t from = text.empty() ? 0 : random() % (text.size() + 1);
        SCOPED_TRACE("round " + std::to_string(round));
        const AsciiMatcher matcher(pattern);
        const std::vector<std::size_t> expected = naiveMatches(text, pattern, from);
        ASSERT_EQ(matchesOf(matcher, text, from), expected);
        ASSERT_EQ(matcher.find(text, from), expected.empty() ? std::string::npos : expected[0]);
        std::vector<std::size_t> overlapping;
        matcher.forEachOverlapping(text, from, [&overlapping](std::size_t at) {
            overlapping.push_back(at);
            return true;
        });
        ASSERT_EQ(overlapping, naiveOccurrences(text, pattern, from));

        // The same text in two pieces: the same matches, wherever the seam lies.
        const std::vector<std::size_t> all = naiveMatches(text, pattern);
        for (std::size_t seam : {std::size_t(0), text.size() / 2, text.size(), from}) {
            const syn::SplitView view{std::string_view(text).substr(0, seam),
                                      std::string_view(text).substr(seam)};
            std::vector<std::size_t> split;
            matcher.forEach(view, 0, [&split](syn::Pos at) {
                split.push_back(std::size_t(at));
                return true;
            });
            ASSERT_EQ(split, all) << "seam " << seam;
            ASSERT_EQ(matcher.count(view), std::int64_t(all.size()));
        }
    }
}

// A near-match in a long run: the filter gives up and the fallback still finds the one match,
// and the scan from behind it goes on correctly.
TEST(AsciiMatcher, NearMatchesInALongRun)
{
    const std::string pattern = std::string(500, 'a') + "b" + std::string(500, 'A');
    std::string text(200000, 'a');
    text[120000] = 'B';
    text[150000] = 'b';
    const AsciiMatcher matcher(pattern);
    EXPECT_EQ(matchesOf(matcher, text), (std::vector<std::size_t>{119500, 149500}));
    EXPECT_EQ(matcher.find(text, 119501), 149500u);
}

TEST(AsciiMatcher, StopsWhenAskedTo)
{
    const AsciiMatcher matcher("ab");
    int calls = 0;
    const std::size_t end = matcher.forEach(std::string_view("ab ab ab"), 0,
                                            [&calls](std::size_t) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(end, 5u);
}

} // namespace
