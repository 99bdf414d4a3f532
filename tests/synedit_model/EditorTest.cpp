// Editor commands as tables: caret moves and their selecting forms, edits, blocks, bookmarks,
// selection modes, undo grouping and change marks.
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

struct CommandCase
{
    const char *before;
    std::vector<Command> commands;
    const char *after;
};

void runCases(const std::vector<CommandCase> &cases, std::int64_t lines = 5)
{
    for (const CommandCase &c : cases) {
        Editor editor;
        editor.setWindowSize(lines, 40);
        load(editor, c.before);
        std::string names;
        for (const Command command : c.commands) {
            names += std::string(commandName(command)) + " ";
            editor.executeCommand(command);
        }
        EXPECT_EQ(render(editor), c.after) << names << "on\n" << c.before;
    }
}

TEST(EditorMoves, CaretMovesAndTheirSelectingForms)
{
    runCases({
        {"a|bc", {ecRight}, "ab|c"},
        {"abc|\nd", {ecRight}, "abc~|\nd"}, // into the empty space behind the line
        {"a|bc", {ecLeft}, "|abc"},
        {"|abc", {ecLeft}, "|abc"},
        {"ab\n|cd", {ecLeft}, "ab|\ncd"},
        {"ab~~|\ncd", {ecLeft}, "ab~|\ncd"},
        {"abcdef\nab\nab|cdef", {ecUp, ecUp}, "ab|cdef\nab\nabcdef"},
        {"abcd|ef\nab\nabcdef", {ecDown}, "abcdef\nab~~|\nabcdef"},
        {"abcd|ef\nab\nabcdef", {ecDown, ecDown}, "abcdef\nab\nabcd|ef"},
        {"a|b\ncd", {ecDown, ecDown}, "ab\nc|d"},
        {"a|b\ncd", {ecUp}, "a|b\ncd"},
        {"ab|cd", {ecLineStart}, "|abcd"},
        {"ab|cd", {ecLineEnd}, "abcd|"},
        {"ab\ncd|e\nf", {ecEditorTop}, "|ab\ncde\nf"},
        {"ab\nc|de\nfg", {ecEditorBottom}, "ab\ncde\nfg|"},
        {"a|bcd", {ecSelRight, ecSelRight}, "a^bc|d"},
        {"abc|d", {ecSelLeft, ecSelLeft}, "a|bc^d"},
        {"ab\n|cd", {ecSelLeft}, "ab|\n^cd"},
        {"a|b\ncd", {ecSelDown}, "a^b\nc|d"},
        {"ab\nc|d", {ecSelUp}, "a|b\nc^d"},
        {"ab|cd", {ecSelLineStart}, "|ab^cd"},
        {"ab|cd", {ecSelLineEnd}, "ab^cd|"},
        {"ab\nc|d", {ecSelEditorTop}, "|ab\nc^d"},
        {"a|b\ncd", {ecSelEditorBottom}, "a^b\ncd|"},
        {"a|bcd", {ecSelRight, ecSelRight, ecSelLeft}, "a^b|cd"},
        {"a|bcd", {ecSelRight, ecRight}, "abc|d"}, // a plain move drops the selection
        {"a|bcd", {ecSelRight, ecLeft}, "a|bcd"},
    });
}

TEST(EditorMoves, WordMovesFollowTheWordRule)
{
    runCases({
        {"|ab cd", {ecWordRight}, "ab |cd"},
        {"a|b  cd", {ecWordRight}, "ab  |cd"},
        {"ab|.,cd", {ecWordRight}, "ab.,|cd"},
        {"|z.B.", {ecWordRight}, "z|.B."},
        {"z|.B.", {ecWordRight}, "z.|B."},
        {"|Sch\xC3\xB6n x", {ecWordRight}, "Sch\xC3\xB6n |x"},
        {"|a_#$1b-c", {ecWordRight}, "a_#$1b|-c"},
        {"|a\1b\33c\177d e", {ecWordRight}, "a\1b\33c\177d |e"}, // controls belong to words
        {"a b\1c|", {ecWordLeft}, "a |b\1c"},
        {"ab|\ncd", {ecWordRight}, "ab\n|cd"},
        {"ab~~|\ncd", {ecWordRight}, "ab\n|cd"},
        {"ab|", {ecWordRight}, "ab|"},
        {"ab cd|", {ecWordLeft}, "ab |cd"},
        {"ab   |cd", {ecWordLeft}, "|ab   cd"},
        {"x-|", {ecWordLeft}, "x|-"},
        {"ab\n|cd", {ecWordLeft}, "ab|\ncd"},
        {"ab cd~~|", {ecWordLeft}, "ab |cd"},
        {"\xC3\xA4\xC3\xB6 \xC3\xBC|", {ecWordLeft, ecWordLeft}, "|\xC3\xA4\xC3\xB6 \xC3\xBC"},
        {"|ab cd", {ecSelWordRight}, "^ab |cd"},
        {"ab cd|", {ecSelWordLeft}, "ab |cd^"},
    });
}

