// Tests of the document's unsaved-edit query, which LineState answers from its count of
// Modified lines.
#include "Document.h"

#include <gtest/gtest.h>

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
