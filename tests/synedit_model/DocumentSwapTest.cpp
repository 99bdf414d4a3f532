// Replace-all swaps in a whole new text; its undo and redo swap the texts back and forth and
// hand the column engine what it knew of each text. Its widths, checkpoints and longest width
// must stay those of a fresh walk.
#include "Document.h"
#include "LineColumns.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using syn::Document;
using syn::Line;
using syn::LineColumns;
using syn::Pos;
using syn::TextRange;

constexpr std::int64_t Step = 16; // small, so that short test lines have many checkpoints

// Every match of `pattern`, not overlapping, as the replace-all plans them.
std::vector<TextRange> matchesOf(const std::string &text, const std::string &pattern)
{
    std::vector<TextRange> ranges;
    for (auto at = text.find(pattern); at != std::string::npos;
         at = text.find(pattern, at + pattern.size()))
        ranges.push_back({Pos(at), Pos(at + pattern.size())});
    return ranges;
}

void expectFreshColumns(Document &doc, const LineColumns &columns, const std::string &trace)
{
    const LineColumns fresh(doc, 0, Step);
    ASSERT_EQ(columns.longestWidth(), fresh.longestWidth()) << trace;
    for (Line y = 0; y < doc.lineCount(); ++y)
        ASSERT_EQ(columns.width(y), syn::lineWidth(doc.lineText(y))) << trace << " line " << y;
    ASSERT_TRUE(columns.check()) << trace;
}

// Replace-alls within lines and across line ends, between typing, undo and redo; questions
// build checkpoints on some lines after each step, as paints and caret moves would.
TEST(DocumentSwap, ColumnsAfterReplaceAllUndoAndRedoAreThoseOfTheText)
{
    const std::string alphabet[] = {"a",        "b",    "'", " ", "\t", "\xE4\xB8\xAD",
                                    "\xC3\xA4", "\xFF", "1", "\n"};
    const std::string patterns[] = {"a", "b", "\t", "\xE4\xB8\xAD", "a\n", "\nb", "ab"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto piece = [&](std::size_t kinds) {
            std::string out;
            for (int n = int(rng() % 4); n > 0; --n)
                out += alphabet[rng() % kinds];
            return out;
        };
        Document doc;
        std::string text;
        for (int i = 0; i < 400; ++i)
            text += alphabet[rng() % std::size(alphabet)];
        doc.setText(text);
        const LineColumns columns(doc, 0, Step);
        for (int step = 0; step < 80; ++step) {
            const std::string trace =
                "seed " + std::to_string(seed) + " step " + std::to_string(step);
            switch (rng() % 6) {
            case 0:
            case 1: {
                const std::string pattern = patterns[rng() % std::size(patterns)];
                // Mostly no line end in the replacement: the lines stay where they are.
                const std::string by = piece(std::size(alphabet) - (rng() % 3 ? 1 : 0));
                doc.replaceRanges(matchesOf(doc.text(), pattern), by);
                break;
            }
            case 2:
                doc.insert(Pos(rng() % std::uint32_t(doc.length() + 1)),
                           piece(std::size(alphabet)));
                break;
            case 3:
            case 4:
                doc.undo();
                break;
            case 5:
                doc.redo();
                break;
            }
            for (Line y = 0; y < doc.lineCount(); ++y)
                if (rng() % 2)
                    columns.checkpointAtColumn(y, std::int64_t(rng() % 300));
            // Measuring every line completes its checkpoints: only now and then, so that some
            // swaps find lines known in part.
            ASSERT_TRUE(columns.check()) << trace;
            if (rng() % 3 == 0)
                expectFreshColumns(doc, columns, trace);
            if (testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace
