// Find and replace-all: full Unicode lower-casing, byte mapping, ordering and undo.
#include "Search.h"
#include "Editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace {

using syn::Editor;
using syn::Point;

struct ReplaceCase
{
    const char *text;
    const char *search;
    const char *replacement;
    const char *expected;
    std::int64_t count;
};

TEST(Search, ReplaceAllCases)
{
    const ReplaceCase cases[] = {
        {"abc ABC aBc", "abc", "x", "x x x", 3},
        {"ab AB aB Ab", "AB", "-", "- - - -", 4},
        {"\xC3\xA4 \xC3\x84 a", "\xC3\xA4", "ae", "ae ae a", 2}, // ä also finds Ä
        {"aaa", "a", "aa", "aaaaaa", 3},                         // inserted text not searched
        {"abc cab", "ab", "X", "Xc cX", 2},                      // no whole-word rule
        {"aaaa", "aa", "b", "bb", 2},                            // overlapping: behind each match
        {"aaa", "aa", "b", "ba", 1},
        // U+0130 lower-cases to "i" + U+0307 (3 bytes for 2): found by either spelling, and a
        // plain "i" does not match half of it.
        {"\xC4\xB0x", "i\xCC\x87", "y", "yx", 1},
        {"i\xCC\x87x", "\xC4\xB0", "y", "yx", 1},
        {"\xC4\xB0i", "i", "y", "\xC4\xB0y", 1},
        {"\xC4\xB0\xC4\xB0\xC4\xB0i", "i", "y", "\xC4\xB0\xC4\xB0\xC4\xB0y", 1},
        {"\xC4\xB0\xC4\xB0", "i\xCC\x87i", "y", "\xC4\xB0\xC4\xB0", 0}, // ends inside İ
        // U+1E9E lower-cases to U+00DF (3 bytes to 2); the rest of the line maps back exactly.
        {"Stra\xE1\xBA\x9E"
         "e STRASSE stra\xC3\x9F"
         "e",
         "STRA\xC3\x9F"
         "E",
         "road", "road STRASSE road", 2},
        {"\xE2\x84\xAA"
         "m",
         "km", "x", "x", 1}, // Kelvin sign lower-cases to k
        {"\xFF"
         "ab\n\xFE"
         "AB",
         "ab", "c",
         "\xFF"
         "c\n\xFE"
         "c",
         2},                            // invalid bytes kept
        {"a\nb", "ab", "x", "a\nb", 0}, // never across lines
        {"abc", "", "x", "abc", 0},
    };
    for (const ReplaceCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.search);
        Editor editor;
        editor.setText(c.text);
        EXPECT_EQ(editor.searchReplace(c.search, c.replacement, syn::ssoReplaceAll), c.count);
        EXPECT_EQ(editor.document().text(), c.expected);
        if (c.count > 0) {
            EXPECT_EQ(editor.selText(), c.replacement);
            EXPECT_EQ(editor.caret(), editor.blockEnd());
            editor.executeCommand(syn::Command::ecUndo);
            EXPECT_EQ(editor.document().text(), c.text);
            EXPECT_FALSE(editor.document().canUndo()); // all replacements were one step
            editor.executeCommand(syn::Command::ecRedo);
            EXPECT_EQ(editor.document().text(), c.expected);
        }
    }
}

// Above 4 MB a replace-all has a helper fault the new text's storage in while it searches.
// The text comes out the same whether that storage is taken (the text grows), given up (it
// shrinks) or not needed (no match), and undo brings the original back.
TEST(Search, ReplaceAllOfALargeTextWithItsStoragePreparedAside)
{
    std::string text;
    for (int i = 0; text.size() < (std::size_t(5) << 20); ++i)
        text += "<p>Zeile " + std::to_string(i) + ": abcd ABCD ab</p>\n";
    struct Case
    {
        const char *search;
        const char *replacement;
    };
    for (const Case c : {Case{"abcd", "0123456789"}, Case{"Zeile", ""}, Case{"b</p>", "\n\n"},
                         Case{"<p>zeile ", ""}, Case{"nirgends", "x"}}) {
        SCOPED_TRACE(c.search);
        std::string expected;
        std::int64_t count = 0;
        auto lower = [](std::string s) {
            for (char &ch : s)
                ch = char(std::tolower(static_cast<unsigned char>(ch)));
            return s;
        };
        const std::string search = lower(c.search);
        const std::string folded = lower(text);
        std::size_t copied = 0;
        for (std::size_t at = folded.find(search); at != std::string::npos;
             at = folded.find(search, at + search.size())) {
            expected.append(text, copied, at - copied).append(c.replacement);
            copied = at + search.size();
            ++count;
        }
        expected.append(text, copied);
        Editor editor;
        editor.setText(text);
        ASSERT_EQ(editor.searchReplace(c.search, c.replacement, syn::ssoReplaceAll), count);
        ASSERT_TRUE(editor.document().text() == expected);
        EXPECT_EQ(editor.document().lineCount(),
                  1 + std::count(expected.begin(), expected.end(), '\n'));
        if (count > 0) {
            editor.executeCommand(syn::Command::ecUndo);
            ASSERT_TRUE(editor.document().text() == text);
        }
    }
}

