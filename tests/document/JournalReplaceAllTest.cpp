// The undo and redo of a replace-all told apart from other swaps by their bytes, wherever the
// gap of a text buffer splits either side, and the undo's ranges replaying to the text before.
#include "JournalReplaceAll.h"
#include "Journal.h"
#include "Recovery.h"

#include <gtest/gtest.h>

namespace {

using document::JournalReplaceAll;
using Swap = JournalReplaceAll::Swap;

constexpr std::int64_t Pos = 7; // where the first range starts in the document

// The text from `Pos` on as a text buffer holds it, split into two pieces at `split`.
syn::SplitView splitAt(const std::string &text, std::size_t split)
{
    const std::string_view all = text;
    return {all.substr(0, split), all.substr(split)};
}

// A replace-all over the text from `Pos` on, as far as a swap passes it: from the start of the
// first range to the end of the last, the text between them unchanged.
struct Sample
{
    std::string before, after;
    std::vector<syn::TextRange> ranges;
    std::string bytes;
};

Sample sample(const std::vector<std::pair<std::string, std::string>> &matchesThenText,
              const std::string &bytes)
{
    Sample s;
    s.bytes = bytes;
    for (const auto &[match, text] : matchesThenText) {
        const std::int64_t begin = Pos + std::int64_t(s.before.size());
        s.ranges.push_back({begin, begin + std::int64_t(match.size())});
        s.before += match + text;
        s.after += bytes + text;
    }
    return s;
}

// The Undo record written for `restored`, read back as a journal holding it.
document::JournalEdit undoEditOf(const JournalReplaceAll &replaceAll,
                                 const syn::SplitView &restored)
{
    std::string record(replaceAll.undoRecordSize(), '?');
    replaceAll.writeUndoRecord(record.data(), restored);
    document::sealJournalRecords(record);
    const auto contents = document::readJournal(document::encodeJournalHeader({}) + record);
    if (!contents || contents->damaged || contents->edits.size() != 1) {
        ADD_FAILURE() << "the record does not read back";
        return {};
    }
    return contents->edits.front();
}

// "div" → "span" (matches of either case, the last at the end), and deletions of varying
// lengths; the text between them keeps the ranges from taking more room than the text.
std::vector<Sample> samples()
{
    const std::string gap(36, '.');
    return {
        sample({{"div", gap}, {"Div", "<" + gap + ">"}, {"div", ""}}, "span"),
        sample({{"----", gap + gap}, {"-", gap + "x"}, {"--", ""}}, ""),
    };
}

TEST(JournalReplaceAll, RedoAndUndoAreKnownWhereverTheGapsLie)
{
    for (const Sample &sample : samples()) {
        SCOPED_TRACE(sample.after);
        const std::string &before = sample.before, &after = sample.after;
        JournalReplaceAll replaceAll;
        replaceAll.remember(sample.ranges, sample.bytes);
        const std::int64_t at = Pos;
        for (std::size_t x = 0; x <= before.size(); ++x) {
            for (std::size_t y = 0; y <= after.size(); ++y) {
                SCOPED_TRACE(testing::Message() << "split " << x << ", " << y);
                EXPECT_EQ(replaceAll.swapOf(at, splitAt(before, x), splitAt(after, y)), Swap::Redo);
                ASSERT_EQ(replaceAll.swapOf(at, splitAt(after, y), splitAt(before, x)), Swap::Undo);
                const document::JournalEdit undo = undoEditOf(replaceAll, splitAt(before, x));
                EXPECT_EQ(document::journalRangesApplied(after, undo, at), before);
            }
        }
    }
}

TEST(JournalReplaceAll, OtherSwapsAreNotTakenForIt)
{
    const Sample sample = samples().front();
    JournalReplaceAll replaceAll;
    replaceAll.remember(sample.ranges, sample.bytes);
    const std::string &before = sample.before, &after = sample.after;
    std::string gapChanged = after;
    gapChanged[10] = '_';
    std::string rangeChanged = after;
    rangeChanged[1] = 'P';
    const struct
    {
        const char *name;
        std::int64_t pos;
        std::string removed, inserted;
    } cases[] = {
        {"elsewhere", Pos + 1, before, after},
        {"text between the ranges differs", Pos, before, gapChanged},
        {"a range holds other bytes", Pos, before, rangeChanged},
        {"one byte more", Pos, before, after + "x"},
        {"the undo of another text", Pos, gapChanged, before},
        {"the text unchanged", Pos, before, before},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(replaceAll.swapOf(c.pos, splitAt(c.removed, 3), splitAt(c.inserted, 5)),
                  Swap::Other);
    }
    replaceAll.forget();
    EXPECT_EQ(replaceAll.swapOf(Pos, splitAt(before, 0), splitAt(after, 0)), Swap::Other);
}

TEST(JournalReplaceAll, DenseMatchesAreJournaledAsTheTextInstead)
{
    // Every byte a match: the ranges would be far larger than the text they stand for.
    const std::string before(40, 'a'), after(40, 'b');
    std::vector<syn::TextRange> ranges;
    for (std::int64_t i = 0; i < 40; ++i)
        ranges.push_back({Pos + i, Pos + i + 1});
    JournalReplaceAll replaceAll;
    replaceAll.remember(ranges, "b");
    EXPECT_EQ(replaceAll.swapOf(Pos, splitAt(before, 9), splitAt(after, 9)), Swap::Other);
    EXPECT_EQ(replaceAll.swapOf(Pos, splitAt(after, 9), splitAt(before, 9)), Swap::Other);
}

} // namespace