TEST(EditorMoves, PagesFollowTheViewHeight)
{
    // Ten lines "0" to "9" in a view of three lines.
    const char *text = "|0\n1\n2\n3\n4\n5\n6\n7\n8\n9";
    runCases(
        {
            {text, {ecPageDown}, "0\n1\n2\n|3\n4\n5\n6\n7\n8\n9"},
            {text,
             {ecPageDown, ecPageDown, ecPageDown, ecPageDown},
             "0\n1\n2\n3\n4\n5\n6\n7\n8\n|9"},
            {text, {ecPageDown, ecPageDown, ecPageUp}, "0\n1\n2\n|3\n4\n5\n6\n7\n8\n9"},
            {text, {ecPageBottom}, "0\n1\n|2\n3\n4\n5\n6\n7\n8\n9"},
            {text, {ecPageDown, ecPageDown, ecPageTop}, "0\n1\n2\n3\n4\n5\n|6\n7\n8\n9"},
            {text, {ecSelPageDown}, "^0\n1\n2\n|3\n4\n5\n6\n7\n8\n9"},
            {text, {ecSelPageBottom}, "^0\n1\n|2\n3\n4\n5\n6\n7\n8\n9"},
            {text, {ecPageUp}, text},
            // Scrolling by a line keeps the caret in view.
            {text, {ecScrollDown}, "0\n|1\n2\n3\n4\n5\n6\n7\n8\n9"},
            {"0\n1\n|2\n3\n4", {ecScrollDown}, "0\n1\n|2\n3\n4"},
        },
        3);
}

TEST(EditorMoves, ScrollingByALineMovesTheView)
{
    Editor editor;
    editor.setWindowSize(3, 40);
    editor.setText("0\n1\n2\n3\n4\n5");
    editor.executeCommand(ecScrollDown);
    editor.executeCommand(ecScrollDown);
    EXPECT_EQ(editor.topLine(), 2);
    EXPECT_EQ(editor.caret().line, 2);
    editor.executeCommand(ecScrollUp);
    EXPECT_EQ(editor.topLine(), 1);
    for (int i = 0; i < 9; ++i)
        editor.executeCommand(ecScrollDown);
    EXPECT_EQ(editor.topLine(), 3); // the last line stays at the bottom of the view
}

TEST(EditorMoves, ColumnSelection)
{
    Editor editor;
    editor.setWindowSize(5, 40);
    load(editor, "a|bcd\nxyzw\n12");
    edtest::run(editor, {ecColSelDown, ecColSelRight, ecColSelRight});
    EXPECT_EQ(editor.selectionMode(), SelectionMode::Column);
    EXPECT_EQ(editor.selText(), "bc\nyz");
    EXPECT_EQ(editor.blockBegin(), (Point{0, 1}));
    EXPECT_EQ(editor.blockEnd(), (Point{1, 3}));
    editor.executeCommand(ecColSelDown); // the short line gives what it has
    EXPECT_EQ(editor.selText(), "bc\nyz\n2");
    editor.executeCommand(ecColSelLineStart);
    EXPECT_EQ(editor.selText(), "a\nx\n1");
    editor.executeCommand(ecColSelEditorTop);
    EXPECT_EQ(editor.selText(), "a");
    editor.executeCommand(ecColSelEditorBottom);
    EXPECT_EQ(editor.selText(), "b\ny\n2");
    editor.executeCommand(ecRight); // a plain move ends it; the normal mode stays the default
    EXPECT_FALSE(editor.selAvail());
    editor.executeCommand(ecSelLeft);
    EXPECT_EQ(editor.selectionMode(), SelectionMode::Normal);
}

