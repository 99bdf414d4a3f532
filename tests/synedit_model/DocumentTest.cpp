// Tests of Document: lines, edits, change marks, bookmarks, undo steps and listeners.
#include "Document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace syn;

namespace {

std::vector<ChangeMark> marksOf(const Document &doc)
{
    std::vector<ChangeMark> marks;
    for (Line i = 0; i < doc.lineCount(); ++i)
        marks.push_back(doc.changeMark(i));
    return marks;
}

constexpr ChangeMark N = ChangeMark::None;
constexpr ChangeMark M = ChangeMark::Modified;
constexpr ChangeMark S = ChangeMark::Saved;

} // namespace

TEST(DocumentTest, LinesOfText)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"\n", {"", ""}},
        {"ab\ncd\r\n\nef\n", {"ab", "cd\r", "", "ef", ""}},
        {std::string("\xff\xfe\n\0x", 5), {"\xff\xfe", std::string("\0x", 2)}},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.setText(c.text);
        ASSERT_TRUE(doc.check()) << c.text;
        EXPECT_EQ(doc.text(), c.text);
        ASSERT_EQ(doc.lineCount(), Line(c.lines.size())) << c.text;
        for (Line i = 0; i < doc.lineCount(); ++i) {
            EXPECT_EQ(doc.lineText(i), c.lines[i]);
            EXPECT_EQ(doc.lineLength(i), Pos(c.lines[i].size()));
            EXPECT_EQ(doc.lineOfPos(doc.lineStart(i)), i);
        }
        EXPECT_EQ(doc.lineStart(doc.lineCount()), doc.length() + 1);
        EXPECT_EQ(marksOf(doc), std::vector<ChangeMark>(c.lines.size(), N));
    }
}

TEST(DocumentTest, EditsMarkTouchedLinesAndSaveTurnsThemSaved)
{
    Document doc;
    doc.setText("one\ntwo\nthree");
    doc.insert(doc.lineStart(1) + 1, "X\nY");
    EXPECT_EQ(doc.text(), "one\ntX\nYwo\nthree");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{N, M, M, N}));
    doc.markTextAsSaved();
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{N, S, S, N}));
    doc.erase(doc.lineStart(2) + 2, 2); // "o\n" joins "Yw" and "three"
    EXPECT_EQ(doc.text(), "one\ntX\nYwthree");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{N, S, M}));
    EXPECT_TRUE(doc.check());
}

TEST(DocumentTest, UndoRestoresTextMarksAndCaret)
{
    Document doc;
    doc.setText("alpha\nbeta\ngamma");
    const CaretState before{1, 0, 1, 0, SelectionMode::Normal};
    const CaretState after{2, 3, 2, 3, SelectionMode::Normal};
    doc.beginUndoGroup(before);
    doc.erase(doc.lineStart(1), 5);
    doc.insert(doc.lineStart(1), "B\nC\nD");
    doc.endUndoGroup(after);
    EXPECT_EQ(doc.text(), "alpha\nB\nC\nDgamma");
    EXPECT_EQ(doc.undo(), before);
    EXPECT_EQ(doc.text(), "alpha\nbeta\ngamma");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{N, N, N}));
    EXPECT_FALSE(doc.canUndo());
    EXPECT_EQ(doc.redo(), after);
    EXPECT_EQ(doc.text(), "alpha\nB\nC\nDgamma");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{N, M, M, M}));
    EXPECT_TRUE(doc.check());
}
