// Tests of LineState: the document's unsaved-edit query, which it answers from its count of
// Modified lines, and marks made only when the first line gets one.
#include "LineState.h"
#include "Document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace syn;

namespace {

// The query must say what a scan of every line's mark says.
bool scanForModified(const Document &doc)
{
    for (Line y = 0; y < doc.lineCount(); ++y) {
        if (doc.changeMark(y) == ChangeMark::Modified)
            return true;
    }
    return false;
}

} // namespace

TEST(LineStateTest, HasModifiedLinesFollowsEditsUndoAndSave)
{
    struct Step
    {
        const char *name;
        std::function<void(Document &)> run;
        bool modified;
    };
    const std::vector<Step> steps = {
        {"a new text", [](Document &d) { d.setText("l0\nl1\nl2"); }, false},
        {"typing", [](Document &d) { d.insert(d.lineStart(1), "A"); }, true},
        {"undo to the opened text", [](Document &d) { d.undo(); }, false},
        {"redo", [](Document &d) { d.redo(); }, true},
        {"save", [](Document &d) { d.markTextAsSaved(); }, false},
        {"new lines", [](Document &d) { d.insert(d.lineStart(2), "B\nC\n"); }, true},
        {"undo to the saved text", [](Document &d) { d.undo(); }, false},
        // The file holds "Al1": undoing the saved edit makes the text differ from it again.
        {"undo past the save", [](Document &d) { d.undo(); }, true},
        // Marks tell edits, not a comparison with the file: a redo marks its lines again.
        {"redo to the saved text", [](Document &d) { d.redo(); }, true},
        {"joining lines", [](Document &d) { d.erase(d.lineStart(1) - 1, 1); }, true},
        {"save again", [](Document &d) { d.markTextAsSaved(); }, false},
        {"replace ranges",
         [](Document &d) {
             const std::vector<TextRange> ranges = {{0, 1}, {3, 4}};
             d.replaceRanges(ranges, "xy");
         },
         true},
        {"undo the replace", [](Document &d) { d.undo(); }, false},
        {"erase everything", [](Document &d) { d.erase(0, d.length()); }, true},
        {"a new text again", [](Document &d) { d.setText("z"); }, false},
    };
    Document doc;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.run(doc);
        EXPECT_EQ(doc.hasModifiedLines(), step.modified);
        EXPECT_EQ(doc.hasModifiedLines(), scanForModified(doc));
        EXPECT_TRUE(doc.check());
    }
}

// A fresh text has no array of marks until a line gets one; lines inserted and removed before
// that must still be counted, so the first mark lands on the right line.
TEST(LineStateTest, MarksMadeOnlyForTheFirstMarkLandOnTheirLines)
{
    LineState state;
    state.reset(5);
    state.insertLines(2, 3, ChangeMark::None, 2); // 8 lines
    state.removeLines(1, 2, 1);                   // 6 lines
    state.setMark(4, ChangeMark::None);
    std::uint8_t copied[6] = {9, 9, 9, 9, 9, 9};
    state.copyMarks(copied, 0, 6);
    EXPECT_TRUE(std::all_of(std::begin(copied), std::end(copied),
                            [](std::uint8_t m) { return m == std::uint8_t(ChangeMark::None); }));
    state.markSaved();
    EXPECT_EQ(state.modifiedCount(), 0);

    state.setMark(5, ChangeMark::Modified);
    state.insertLines(0, 1, ChangeMark::Modified, 0); // 7 lines
    ASSERT_EQ(state.lines(), 7);
    for (Line line = 0; line < 7; ++line) {
        EXPECT_EQ(state.mark(line),
                  line == 0 || line == 6 ? ChangeMark::Modified : ChangeMark::None)
            << line;
    }
    EXPECT_EQ(state.modifiedCount(), 2);
    EXPECT_TRUE(state.check());
}

// Millions of lines: the marks come from memory mapped fresh for them, zero without a write,
// also when the array grows and after a reset gives the last one back.
TEST(LineStateTest, MarksOfMillionsOfLinesStartClearInFreshMemory)
{
    constexpr Line many = 3'000'000;
    LineState state;
    for (int round = 0; round < 2; ++round) {
        state.reset(many);
        state.setMark(many - 1, ChangeMark::Modified);
        state.insertLines(many / 2, many, ChangeMark::Saved, many / 2);
        ASSERT_EQ(state.lines(), 2 * many);
        EXPECT_EQ(state.mark(0), ChangeMark::None);
        EXPECT_EQ(state.mark(many / 2 - 1), ChangeMark::None);
        EXPECT_EQ(state.mark(many / 2), ChangeMark::Saved);
        EXPECT_EQ(state.mark(2 * many - 1), ChangeMark::Modified);
        EXPECT_EQ(state.modifiedCount(), 1);
        EXPECT_TRUE(state.check()) << "every other mark is None";
    }
}