TEST(EditorEdits, DeletesAndLineBreaks)
{
    runCases({
        {"a|bc", {ecDeleteChar}, "a|c"},
        {"ab|\ncd", {ecDeleteChar}, "ab|cd"},
        {"ab~~|\ncd", {ecDeleteChar}, "ab  |cd"}, // the gap is filled before the join
        {"ab~~|\n", {ecDeleteChar}, "ab~~|"},
        {"ab|", {ecDeleteChar}, "ab|"},
        {"a|\xC3\xA4x", {ecDeleteChar}, "a|x"},
        {"ab|c", {ecDeleteLastChar}, "a|c"},
        {"ab\n|cd", {ecDeleteLastChar}, "ab|cd"},
        {"|ab", {ecDeleteLastChar}, "|ab"},
        {"ab~~|", {ecDeleteLastChar}, "ab~|"},
        {"a\xE4\xB8\xAD|x", {ecDeleteLastChar}, "a|x"},
        {"a^bc|d", {ecDeleteLastChar}, "a|d"},
        {"a^bc|d", {ecDeleteChar}, "a|d"},
        {"ab~~|\ncd^", {ecDeleteChar}, "ab|"}, // joined: the caret goes to the join
        {"ab cd|", {ecDeleteLastWord}, "ab |"},
        {"ab cd  |", {ecDeleteLastWord}, "ab |"},
        {"ab c|d", {ecDeleteLastWord}, "ab |d"},
        {"ab\n|cd", {ecDeleteLastWord}, "ab|cd"},
        {"a.,|b", {ecDeleteLastWord}, "a|b"},
        {"x ab\33cd|", {ecDeleteLastWord}, "x |"}, // a control character is part of a word
        {"|ab\1cd e", {ecDeleteWord}, "| e"},
        {"|ab cd", {ecDeleteWord}, "| cd"},
        {"a|b cd", {ecDeleteWord}, "a| cd"},
        {"ab| cd ef", {ecDeleteWord}, "ab| ef"},
        {"ab|\ncd", {ecDeleteWord}, "ab|cd"},
        {"ab\nc|d\nef", {ecDeleteLine}, "ab\n|ef"},
        {"ab\ncd\ne|f", {ecDeleteLine}, "ab\n|cd"},
        {"a|b", {ecDeleteLine}, "|"},
        {"a|bc\nd", {ecDeleteEOL}, "a|\nd"},
        {"ab |cd", {ecDeleteEOL}, "ab |"}, // a blank of the text stays, now at the end
        {"ab~~|\ncd", {ecDeleteEOL}, "ab~~|\ncd"},
        {"ab|cd", {ecInsertLine}, "ab|\ncd"},
        {"ab|cd", {ecLineBreak}, "ab\n|cd"},
        {"  ab|cd", {ecLineBreak}, "  ab\n  |cd"},   // auto-indent with spaces
        {"\tab|", {ecLineBreak}, "\tab\n~~~~~~~~|"}, // a tab's width, as empty space
        {"  ab|", {ecLineBreak, ecLineBreak}, "  ab\n\n~~|"},
        {" | ab", {ecLineBreak}, " \n | ab"},  // the blank before the break stays
        {"ab |cd", {ecLineBreak}, "ab \n|cd"}, // the blank before the break stays
        {"a^bc|d", {ecLineBreak}, "a\n|d"},
    });
}

TEST(EditorEdits, SmartTab)
{
    runCases({
        // The line above has blanks in columns 5 to 12 and a word from column 13.
        {"abcd        word\nwxyz|rest", {ecTab}, "abcd        word\nwxyz        |rest"},
        // No line above: to the next tab stop.
        {"abcd|x", {ecTab}, "abcd    |x"},
        {"|x", {ecTab}, "        |x"},
        {"abcdefgh|x", {ecTab}, "abcdefgh        |x"},
        // From inside a word of the line above: the rest of it, then the blanks.
        {"ab cdef gh\nx|y", {ecTab}, "ab cdef gh\nx  |y"},
        {"ab cdef gh\nxyz|w", {ecTab}, "ab cdef gh\nxyz     |w"},
        // Lines too short for the caret column are passed over; the nearest long one decides.
        {"ab  cd\na\nxy|z", {ecTab}, "ab  cd\na\nxy  |z"},
        // The end of the word at the end of the line above is a target too.
        {"abc\nab|c", {ecTab}, "abc\nab |c"},
        {"\t\tx\nab|c", {ecTab}, "\t\tx\nab              |c"},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E x\nab|cd",
         {ecTab},
         "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E x\nab     |cd"},
        // A selection is replaced first.
        {"a^bc|d", {ecTab}, "a       |d"},
        // At the end of the line the spaces are empty space.
        {"abc|", {ecTab}, "abc~~~~~|"},
        {"ab cd\nx|", {ecTab}, "ab cd\nx~~|"},
    });
}

