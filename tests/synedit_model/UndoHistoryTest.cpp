// Tests of undo steps through Document: group undo, explicit groups, the step cap, marks.
#include "Document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace syn;

namespace {

// Types `text` one character at a time from `pos`, each in its own group as the editor does.
void type(Document &doc, Pos pos, const std::string &text)
{
    for (char c : text) {
        doc.beginUndoGroup({0, pos, 0, pos});
        doc.insert(pos, std::string(1, c));
        ++pos;
        doc.endUndoGroup({0, pos, 0, pos});
    }
}

int undoAll(Document &doc)
{
    int steps = 0;
    while (doc.undo())
        ++steps;
    return steps;
}

} // namespace

TEST(UndoHistoryTest, GroupUndoJoinsRunsOfTheSameKind)
{
    struct Case
    {
        const char *name;
        std::function<void(Document &)> edit;
        std::string text;
        int steps;
    };
    const Case cases[] = {
        {"typed run", [](Document &d) { type(d, 3, "hello"); }, "abchellodef", 1},
        {"backspace run",
         [](Document &d) {
             for (Pos p = 5; p > 1; --p)
                 d.erase(p - 1, 1);
         },
         "af", 1},
        {"del run",
         [](Document &d) {
             for (int i = 0; i < 3; ++i)
                 d.erase(1, 1);
         },
         "aef", 1},
        {"typing then deleting", [](Document &d) { type(d, 3, "xy"), d.erase(4, 1); }, "abcxdef",
         2},
        {"caret moved between", [](Document &d) { type(d, 0, "x"), type(d, 3, "y"); }, "xabycdef",
         2},
        {"break between",
         [](Document &d) { type(d, 0, "x"), d.breakUndoCoalescing(), type(d, 1, "y"); }, "xyabcdef",
         2},
        {"save between", [](Document &d) { type(d, 0, "x"), d.markTextAsSaved(), type(d, 1, "y"); },
         "xyabcdef", 2},
        {"line break is its own step", [](Document &d) { type(d, 3, "x\ny"); }, "abcx\nydef", 3},
        {"paste is its own step",
         [](Document &d) { type(d, 0, "x"), d.insert(1, std::string(40, 'p')); },
         "x" + std::string(40, 'p') + "abcdef", 2},
        {"nested groups are one step",
         [](Document &d) {
             d.beginUndoGroup({});
             d.insert(0, "1");
             d.beginUndoGroup({});
             d.erase(3, 2);
             d.endUndoGroup({});
             d.insert(0, "2");
             d.endUndoGroup({});
         },
         "21abef", 1},
        {"empty group is no step",
         [](Document &d) {
             d.beginUndoGroup({});
             d.endUndoGroup({});
         },
         "abcdef", 0},
        {"replaceRange is one step", [](Document &d) { d.replaceRange(1, 5, "\nXY\n"); },
         "a\nXY\nf", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.setText("abcdef");
        c.edit(doc);
        EXPECT_EQ(doc.text(), c.text);
        EXPECT_EQ(undoAll(doc), c.steps);
        EXPECT_EQ(doc.text(), "abcdef");
        while (doc.redo()) {
        }
        EXPECT_EQ(doc.text(), c.text);
        EXPECT_TRUE(doc.check());
    }
}

TEST(UndoHistoryTest, UndoOfATypedRunReturnsTheCaretBeforeItAndRedoTheCaretAfter)
{
    Document doc;
    doc.setText("abc");
    type(doc, 1, "xyz");
    EXPECT_EQ(doc.undo(), (CaretState{0, 1, 0, 1}));
    EXPECT_EQ(doc.text(), "abc");
    EXPECT_FALSE(doc.canUndo());
    EXPECT_EQ(doc.redo(), (CaretState{0, 4, 0, 4}));
    EXPECT_EQ(doc.text(), "axyzbc");
}

TEST(UndoHistoryTest, KeepsAtMostMaxUndoWholeSteps)
{
    Document doc;
    doc.setText("");
    for (int i = 0; i < 1030; ++i) {
        doc.beginUndoGroup({});
        doc.insert(0, "ab\n"); // two actions per step, never joined
        doc.insert(0, "c");
        doc.endUndoGroup({});
    }
    EXPECT_EQ(undoAll(doc), 1024);
    EXPECT_EQ(doc.lineCount(), 6 + 1) << "the six oldest steps stay done";
    EXPECT_TRUE(doc.check());

    doc.setMaxUndo(3);
    while (doc.redo()) {
    }
    EXPECT_EQ(undoAll(doc), 3);
    doc.setMaxUndo(0);
    doc.insert(0, "x");
    EXPECT_FALSE(doc.canUndo());
    EXPECT_TRUE(doc.check());
}

TEST(UndoHistoryTest, NewEditClearsRedo)
{
    Document doc;
    doc.setText("abc");
    doc.insert(0, "x");
    doc.undo();
    ASSERT_TRUE(doc.canRedo());
    doc.insert(3, "y");
    EXPECT_FALSE(doc.canRedo());
    EXPECT_EQ(undoAll(doc), 1);
    EXPECT_EQ(doc.text(), "abc");
}

// Undo puts back the marks a step changed, but a line saved since then differs from the file
// after the undo and so shows Modified.
TEST(UndoHistoryTest, UndoRestoresMarksUnlessSavedInBetween)
{
    constexpr ChangeMark N = ChangeMark::None, M = ChangeMark::Modified, S = ChangeMark::Saved;
    auto marks = [](const Document &doc) {
        std::vector<ChangeMark> m;
        for (Line i = 0; i < doc.lineCount(); ++i)
            m.push_back(doc.changeMark(i));
        return m;
    };
    Document doc;
    doc.setText("l0\nl1\nl2\nl3");
    doc.insert(doc.lineStart(1), "A");
    doc.markTextAsSaved();
    doc.insert(doc.lineStart(3), "B\n");
    EXPECT_EQ(marks(doc), (std::vector<ChangeMark>{N, S, N, M, M}));
    doc.undo();
    EXPECT_EQ(marks(doc), (std::vector<ChangeMark>{N, S, N, N}));
    doc.undo();
    EXPECT_EQ(marks(doc), (std::vector<ChangeMark>{N, M, N, N})) << "line 1 was saved as \"Al1\"";
    doc.redo();
    EXPECT_EQ(marks(doc), (std::vector<ChangeMark>{N, M, N, N}));
    doc.markTextAsSaved();
    doc.undo();
    EXPECT_EQ(marks(doc), (std::vector<ChangeMark>{N, M, N, N}));
    doc.redo();
    doc.undo();
    EXPECT_EQ(marks(doc), (std::vector<ChangeMark>{N, M, N, N}));
    EXPECT_EQ(doc.text(), "l0\nl1\nl2\nl3");
}
