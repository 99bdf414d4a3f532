// Tests of Document: lines, edits, change marks, bookmarks, undo steps and listeners.
#include "Document.h"

#include <gtest/gtest.h>

#include <optional>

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

// An empty text is no line (an empty file) unless it was set as one empty line (a file of one
// line end); edits and their undo keep that, until the next text is set.
TEST(DocumentTest, AnEmptyTextIsNoLineOrOneEmptyLine)
{
    Document doc;
    EXPECT_EQ(doc.fileLineCount(), 0);
    doc.setText("", true);
    EXPECT_EQ(doc.lineCount(), 1);
    EXPECT_EQ(doc.fileLineCount(), 1);
    doc.insert(0, "x\ny");
    EXPECT_EQ(doc.fileLineCount(), 2);
    doc.erase(0, 3);
    EXPECT_EQ(doc.fileLineCount(), 1);
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.fileLineCount(), 1);
    doc.setText("");
    EXPECT_EQ(doc.fileLineCount(), 0);
    doc.setText("ab", true);
    doc.erase(0, 2);
    EXPECT_EQ(doc.fileLineCount(), 0);
    doc.setText("\n");
    EXPECT_EQ(doc.fileLineCount(), 2);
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

TEST(DocumentTest, BookmarksMoveWithTheirLinesAndVanishWithThem)
{
    struct Case
    {
        const char *name;
        Pos pos;
        Pos eraseLength; // 0: insert `bytes` instead
        const char *bytes;
        std::optional<Line> line; // where the bookmark set on line 2 ends up
    };
    // Text "l0\nl1\nl2\nl3\n": line 2 starts at 6.
    const Case cases[] = {
        {"insert lines above", 1, 0, "a\nb\n", 4},
        {"insert lines at its start", 6, 0, "x\n", 3},
        {"insert a line break inside it", 7, 0, "\n", 2},
        {"insert below", 9, 0, "\n\n", 2},
        {"erase a line above", 0, 3, "", 1},
        {"erase the whole line", 6, 3, "", std::nullopt},
        {"erase its line end only", 8, 1, "", 2},
        {"join it to the line above", 5, 1, "", 1},
        {"erase from mid line above into it", 4, 3, "", 1},
        {"erase from its start into the next", 6, 4, "", std::nullopt},
        {"erase from above over it", 4, 6, "", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc;
        doc.setText("l0\nl1\nl2\nl3\n");
        doc.setBookmark(3, 2, 7);
        if (c.eraseLength > 0)
            doc.erase(c.pos, c.eraseLength);
        else
            doc.insert(c.pos, c.bytes);
        const auto mark = doc.bookmark(3);
        EXPECT_EQ(mark.has_value(), c.line.has_value());
        if (mark && c.line) {
            EXPECT_EQ(mark->line, *c.line);
            EXPECT_EQ(mark->column, 7);
        }
        EXPECT_TRUE(doc.check());
    }
    Document doc;
    doc.setText("a\nb");
    doc.setBookmark(0, 99, -4);
    EXPECT_EQ(doc.bookmark(0), (Bookmark{1, 0}));
    doc.setBookmark(Document::BookmarkCount, 0, 0);
    EXPECT_FALSE(doc.bookmark(Document::BookmarkCount));
    doc.setText("x");
    EXPECT_FALSE(doc.bookmark(0)) << "a new text clears bookmarks";
}

TEST(DocumentTest, ListenersHearWhichLinesWereReplaced)
{
    struct Call
    {
        Line first, removed, inserted;
        bool operator==(const Call &) const = default;
    };
    std::vector<Call> calls;
    auto listener = [](void *context, Line first, Line removed, Line inserted) {
        static_cast<std::vector<Call> *>(context)->push_back({first, removed, inserted});
    };
    Document doc;
    doc.addListener(listener, &calls);
    doc.setText("a\nb\nc");
    doc.insert(2, "x\ny\n");
    doc.erase(0, 4);
    doc.undo();
    doc.replaceRange(0, doc.length(), "");
    doc.removeListener(listener, &calls);
    doc.insert(0, "ignored");
    const std::vector<Call> expected = {{0, 1, 3}, {1, 1, 3}, {0, 3, 1}, {0, 1, 3}, {0, 5, 1}};
    EXPECT_EQ(calls, expected);
}

// Replacing the whole text builds the new one beside the old; undo and redo restore both texts
// exactly and exchange them without a copy.
TEST(DocumentTest, ReplacingTheWholeTextIsOneStep)
{
    std::string before;
    std::string after;
    for (int i = 0; i < 20000; ++i) {
        const std::string rest = " " + std::to_string(i) + (i % 7 ? "\n" : "\r\n");
        before += "line" + rest;
        after += "row" + rest;
    }
    // EXPECT_TRUE on the comparisons keeps a failure from printing both texts.
    Document doc;
    doc.setText(before);
    doc.insert(0, "x");
    const char *oldStorage = doc.view().first.data();
    doc.beginUndoGroup({1, 1, 1, 1});
    doc.replaceRange(0, doc.length(), after);
    doc.endUndoGroup({2, 2, 2, 2});
    const char *newStorage = doc.view().first.data();
    EXPECT_TRUE(doc.text() == after);
    EXPECT_EQ(doc.lineCount(), 20001);
    EXPECT_EQ(doc.changeMark(19999), ChangeMark::Modified);
    EXPECT_EQ(doc.undo(), (CaretState{1, 1, 1, 1}));
    EXPECT_TRUE(doc.text() == "x" + before);
    EXPECT_EQ(doc.view().first.data(), oldStorage) << "undo copies no text";
    EXPECT_EQ(doc.changeMark(0), ChangeMark::Modified) << "from the edit before";
    EXPECT_EQ(doc.changeMark(19999), ChangeMark::None);
    EXPECT_EQ(doc.redo(), (CaretState{2, 2, 2, 2}));
    EXPECT_TRUE(doc.text() == after);
    EXPECT_EQ(doc.view().first.data(), newStorage) << "redo copies no text";
    EXPECT_TRUE(doc.check());
    doc.replaceRange(0, doc.length(), "");
    EXPECT_EQ(doc.text(), "");
    EXPECT_TRUE(doc.check());
    doc.undo();
    doc.undo();
    doc.undo();
    EXPECT_TRUE(doc.text() == before);
    EXPECT_FALSE(doc.canUndo());
    EXPECT_TRUE(doc.check());
}

// Replacing many ranges at once: lines without a range keep their marks and bookmarks, undo and
// redo bring both texts back, and a saved state in between marks only the changed lines.
TEST(DocumentTest, ReplacingRangesKeepsTheLinesWithoutOne)
{
    Document doc;
    doc.setText("ab\nxx\nab\nyy\nab");
    doc.insert(3, "x"); // line 1 Modified
    doc.markTextAsSaved();
    doc.insert(10, "y"); // line 3 Modified
    doc.setBookmark(0, 1, 2);
    doc.setBookmark(1, 4, 1);
    const std::vector<ChangeMark> before = marksOf(doc);
    const std::vector<TextRange> ranges = {{1, 2}, {8, 8}, {15, 16}};
    doc.replaceRanges(ranges, "ZZ");
    EXPECT_EQ(doc.text(), "aZZ\nxxx\naZZb\nyyy\naZZ");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{M, S, M, M, M}));
    EXPECT_EQ(doc.bookmark(0), (Bookmark{1, 2}));
    EXPECT_EQ(doc.bookmark(1), (Bookmark{4, 1}));
    doc.undo();
    EXPECT_EQ(doc.text(), "ab\nxxx\nab\nyyy\nab");
    EXPECT_EQ(marksOf(doc), before);
    doc.redo();
    doc.markTextAsSaved();
    doc.undo();
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{M, S, M, S, M}));
    EXPECT_TRUE(doc.check());

    // Undone, saved and redone: undoing once more gives back the marks of the saved text.
    doc.setText("ab\nab");
    doc.insert(0, "x");
    doc.replaceRanges(std::vector<TextRange>{{1, 2}, {4, 5}}, "Z");
    doc.undo();
    doc.markTextAsSaved();
    doc.redo();
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{M, M}));
    doc.undo();
    EXPECT_EQ(doc.text(), "xab\nab");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{S, N}));

    // A line end among the replaced bytes: the lines from the first range to the last are new.
    doc.setText("ab\nxx\nab");
    doc.setBookmark(0, 1, 0);
    doc.replaceRanges(std::vector<TextRange>{{0, 1}, {7, 8}}, "\n");
    EXPECT_EQ(doc.text(), "\nb\nxx\na\n");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{M, M, M, M, M}));
    EXPECT_FALSE(doc.bookmark(0).has_value());
    doc.undo();
    EXPECT_EQ(doc.text(), "ab\nxx\nab");
    EXPECT_EQ(marksOf(doc), (std::vector<ChangeMark>{N, N, N}));
    EXPECT_TRUE(doc.check());
}