TEST(EditorEdits, SmartTabIsOneUndoStep)
{
    Editor editor;
    load(editor, "abcd        word\nw^xy|z");
    editor.executeCommand(ecTab);
    EXPECT_EQ(render(editor), "abcd        word\nw           |z");
    editor.typeText("q");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abcd        word\nw           |z");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abcd        word\nw^xy|z");
    EXPECT_FALSE(editor.document().canUndo());
    editor.executeCommand(ecRedo);
    EXPECT_EQ(render(editor), "abcd        word\nw           |z");
}

TEST(EditorEdits, ASelectionFromInsideATab)
{
    Editor editor;
    editor.setText(" B(\t\tx\nyy");
    editor.setBlock({1, 2}, {0, 5}); // from inside the first tab
    editor.typeText("Q");
    EXPECT_EQ(render(editor), " B(Q|");
    editor.setText(" B(\t\tx\nyy");
    editor.setBlock({0, 5}, {1, 2});
    editor.typeText("Q");
    EXPECT_EQ(render(editor), " B(Q|");
    // Within the line, too.
    editor.setText("\tab");
    editor.setBlock({0, 3}, {0, 9});
    editor.typeText("Q");
    EXPECT_EQ(render(editor), "Q|b");
}

TEST(EditorEdits, BlockIndentAndUnindentByTwo)
{
    runCases({
        {"a|b", {ecBlockIndent}, "  a|b"},
        {"a|b", {ecBlockIndent, ecBlockUnindent}, "a|b"},
        {"   a|b", {ecBlockUnindent}, " a|b"},
        {" a|b", {ecBlockUnindent}, "a|b"},
        {"\ta|b", {ecBlockUnindent}, "\ta|b"},
        {"a^b\n\ncd\nef|", {ecBlockIndent}, "  a^b\n\n  cd\n  ef|"},
        {"a^b\ncd\n|ef",
         {ecBlockIndent},
         "  a^b\n  cd\n|ef"}, // a line where the selection ends at its start stays
        {"  a^b\n cd\n  e|f", {ecBlockUnindent}, "a^b\ncd\ne|f"},
    });
}

TEST(EditorEdits, TypingInsertsOverwritesAndTrims)
{
    struct Case
    {
        const char *before;
        std::vector<const char *> typed;
        const char *after;
        bool overwrite = false;
    };
    const Case cases[] = {
        {"a|b", {"x", "y"}, "axy|b"},
        {"ab~~~|", {"x"}, "ab   x|"}, // the gap behind the line is filled with spaces first
        {"ab|", {" ", " "}, "ab~~|"}, // blanks typed at the end stay empty space
        {"ab|", {" ", " ", "c"}, "ab  c|"},
        {"ab|\ncd", {"  "}, "ab~~|\ncd"},
        {"a|b", {" "}, "a |b"},
        {"a^bc|d", {"x"}, "ax|d"},           // typing replaces the selection
        {"a^bc|def", {"x"}, "ax|def", true}, // and nothing more in overwrite mode
        {"a|bc^def", {"xyz"}, "axyz|def", true},
        {"a|bc", {"xy"}, "axy|", true},
        {"a|bc", {"wxyz"}, "awxyz|", true},
        {"a|\xC3\xA4"
         "c",
         {"x"},
         "ax|c",
         true},
        {"ab|", {"x"}, "abx|", true},
        {"a|b", {"\x01\x1B\x7F"}, "a|b"}, // control characters type nothing
        {"a|b", {"\t"}, "a\t|b"},
    };
    for (const Case &c : cases) {
        Editor editor;
        load(editor, c.before);
        if (c.overwrite)
            editor.executeCommand(ecToggleMode);
        for (const char *t : c.typed)
            editor.typeText(t);
        EXPECT_EQ(render(editor), c.after) << c.before;
    }
}

