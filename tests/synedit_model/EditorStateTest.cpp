// Caret corrections, selection modes, bookmarks, clipboard, undo grouping, change marks and
// the editor's search and replace-all, against the editor's public interface.
#include "Editor.h"
#include "EditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace syn;
using enum Command;
using edtest::load;
using edtest::render;

TEST(EditorCaret, CorrectionsOfLineAndColumn)
{
    const std::string longest80(80, 'x');
    const std::string longest2000(2000, 'x');
    struct Case
    {
        std::string text;
        Line y;
        std::int64_t x;
        Point expected;
    };
    const Case cases[] = {
        {"a\nb\nc", -1, 0, {0, 0}},
        {"a\nb\nc", -4, 0, {0, 0}},
        {"a\nb\nc", 98, 0, {2, 0}},
        {"", 4, 0, {0, 0}},
        {"abc", 0, -1, {0, 0}},
        {"abc", 0, -8, {0, 0}},
        {"0123456789\n" + longest80, 0, 199, {0, 199}}, // empty space behind the line
        {"0123456789\n" + longest80, 0, 4999, {0, 1023}},
        {"0123456789\n" + longest2000, 0, 4999, {0, 2000}},
        {"\tab", 0, 4, {0, 4}}, // inside a tab it stays
        {"\tab", 0, 8, {0, 8}},
        {"a\xE6\x97\xA5"
         "b",
         0,
         2,
         {0, 1}}, // second cell of a wide character
        {"a\xE6\x97\xA5"
         "b",
         0,
         3,
         {0, 3}},
    };
    for (const Case &c : cases) {
        Editor editor;
        editor.setText(c.text);
        editor.setCaret({c.y, editor.caret().column});
        editor.setCaret({editor.caret().line, c.x});
        EXPECT_EQ(editor.caret(), c.expected) << c.text.substr(0, 20) << " " << c.y << " " << c.x;
        editor.setCaret({c.y, c.x});
        EXPECT_EQ(editor.caret(), c.expected);
    }
}

TEST(EditorCaret, TheLineIsSetFirstAndAMoveEndsTheSelection)
{
    Editor editor;
    editor.setText("abcdefgh\nab\n\tx");
    editor.setCaret({0, 6});
    editor.setCaret({1, editor.caret().column});
    EXPECT_EQ(editor.caret(), (Point{1, 6})); // the column stays, behind the line
    editor.setCaret({2, editor.caret().column});
    EXPECT_EQ(editor.caret(), (Point{2, 6})); // inside the tab
    editor.setBlock({0, 0}, {0, 2});
    EXPECT_EQ(editor.selText(), "ab");
    std::uint32_t changes = 0;
    editor.setStatusCallback([&](std::uint32_t c) { changes |= c; });
    editor.setCaret({editor.caret().line, 1});
    EXPECT_FALSE(editor.selAvail());
    EXPECT_EQ(changes & (scCaretX | scSelection), scCaretX | scSelection);
    editor.setBlock({0, 1}, {0, 1});
    EXPECT_FALSE(editor.selAvail());
    EXPECT_EQ(editor.selText(), "");
}

TEST(EditorSelection, ModesNormalColumnAndLine)
{
    Editor editor;
    load(editor, "ab|cd\nefgh\nijkl");
    editor.executeCommand(ecLineSelect);
    editor.executeCommand(ecSelDown);
    EXPECT_EQ(editor.selectionMode(), SelectionMode::Line);
    EXPECT_EQ(editor.selText(), "abcd\nefgh\n");
    EXPECT_EQ(editor.blockBegin(), (Point{0, 0}));
    EXPECT_EQ(editor.blockEnd(), (Point{2, 0}));
    editor.typeText("x"); // typing replaces the whole lines
    EXPECT_EQ(render(editor), "x|ijkl");

    load(editor, "ab|cd\nefgh\nijkl");
    editor.executeCommand(ecColumnSelect);
    edtest::run(editor, {ecSelDown, ecSelRight});
    EXPECT_EQ(editor.selectionMode(), SelectionMode::Column);
    EXPECT_EQ(editor.selText(), "c\ng");
    editor.typeText("x");
    EXPECT_EQ(editor.document().text(), "abxd\nefh\nijkl");
    edtest::run(editor, {ecSelDown}); // the mode chosen stays for the next selection
    EXPECT_EQ(editor.selectionMode(), SelectionMode::Column);

    editor.executeCommand(ecNormalSelect);
    load(editor, "ab|cd\nefgh\nijkl");
    editor.executeCommand(ecSelDown);
    EXPECT_EQ(editor.selText(), "cd\nef");
    editor.executeCommand(ecSelectAll);
    EXPECT_EQ(editor.selText(), "abcd\nefgh\nijkl");
    EXPECT_EQ(editor.caret(), (Point{2, 4}));

    // Select all takes all of the text in every mode.
    editor.setText("abcdef\nx");
    editor.executeCommand(ecColumnSelect);
    editor.executeCommand(ecSelectAll);
    EXPECT_EQ(editor.selText(), "abcdef\nx");
    editor.executeCommand(ecLineSelect);
    editor.executeCommand(ecSelectAll);
    EXPECT_EQ(editor.selText(), "abcdef\nx\n");
}