TEST(Search, FindSelectsMatchesFromTheCaretOn)
{
    Editor editor;
    editor.setText("xAB\n aB ab");
    const Point expected[][2] = {{{0, 1}, {0, 3}}, {{1, 1}, {1, 3}}, {{1, 4}, {1, 6}}};
    for (const auto &match : expected) {
        EXPECT_EQ(editor.searchReplace("ab", "", 0), 1);
        EXPECT_EQ(editor.blockBegin(), match[0]);
        EXPECT_EQ(editor.blockEnd(), match[1]);
        EXPECT_EQ(editor.caret(), match[1]);
    }
    // No further match: caret and selection stay.
    EXPECT_EQ(editor.searchReplace("ab", "", 0), 0);
    EXPECT_EQ(editor.selText(), "ab");
    EXPECT_EQ(editor.caret(), (Point{1, 6}));

    // A match that begins at the caret is found; one that begins before it is not.
    editor.setCaret({0, 1});
    EXPECT_EQ(editor.searchReplace("AB", "", 0), 1);
    EXPECT_EQ(editor.blockBegin(), (Point{0, 1}));
    editor.setCaret({0, 2});
    EXPECT_EQ(editor.searchReplace("xab", "", 0), 0);
    EXPECT_EQ(editor.caret(), (Point{0, 2}));
    EXPECT_FALSE(editor.selAvail());
    EXPECT_EQ(editor.searchReplace("", "", 0), 0);
}

TEST(Search, ColumnsOfAMatchAfterWideAndTabCharacters)
{
    Editor editor;
    editor.setText("\t\xE4\xB8\xAD\xC3\xA4Word");
    EXPECT_EQ(editor.searchReplace("\xC3\x84word", "", 0), 1);
    EXPECT_EQ(editor.blockBegin(), (Point{0, 10}));
    EXPECT_EQ(editor.blockEnd(), (Point{0, 15}));
}

TEST(Search, ReplaceAllStartsAtTheCaret)
{
    Editor editor;
    editor.setText("ab ab\nab");
    editor.setCaret({0, 2});
    EXPECT_EQ(editor.searchReplace("ab", "XYZ", syn::ssoReplaceAll), 2);
    EXPECT_EQ(editor.document().text(), "ab XYZ\nXYZ");
    EXPECT_EQ(editor.blockBegin(), (Point{1, 0}));
    EXPECT_EQ(editor.caret(), (Point{1, 3}));
    EXPECT_EQ(editor.document().changeMark(0), syn::ChangeMark::Modified);

    editor.setCaret({0, 0});
    editor.setBlock({0, 0}, {0, 1});
    EXPECT_EQ(editor.searchReplace("nothing", "x", syn::ssoReplaceAll), 0);
    EXPECT_EQ(editor.blockEnd(), (Point{0, 1}));
    EXPECT_EQ(editor.selText(), "a");
}

TEST(Search, MatchAcrossTheBufferGap)
{
    // Deleting the X leaves the buffer's gap between a and b.
    Editor editor;
    editor.setText("1aXb2\naXb");
    for (int line = 0; line <= 1; ++line) {
        editor.setCaret({line, line == 0 ? 2 : 1});
        editor.executeCommand(syn::Command::ecDeleteChar);
    }
    editor.setCaret({0, 0});
    EXPECT_EQ(editor.searchReplace("AB", "", 0), 1);
    EXPECT_EQ(editor.blockBegin(), (Point{0, 1}));
    editor.setCaret({0, 0});
    EXPECT_EQ(editor.searchReplace("ab", "c", syn::ssoReplaceAll), 2);
    EXPECT_EQ(editor.document().text(), "1c2\nc");
}

TEST(Search, LineMatcherMapsFoldedMatchesBackToBytes)
{
    syn::LineMatcher matcher("\xC3\x9F"); // ß
    const std::string line = "\xE1\xBA\x9E"
                             "a\xC3\x9F";
    matcher.setLine(line);
    EXPECT_EQ(matcher.find(0), (syn::TextRange{0, 3}));
    EXPECT_EQ(matcher.find(1), (syn::TextRange{4, 6}));
    EXPECT_EQ(matcher.find(5), std::nullopt);
    EXPECT_EQ(syn::foldCase("\xC4\xB0"
                            "A\xC3\x84"),
              "i\xCC\x87"
              "a\xC3\xA4");
}

} // namespace