TEST(EditorEdits, BlanksTypedAtTheEndNeverReachTheText)
{
    Editor editor;
    load(editor, "ab|\ncd");
    editor.typeText("x  ");
    editor.executeCommand(ecDown);
    EXPECT_EQ(editor.document().text(), "abx\ncd");
    load(editor, "ab|\ncd");
    editor.typeText("x y ");
    EXPECT_EQ(editor.document().text(), "abx y\ncd");
    EXPECT_EQ(editor.caret().column, 6);
    // Typed behind a word, blanks at the end are held as well.
    load(editor, "ab|\ncd");
    editor.typeText("x\t ");
    EXPECT_EQ(render(editor), "abx~~~~~~|\ncd");
    editor.executeCommand(ecDown);
    EXPECT_EQ(editor.document().text(), "abx\ncd");
    // Opening a text forgets the blanks held on the caret's line.
    load(editor, "|");
    editor.typeText("    ");
    editor.setText("");
    edtest::run(editor, {ecRight, ecRight, ecLineBreak});
    EXPECT_EQ(render(editor), "\n|");
}

// Blanks typed before a character are text until an edit leaves them at the end of the line:
// then they are held like blanks typed there, and leaving the line drops them. Blanks the line
// brought along stay.
TEST(EditorEdits, TypedBlanksThatAnEditLeavesAtTheEndAreHeld)
{
    struct Case
    {
        const char *before;
        const char *typed;
        std::vector<Command> commands;
        const char *after; // then the caret goes down: the text that is left
        const char *text;
    };
    const Case cases[] = {
        {"one|\nz", "  y", {ecDeleteLastChar}, "one~~|\nz", "one\nz"},
        {"one|\nz", "  y", {ecLeft, ecDeleteChar}, "one~~|\nz", "one\nz"},
        {"one|\nz", "  yz", {ecDeleteLastWord}, "one~~|\nz", "one\nz"},
        {"one|\nz", "  y", {ecLeft, ecLineBreak}, "one\n|y\nz", "one\ny\nz"},
        {"one|\nz", "  y", {ecSelLeft, ecCut}, "one~~|\nz", "one\nz"},
        {"one|\nz", "\ty", {ecDeleteLastChar}, "one~~~~~|\nz", "one\nz"},
        {"o|ne\nz", " ", {ecDeleteEOL}, "o~|\nz", "o\nz"},
        // A blank of the line stays, the typed one behind it is held.
        {"ab |\nz", " y", {ecDeleteLastChar}, "ab ~|\nz", "ab \nz"},
        {"ab  y|\nz", "", {ecDeleteLastChar}, "ab  |\nz", "ab  \nz"},
        // Typed blanks that stay before text stay.
        {"one|\nz", "  y", {ecLeft, ecLeft, ecDeleteLastChar}, "one| y\nz", "one y\nz"},
        // Blanks typed on the line before the caret left it are the line's own then.
        {"one|\nz", "  y", {ecDown, ecUp, ecLineEnd, ecDeleteLastChar}, "one  |\nz", "one  \nz"},
        // Smart Tab's spaces count as typed.
        {"ab|cd\nz", "", {ecTab, ecDeleteChar, ecDeleteChar}, "ab~~~~~~|\nz", "ab\nz"},
    };
    for (const Case &c : cases) {
        Editor editor;
        load(editor, c.before);
        editor.typeText(c.typed);
        for (const Command command : c.commands)
            editor.executeCommand(command);
        EXPECT_EQ(render(editor), c.after) << c.before << " + " << c.typed;
        editor.executeCommand(ecDown);
        EXPECT_EQ(editor.document().text(), c.text) << c.before << " + " << c.typed;
    }

    // The release is part of the edit's undo step.
    Editor editor;
    load(editor, "one|\nz");
    editor.typeText("  y");
    editor.executeCommand(ecDeleteLastChar);
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "one  y|\nz");
}

// Blanks loaded with the text, or already in it, are text: edits keep them on the edited line
// and on every line that moves.
TEST(EditorEdits, BlanksOfTheTextStayOnEditedAndMovedLines)
{
    Editor editor;
    load(editor, "|abc   \nx");
    editor.typeText("Q");
    editor.executeCommand(ecDown);
    EXPECT_EQ(editor.document().text(), "Qabc   \nx");
    load(editor, "abc  |  \nx");
    editor.typeText("Q");
    editor.executeCommand(ecDown);
    EXPECT_EQ(editor.document().text(), "abc  Q  \nx");
    runCases({
        {"a|b\ncd  \ne ", {ecDeleteLine}, "|cd  \ne "},
        {"a|b\ncd  ", {ecDeleteLine}, "|cd  "},
        {"ab|\ncd  ", {ecDeleteChar}, "ab|cd  "},
        {"ab  \n|cd", {ecDeleteLastChar}, "ab  |cd"},
        {"ab  \n|cd", {ecDeleteLastWord}, "ab  |cd"},
        {"ab |cd  ", {ecDeleteWord}, "ab |  "},
        {"x \na|b  ", {ecBlockIndent}, "x \n  a|b  "},
        {"|ab  \ncd ", {ecTab}, "        |ab  \ncd "},
    });
}