TEST(EditorSelection, WordAndLineByTheMouse)
{
    Editor editor;
    editor.setText("ist ein TextEditor f\xC3\xBCr z.B. Sch\xC3\xB6n");
    editor.selectWordAt({0, 30});
    EXPECT_EQ(editor.selText(), "Sch\xC3\xB6n");
    editor.selectWordAt({0, 23});
    EXPECT_EQ(editor.selText(), "z");
    editor.selectWordAt({0, 25});
    EXPECT_EQ(editor.selText(), "B");
    editor.selectWordAt({0, 20});
    EXPECT_EQ(editor.selText(), "f\xC3\xBCr");
    editor.setText("ab\ncd");
    editor.selectLineAt(0);
    EXPECT_EQ(editor.selText(), "ab\n");
}

TEST(EditorBookmarks, SetMoveClearAndGoTo)
{
    Editor editor;
    std::string text;
    for (int i = 1; i <= 20; ++i)
        text += "line " + std::to_string(i) + "\n";
    editor.setText(text);
    editor.setCaret({9, 3});
    EXPECT_TRUE(editor.handleKey(Key::D3, Mods::Ctrl | Mods::Shift));
    editor.setCaret({1, 0});
    EXPECT_TRUE(editor.handleKey(Key::D3, Mods::Ctrl));
    EXPECT_EQ(editor.caret(), (Point{9, 3}));

    // An unset bookmark: nothing happens.
    editor.setCaret({4, 1});
    editor.executeCommand(ecGotoMarker7);
    EXPECT_EQ(editor.caret(), (Point{4, 1}));

    // Set on another line: it moves here.
    editor.executeCommand(ecSetMarker3);
    editor.setCaret({0, 0});
    editor.executeCommand(ecGotoMarker3);
    EXPECT_EQ(editor.caret(), (Point{4, 1}));

    // It moves with lines inserted above it.
    editor.setCaret({0, 0});
    editor.executeCommand(ecLineBreak);
    editor.executeCommand(ecGotoMarker3);
    EXPECT_EQ(editor.caret(), (Point{5, 1}));

    // Set on its own line (another column): cleared.
    editor.setCaret({editor.caret().line, 4});
    editor.executeCommand(ecSetMarker3);
    editor.setCaret({0, 0});
    editor.executeCommand(ecGotoMarker3);
    EXPECT_EQ(editor.caret(), (Point{0, 0}));

    // Ten independent bookmarks; going to one ends a selection.
    for (int i = 0; i < 10; ++i) {
        editor.setCaret({i, 0});
        editor.executeCommand(static_cast<Command>(static_cast<int>(ecSetMarker0) + i));
    }
    editor.setBlock({14, 0}, {14, 2});
    editor.executeCommand(ecGotoMarker9);
    EXPECT_EQ(editor.caret(), (Point{9, 0}));
    EXPECT_FALSE(editor.selAvail());
}

TEST(EditorClipboard, CutCopyPaste)
{
    Editor editor;
    load(editor, "a^bc|d");
    editor.executeCommand(ecCopy);
    editor.executeCommand(ecEditorBottom);
    editor.executeCommand(ecPaste);
    EXPECT_EQ(render(editor), "abcdbc|");
    load(editor, "a^bc|d");
    editor.executeCommand(ecCut);
    EXPECT_EQ(render(editor), "a|d");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "a^bc|d");
    editor.executeCommand(ecRedo);
    editor.executeCommand(ecPaste);
    editor.executeCommand(ecPaste);
    EXPECT_EQ(render(editor), "abcbc|d");
    editor.executeCommand(ecUndo); // each paste is a step of its own
    EXPECT_EQ(render(editor), "abc|d");

    // Line ends of every kind break lines; pasting replaces the selection.
    load(editor, "x^yy|z");
    editor.paste("1\r\n2\n3\r4", false);
    EXPECT_EQ(render(editor), "x1\n2\n3\n4|z");

    // A column block copied from a column selection pastes back as a column block.
    load(editor, "a|bcd\nefgh\nij");
    editor.executeCommand(ecColumnSelect);
    edtest::run(editor, {ecSelDown, ecSelRight, ecSelRight});
    bool column = false;
    const std::string block = editor.copyText(&column);
    EXPECT_TRUE(column);
    EXPECT_EQ(block, "bc\nfg");
    editor.executeCommand(ecNormalSelect);
    editor.setCaret({1, 3});
    editor.paste(block, column);
    EXPECT_EQ(editor.document().text(), "abcd\nefgbch\nij fg");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(editor.document().text(), "abcd\nefgh\nij");
    // The same through the editor's own store, and past the last line.
    load(editor, "a^bc|d");
    editor.executeCommand(ecColumnSelect);
    edtest::run(editor, {ecSelDown});
    load(editor, "a|bcd\nefgh");
    editor.executeCommand(ecColumnSelect);
    edtest::run(editor, {ecSelDown, ecSelRight});
    editor.executeCommand(ecCopy);
    editor.executeCommand(ecNormalSelect);
    editor.setCaret({1, 0});
    editor.executeCommand(ecPaste);
    EXPECT_EQ(editor.document().text(), "abcd\nbefgh\nf");
}

