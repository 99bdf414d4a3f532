// Quick search labels, trimming, strict integer parsing and the replace report.
#include "QuickSearch.h"
#include "IntegerText.h"
#include "ReplaceReport.h"

#include <gtest/gtest.h>

namespace {

TEST(QuickSearch, TrimsAndLabels)
{
    const std::string text = "ab AB aB\n\xC3\xA4 \xC3\x84\n  zwei  zwei";
    const syn::SplitView view{std::string_view(text).substr(0, 5),
                              std::string_view(text).substr(5)};
    // The label tells two zeros apart: "[0]" when trimming leaves nothing to search, "[ 0 ]" when
    // a search found nothing. Blanks inside the text stay, so "zwei  zwei" needs both of them to
    // match.
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"ab", "ab", "[ 3 ]"},
        {" ab\t", "ab", "[ 3 ]"}, // trimmed for the count and the highlight
        {"   ", "", "[0]"},       // only blanks: nothing to search
        {"", "", "[0]"},
        {"\xC3\xA4", "\xC3\xA4", "[ 1 ]"},
        {"xyz", "xyz", "[ 0 ]"},
        {"\x01zwei\x1F", "zwei", "[ 2 ]"},
        {"zwei  zwei", "zwei  zwei", "[ 1 ]"},
    };
    for (const auto &[box, searchString, label] : cases) {
        const search::QuickCount result = search::quickSearchCount(view, box);
        EXPECT_EQ(result.searchString, searchString) << box;
        EXPECT_EQ(result.label, label) << box;
    }
    // Where char is signed these bytes are negative, so a plain signed comparison with the blank
    // would trim them away.
    EXPECT_EQ(search::trimSearchText("\xC3\xA4 "), "\xC3\xA4"); // bytes from 0x80 stay
}

TEST(StrToInt, Accepts)
{
    // The lowest value is written as a difference because 2147483648 alone does not fit a 32-bit
    // int.
    const std::pair<const char *, std::int32_t> cases[] = {
        {"12", 12},
        {" 12", 12},
        {"\t 12", 12},
        {"+12", 12},
        {"-3", -3},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(search::StrToInt(text), value) << text;
}

TEST(StrToInt, RejectsWithTheTextInQuotes)
{
    // Blanks are accepted in front but not behind, and a line feed not even in front. The two
    // ten-digit numbers lie one beyond each end of the 32-bit range.
    for (const char *text :
         {"", " ", "12 ", "12a", "a12", "+", "-", "+-1", "1 2", "2147483648", "-2147483649",
          "99999999999999999999", "$10", "0x10", "1.5", "\n12", "\xEF\xBC\x91"}) {
        // Caught by hand because the message is checked too; ADD_FAILURE lets the remaining texts
        // run.
        try {
            search::StrToInt(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const search::InvalidIntegerError &error) {
            EXPECT_EQ(error.what(), "\"" + std::string(text) + "\" is an invalid integer");
        }
    }
}

TEST(ReplaceReport, TwoLines)
{
    // The replacement is reported untrimmed: of the two blanks after the colon, one belongs to the
    // label and one to " x ".
    EXPECT_EQ(search::replaceReport("abc", " x "), "Gesucht: abc\r\nErsetzt:  x ");
}

} // namespace