TEST(DocumentTest, OutOfRangeArgumentsAreClamped)
{
    Document doc;
    doc.setText("ab\ncd");
    doc.insert(-5, "<");
    doc.insert(99, ">");
    doc.erase(4, 99);
    doc.erase(-3, 1);
    EXPECT_EQ(doc.text(), "ab\n");
    EXPECT_EQ(doc.charAt(-1), '\0');
    EXPECT_EQ(doc.charAt(3), '\0');
    EXPECT_EQ(doc.lineText(7), "");
    EXPECT_EQ(doc.lineLength(-1), 0);
    EXPECT_EQ(doc.lineOfPos(99), 1);
    EXPECT_EQ(doc.changeMark(5), ChangeMark::None);
    EXPECT_TRUE(doc.check());
}

// Readying a far edit point moves where edits are cheap and nothing else: the text, undo and
// the line index stay as they were.
TEST(DocumentTest, ReadyingAFarEditPointChangesNothingButWhereEditsAreCheap)
{
    std::string text;
    for (int i = 0; i < 40'000; ++i)
        text += "zeile " + std::to_string(i) + "\n";
    Document doc;
    doc.setText(text);
    doc.insert(10, "A");
    doc.prepareEditAt(20);
    EXPECT_EQ(doc.editPoint(), 11) << "a near edit point stays";
    const Pos far = Pos(text.size()) - 5;
    doc.prepareEditAt(far);
    EXPECT_EQ(doc.editPoint(), far);
    std::string edited = text;
    edited.insert(10, "A");
    EXPECT_EQ(doc.text(), edited);
    EXPECT_TRUE(doc.check());
    doc.insert(far, "B");
    doc.prepareEditAt(-5);
    EXPECT_EQ(doc.editPoint(), 0) << "clamped";
    doc.undo();
    doc.undo();
    EXPECT_EQ(doc.text(), text);
    EXPECT_EQ(doc.lineStart(39'999), Pos(text.rfind("zeile")));
    EXPECT_TRUE(doc.check());
}