// No text to paste (an empty clipboard, or one without text): nothing changes and the selection
// stays, also with the editor's own store.
TEST(EditorClipboard, PasteWithoutTextKeepsTextAndSelection)
{
    Editor editor;
    load(editor, "a^bc|d");
    editor.executeCommand(ecPaste); // the editor's store is still empty
    EXPECT_EQ(render(editor), "a^bc|d");
    editor.setClipboardHandlers([](const std::string &, bool) {},
                                [](bool *asColumn) {
                                    *asColumn = false;
                                    return std::string();
                                });
    editor.executeCommand(ecPaste);
    EXPECT_EQ(render(editor), "a^bc|d");
    editor.paste("", true);
    EXPECT_EQ(render(editor), "a^bc|d");
    EXPECT_FALSE(editor.document().canUndo());
}

TEST(EditorUndo, GroupsAndRestoresCaretAndSelection)
{
    Editor editor;
    load(editor, "|");
    for (const char *c : {"a", "b", "c"})
        editor.typeText(c);
    editor.executeCommand(ecLineBreak);
    editor.typeText("d");
    editor.typeText("e");
    EXPECT_EQ(render(editor), "abc\nde|");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abc\n|");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abc|");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "|");
    EXPECT_FALSE(editor.document().canUndo());
    edtest::run(editor, {ecRedo, ecRedo, ecRedo});
    EXPECT_EQ(render(editor), "abc\nde|");

    // A run of deletes is one step; typing after it is another.
    load(editor, "abc|def");
    edtest::run(editor, {ecDeleteLastChar, ecDeleteLastChar, ecDeleteChar, ecDeleteChar});
    editor.typeText("x");
    EXPECT_EQ(render(editor), "ax|f");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "a|f");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abc|def");

    // Typing over a selection: the selection comes back with the text.
    load(editor, "a^bc|d");
    editor.typeText("x");
    editor.typeText("y");
    EXPECT_EQ(render(editor), "axy|d");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "ax|d");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "a^bc|d");
    edtest::run(editor, {ecRedo, ecRedo});
    EXPECT_EQ(render(editor), "axy|d");

    // Undo with nothing to undo changes nothing.
    load(editor, "a^b|c");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "a^b|c");
}

TEST(EditorUndo, KeepsTheLast1024Steps)
{
    Editor editor;
    editor.setText("");
    for (int i = 0; i < 1030; ++i)
        editor.executeCommand(ecLineBreak);
    int undone = 0;
    while (editor.document().canUndo()) {
        editor.executeCommand(ecUndo);
        ++undone;
    }
    EXPECT_EQ(undone, 1024);
    EXPECT_EQ(editor.document().lineCount(), 7);
}

TEST(EditorMarks, EditsMarkLinesAndSavingTurnsThemSaved)
{
    Editor editor;
    editor.setText("a\nb\nc\nd");
    auto marks = [&] {
        std::string out;
        for (Line y = 0; y < editor.document().lineCount(); ++y) {
            const ChangeMark m = editor.document().changeMark(y);
            out.push_back(m == ChangeMark::None ? '.' : m == ChangeMark::Modified ? 'M' : 'S');
        }
        return out;
    };
    EXPECT_EQ(marks(), "....");
    editor.setCaret({1, 1});
    editor.typeText("x");
    EXPECT_EQ(marks(), ".M..");
    editor.markTextAsSaved();
    EXPECT_EQ(marks(), ".S..");
    editor.executeCommand(ecLineBreak);
    EXPECT_EQ(marks(), ".MM..");
    editor.setCaret({4, 0});
    editor.executeCommand(ecBlockIndent);
    EXPECT_EQ(marks(), ".MM.M");
    editor.markTextAsSaved();
    editor.setCaret({0, 0});
    EXPECT_EQ(editor.searchReplace("c", "z", ssoReplaceAll), 1);
    EXPECT_EQ(marks(), ".SSMS");
    // Replace-all marks the lines it changes.
    editor.setText("ab\nxx\nab");
    EXPECT_EQ(editor.searchReplace("b", "c", ssoReplaceAll), 2);
    EXPECT_EQ(marks().front(), 'M');
    EXPECT_EQ(marks().back(), 'M');
}

