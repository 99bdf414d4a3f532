// Dropping a dragged selection (move or copy to a point, one undo step), and selecting a
// paragraph.
#include "Editor.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace syn;
using enum Command;
using edtest::load;
using edtest::render;

TEST(EditorDrop, MovesOrCopiesTheSelectionAsOneUndoStep)
{
    struct Case
    {
        const char *before;
        Point at;
        bool copy;
        const char *after;
    };
    const Case cases[] = {
        {"ab^XY|cd efg", {0, 7}, false, "abcd ^XY|efg"}, // behind the removed text
        {"ab^XY|cd efg", {0, 0}, false, "^XY|abcd efg"},
        {"ab^XY|cd efg", {0, 7}, true, "abXYcd ^XY|efg"},
        {"ab|XY^cd efg", {0, 7}, false, "abcd ^XY|efg"},       // either direction
        {"a^bc\nd|ef\nghi", {2, 1}, false, "aef\ng^bc\nd|hi"}, // the lines move up
        {"abc\nd^ef\ng|hi", {0, 1}, false, "a^ef\ng|bc\ndhi"},
        {"ab^XY|cd", {0, 11}, false, "abcd     ^XY|"}, // past the end: filled with spaces
        {"ab^XY|cd", {0, 3}, false, "ab^XY|cd"},       // into itself: nothing
        {"ab^XY|cd", {0, 3}, true, "ab^XY|cd"},
        {"ab^XY|cd", {0, 4}, false, "ab^XY|cd"},  // a move onto its own edge: nothing
        {"ab^XY|cd", {0, 2}, true, "ab^XY|XYcd"}, // a copy onto an edge doubles the text
        {"ab^XY|cd", {0, 4}, true, "abXY^XY|cd"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before);
        Editor editor;
        load(editor, c.before);
        const std::string dragged = editor.selText();
        editor.dropSelection(c.at, c.copy);
        EXPECT_EQ(render(editor), c.after);
        EXPECT_EQ(editor.selText(), dragged);
        editor.executeCommand(ecUndo);
        EXPECT_EQ(render(editor), c.before) << "one undo step puts text and selection back";
        EXPECT_FALSE(editor.document().canUndo());
    }
}

TEST(EditorDrop, AColumnBlockLandsAsABlock)
{
    Editor editor;
    load(editor, "a|bcd\nefgh\nijkl");
    edtest::run(editor, {ecColSelDown, ecColSelRight, ecColSelRight});
    ASSERT_EQ(editor.selText(), "bc\nfg");
    int reports = 0;
    editor.setStatusCallback([&reports](std::uint32_t) { ++reports; });
    editor.dropSelection({2, 2}, false);
    EXPECT_EQ(editor.document().text(), "ad\neh\nijbckl\n  fg");
    EXPECT_EQ(reports, 1) << "the drop is one command";
    editor.executeCommand(ecUndo);
    EXPECT_EQ(editor.document().text(), "abcd\nefgh\nijkl");
    EXPECT_EQ(editor.selectionMode(), SelectionMode::Column);
    EXPECT_EQ(editor.selText(), "bc\nfg");
    EXPECT_FALSE(editor.document().canUndo());
}

TEST(EditorSelect, AParagraphReachesToTheBlankLinesAroundIt)
{
    struct Case
    {
        Line y;
        const char *after;
    };
    const Case cases[] = {
        {3, "p1\np2\n\n^p3 x\np4\n|  \np5"},
        {4, "p1\np2\n\n^p3 x\np4\n|  \np5"},
        {6, "p1\np2\n\np3 x\np4\n  \n^p5|"}, // the last line: up to its end
        {0, "^p1\np2\n|\np3 x\np4\n  \np5"},
    };
    for (const Case &c : cases) {
        Editor editor;
        load(editor, "p1\np2\n\np3 x\np4\n  \np5");
        editor.selectParagraphAt(c.y);
        EXPECT_EQ(render(editor), c.after) << c.y;
    }
}

} // namespace