// The caret's limit never swallows a typed character: blanks typed there are held and widen
// the limit, as the text they come before does.
TEST(EditorEdits, TypingAtTheCaretLimitKeepsEveryCharacter)
{
    const std::string wide(1030, 'w');
    Editor editor;
    editor.setText(wide);
    editor.setCaret({0, 1030});
    for (const char *typed : {" ", "y", " ", "z"})
        editor.typeText(typed);
    EXPECT_EQ(editor.document().text(), wide + " y z");
    EXPECT_EQ(editor.caret().column, 1034);
    editor.setText(wide);
    editor.setCaret({0, 1030});
    editor.typeText(" y z");
    EXPECT_EQ(editor.document().text(), wide + " y z");

    // Blanks and a Tab typed at the limit column (1023) of a short line.
    editor.setText("ab");
    editor.setCaret({0, 1023});
    editor.typeText("  ");
    EXPECT_EQ(editor.caret().column, 1025);
    EXPECT_EQ(editor.maxColumn(), 1025);
    editor.executeCommand(ecTab);
    EXPECT_EQ(editor.caret().column, 1032);
    editor.typeText("c");
    EXPECT_EQ(editor.document().text(), "ab" + std::string(1030, ' ') + "c");
    // Leaving the line drops the held blanks, and the limit with them.
    editor.setText("ab\ncd");
    editor.setCaret({0, 1023});
    editor.typeText("   ");
    editor.executeCommand(ecDown);
    EXPECT_EQ(editor.document().text(), "ab\ncd");
    EXPECT_EQ(editor.maxColumn(), 1023);
    EXPECT_EQ(editor.caret().column, 1023);
}

// Tab into the empty space behind a line changes no text, yet it is an undo step of its own
// that gives the caret back; it marks no line as changed.
TEST(EditorEdits, SmartTabAtTheEndIsAnUndoStepOfItsOwn)
{
    Editor editor;
    load(editor, "ab|");
    editor.markTextAsSaved();
    editor.executeCommand(ecTab);
    EXPECT_EQ(render(editor), "ab~~~~~~|");
    EXPECT_EQ(editor.document().changeMark(0), ChangeMark::None);
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "ab|");
    EXPECT_FALSE(editor.document().canUndo());
    editor.executeCommand(ecRedo);
    EXPECT_EQ(render(editor), "ab~~~~~~|");

    load(editor, "ab|");
    editor.typeText("c");
    edtest::run(editor, {ecTab, ecTab});
    EXPECT_EQ(render(editor), "abc~~~~~~~~~~~~~|");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abc~~~~~|");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "abc|");
    editor.executeCommand(ecUndo);
    EXPECT_EQ(render(editor), "ab|");
    EXPECT_EQ(editor.document().changeMark(0), ChangeMark::None);
}

TEST(EditorEdits, InsertModeToggles)
{
    Editor editor;
    std::uint32_t changes = 0;
    editor.setStatusCallback([&](std::uint32_t c) { changes |= c; });
    EXPECT_TRUE(editor.insertMode());
    EXPECT_TRUE(editor.handleKey(Key::Insert, Mods::None));
    EXPECT_FALSE(editor.insertMode());
    EXPECT_NE(changes & scInsertMode, 0u);
    editor.executeCommand(ecToggleMode);
    EXPECT_TRUE(editor.insertMode());
}

TEST(EditorEdits, CommandsWithoutEffect)
{
    for (const Command c : {EcFoldLevel1, EcFoldLevel0, EcFoldCurrent, EcUnFoldCurrent,
                            EcToggleMarkupWord, ecShiftTab}) {
        Editor editor;
        load(editor, "  a^b\n  c|d");
        editor.executeCommand(c);
        EXPECT_EQ(render(editor), "  a^b\n  c|d") << commandName(c);
        EXPECT_FALSE(editor.document().canUndo());
    }
}

TEST(EditorEdits, MatchBracket)
{
    runCases({
        {"a|(b)c", {ecMatchBracket}, "a(b|)c"},
        {"a(b|)c", {ecMatchBracket}, "a|(b)c"},
        {"a(b)|c", {ecMatchBracket}, "a|(b)c"},
        {"|ab", {ecMatchBracket}, "|ab"},
    });
}

} // namespace