TEST(EditorSearch, FindAndReplaceAllFromTheCaret)
{
    Editor editor;
    editor.setText("ab\nxx ab AB\nab");
    editor.setCaret({1, 3});
    EXPECT_EQ(editor.searchReplace("AB", "", 0), 1);
    EXPECT_EQ(editor.blockBegin(), (Point{1, 3}));
    EXPECT_EQ(editor.caret(), (Point{1, 5}));
    // No wrap to the start: from behind the last match nothing is found.
    editor.setCaret({2, 2});
    EXPECT_EQ(editor.searchReplace("ab", "", 0), 0);
    EXPECT_EQ(editor.caret(), (Point{2, 2}));
    // From the empty space behind a line, the next line is searched.
    editor.setCaret({0, 29});
    EXPECT_EQ(editor.searchReplace("ab", "", 0), 1);
    EXPECT_EQ(editor.blockBegin(), (Point{1, 3}));

    // Replace-all from line 1, column 1 covers the whole text; the count is returned.
    editor.setCaret({0, 0});
    EXPECT_EQ(editor.searchReplace("ab", "abab", ssoReplaceAll), 4);
    EXPECT_EQ(editor.document().text(), "abab\nxx abab abab\nabab");
    EXPECT_EQ(editor.blockBegin(), (Point{2, 0}));
    EXPECT_EQ(editor.caret(), (Point{2, 4}));
    editor.executeCommand(ecUndo);
    EXPECT_EQ(editor.document().text(), "ab\nxx ab AB\nab");
    EXPECT_EQ(editor.caret(), (Point{0, 0}));
    EXPECT_FALSE(editor.selAvail());
    // An empty search text replaces nothing.
    EXPECT_EQ(editor.searchReplace("", "x", ssoReplaceAll), 0);
    EXPECT_EQ(editor.document().text(), "ab\nxx ab AB\nab");
}

} // namespace

namespace {

TEST(EditorView, EditsScrollWithRoomAroundTheCaret)
{
    Editor editor;
    editor.setWindowSize(5, 20);
    editor.setText(std::string(40, 'x'));
    editor.setCaret({0, 19});
    EXPECT_EQ(editor.leftChar(), 0);
    editor.typeText("a"); // the caret leaves the view to the right: 5 more columns show
    EXPECT_EQ(editor.caret().column, 20);
    EXPECT_EQ(editor.leftChar(), 6);
    editor.setCaret({0, 8});
    EXPECT_EQ(editor.leftChar(), 6); // a move scrolls only when it must
    editor.executeCommand(Command::ecDeleteLastChar);
    EXPECT_EQ(editor.caret().column,
              7); // less than 2 columns from the left edge: 5 show left of it
    EXPECT_EQ(editor.leftChar(), 2);
    editor.setCaret({0, 0});
    EXPECT_EQ(editor.leftChar(), 0);
    // In a narrow view the room is at most (width - 1) / 2 columns.
    editor.setWindowSize(5, 5);
    editor.setCaret({0, 4});
    editor.typeText("b");
    EXPECT_EQ(editor.caret().column, 5);
    EXPECT_EQ(editor.leftChar(), 3);
}

TEST(EditorView, StatusChangesAreReportedOncePerCommand)
{
    Editor editor;
    editor.setText("ab\ncd");
    std::vector<std::uint32_t> reports;
    editor.setStatusCallback([&](std::uint32_t c) { reports.push_back(c); });
    editor.executeCommand(Command::ecSelDown);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], scCaretY | scSelection);
    editor.typeText("x");
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], scCaretX | scCaretY | scSelection | scModified | scText);
    editor.executeCommand(Command::ecDeleteChar); // only the text changes
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], scText);
    editor.markTextAsSaved();
    EXPECT_EQ(reports.back(), scModified);
    editor.executeCommand(Command::ecToggleMode);
    EXPECT_EQ(reports.back(), scInsertMode);
    editor.setFocused(true);
    EXPECT_EQ(reports.back(), scFocus);
    const std::size_t count = reports.size();
    editor.executeCommand(Command::EcFoldLevel1); // nothing changes: nothing is reported
    editor.setCaret(editor.caret());
    EXPECT_EQ(reports.size(), count);
}

} // namespace
