// The keystroke table against the stored 105 rows, and the first-exact-match lookup.
#include "KeyTable.h"
#include "Editor.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using syn::Key;
using syn::Mods;

// The stored table as text: command and key, in order.
const char *const StoredRows = R"(
ecUp Up; ecSelUp Shift+Up; ecScrollUp Ctrl+Up; ecDown Down; ecSelDown Shift+Down; ecScrollDown Ctrl+Down
ecLeft Left; ecSelLeft Shift+Left; ecWordLeft Ctrl+Left; ecSelWordLeft Ctrl+Shift+Left; ecRight Right; ecSelRight Shift+Right; ecWordRight Ctrl+Right; ecSelWordRight Ctrl+Shift+Right
ecPageDown PageDown; ecSelPageDown Shift+PageDown; ecPageBottom Ctrl+PageDown; ecSelPageBottom Ctrl+Shift+PageDown; ecPageUp PageUp; ecSelPageUp Shift+PageUp; ecPageTop Ctrl+PageUp; ecSelPageTop Ctrl+Shift+PageUp
ecLineStart Home; ecSelLineStart Shift+Home; ecEditorTop Ctrl+Home; ecSelEditorTop Ctrl+Shift+Home; ecLineEnd End; ecSelLineEnd Shift+End; ecEditorBottom Ctrl+End; ecSelEditorBottom Ctrl+Shift+End
ecToggleMode Insert; ecCopy Ctrl+Insert; ecPaste Shift+Insert; ecDeleteChar Delete; ecCut Shift+Delete
ecDeleteLastChar Backspace; ecDeleteLastChar Shift+Backspace; ecDeleteLastWord Ctrl+Backspace; ecUndo Alt+Backspace; ecRedo Alt+Shift+Backspace
ecLineBreak Enter; ecSelectAll Ctrl+A; ecCopy Ctrl+C; ecBlockIndent Ctrl+I; ecLineBreak Ctrl+M; ecInsertLine Ctrl+N; ecDeleteWord Ctrl+T; ecBlockUnindent Ctrl+U; ecPaste Ctrl+V; ecCut Ctrl+X; ecDeleteLine Ctrl+Y; ecDeleteEOL Ctrl+Shift+Y; ecUndo Ctrl+Z; ecRedo Ctrl+Shift+Z
ecGotoMarker0 Ctrl+0; ecGotoMarker1 Ctrl+1; ecGotoMarker2 Ctrl+2; ecGotoMarker3 Ctrl+3; ecGotoMarker4 Ctrl+4; ecGotoMarker5 Ctrl+5; ecGotoMarker6 Ctrl+6; ecGotoMarker7 Ctrl+7; ecGotoMarker8 Ctrl+8; ecGotoMarker9 Ctrl+9
ecSetMarker0 Ctrl+Shift+0; ecSetMarker1 Ctrl+Shift+1; ecSetMarker2 Ctrl+Shift+2; ecSetMarker3 Ctrl+Shift+3; ecSetMarker4 Ctrl+Shift+4; ecSetMarker5 Ctrl+Shift+5; ecSetMarker6 Ctrl+Shift+6; ecSetMarker7 Ctrl+Shift+7; ecSetMarker8 Ctrl+Shift+8; ecSetMarker9 Ctrl+Shift+9
EcFoldLevel1 Alt+Shift+1; EcFoldLevel2 Alt+Shift+2; EcFoldLevel3 Alt+Shift+3; EcFoldLevel4 Alt+Shift+4; EcFoldLevel5 Alt+Shift+5; EcFoldLevel6 Alt+Shift+6; EcFoldLevel7 Alt+Shift+7; EcFoldLevel8 Alt+Shift+8; EcFoldLevel9 Alt+Shift+9; EcFoldLevel0 Alt+Shift+0; EcFoldCurrent Alt+Shift+Insert; EcUnFoldCurrent Alt+Shift+#43
EcToggleMarkupWord Alt+M; ecNormalSelect Ctrl+Shift+N; ecColumnSelect Ctrl+Shift+C; ecLineSelect Ctrl+Shift+L; ecTab Tab; ecShiftTab Shift+Tab; ecMatchBracket Ctrl+Shift+B
ecColSelUp Alt+Shift+Up; ecColSelDown Alt+Shift+Down; ecColSelLeft Alt+Shift+Left; ecColSelRight Alt+Shift+Right; ecColSelPageDown Alt+Shift+PageDown; ecColSelPageBottom Ctrl+Alt+Shift+PageDown; ecColSelPageUp Alt+Shift+PageUp; ecColSelPageTop Ctrl+Alt+Shift+PageUp; ecColSelLineStart Alt+Shift+Home; ecColSelLineEnd Alt+Shift+End; ecColSelEditorTop Ctrl+Alt+Shift+Home; ecColSelEditorBottom Ctrl+Alt+Shift+End
)";

// One parsed entry of StoredRows. Command and key stay a plain string and number, so the expected
// side of the comparison doesn't pass through the model's own enums.
struct Row
{
    std::string command;
    // The key code plus one value for each modifier: 8192 for Shift, 16384 for Ctrl, 32768 for
    // Alt. Ctrl+Shift+Z is 16384 + 8192 + 90 = 24666.
    int shortcut;
};

// Virtual-key codes, written out here independently of the model's Key enum.
int keyCode(const std::string &name)
{
    // A key with a longer name has to be listed here in the spelling StoredRows uses. A name not
    // found falls through to the code of its first character.
    static const std::map<std::string, int> codes = {
        {"Backspace", 8}, {"Tab", 9},     {"Enter", 13}, {"PageUp", 33}, {"PageDown", 34},
        {"End", 35},      {"Home", 36},   {"Left", 37},  {"Up", 38},     {"Right", 39},
        {"Down", 40},     {"Insert", 45}, {"Delete", 46}};
    if (const auto it = codes.find(name); it != codes.end())
        return it->second;
    // A key written by its number: "#43" gives 43. This has to come before the last return, which
    // would give the code of '#' itself.
    if (name[0] == '#')
        return std::stoi(name.substr(1));
    return name[0]; // a letter or a digit
}

// Turns StoredRows into rows in the order they are written, which the comparison by index relies
// on. Entries are split at semicolons and line ends, then each into a command and a key
// combination.
std::vector<Row> storedRows()
{
    std::vector<Row> rows;
    std::string text = StoredRows;
    // With semicolons turned into line ends, a single getline loop separates all the entries.
    for (char &c : text) {
        if (c == ';' || c == '\n')
            c = '\n';
    }
    std::istringstream lines(text);
    std::string entry;
    while (std::getline(lines, entry)) {
        std::istringstream words(entry);
        std::string command, keys;
        // The raw string starts and ends with a line end, which leaves a blank entry; it has no
        // words and must not become a row.
        if (!(words >> command >> keys))
            continue;
        int value = 0;
        std::size_t start = 0;
        for (;;) {
            const std::size_t plus = keys.find('+', start);
            // For the last part plus is npos, and substr cuts the oversized length down to the end
            // of the string.
            const std::string part = keys.substr(start, plus - start);
            if (plus == std::string::npos) {
                value += keyCode(part);
                break;
            }
            // Anything before a plus that is neither Shift nor Ctrl counts as Alt, so a new
            // modifier in StoredRows needs its own case here.
            value += part == "Shift" ? 8192 : part == "Ctrl" ? 16384 : 32768;
            start = plus + 1;
        }
        rows.push_back({command, value});
    }
    return rows;
}

TEST(KeyTable, HoldsTheStoredRowsInOrder)
{
    const std::vector<Row> expected = storedRows();
    const auto table = syn::defaultKeyTable();
    // The fixed count catches entries lost from the text or in parsing; the size check after it
    // keeps the loop's index valid for both lists.
    ASSERT_EQ(expected.size(), 105u);
    ASSERT_EQ(table.size(), expected.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        // The comparison is case-sensitive, so the "Ec" and "ec" spellings in StoredRows matter.
        EXPECT_EQ(syn::commandName(table[i].command), expected[i].command);
        EXPECT_EQ(syn::shortcutValue(table[i].key, table[i].mods), expected[i].shortcut);
    }
}

// Covers combinations that have a row and near misses that differ from one only in their
// modifiers.
TEST(KeyTable, LookupNeedsTheExactModifierSet)
{
    struct Case
    {
        Key key;
        Mods mods;
        const char *command; // empty: no row
    };
    // Key::Execute is the key StoredRows writes as #43. Up has a row with Alt+Shift, but adding
    // Ctrl to it must find nothing, although PageUp has a row with all three.
    const Case cases[] = {
        {Key::Left, Mods::Ctrl | Mods::Shift, "ecSelWordLeft"},
        {Key::Backspace, Mods::Shift, "ecDeleteLastChar"},
        {Key::Insert, Mods::Alt | Mods::Shift, "EcFoldCurrent"},
        {Key::Execute, Mods::Alt | Mods::Shift, "EcUnFoldCurrent"},
        {Key::Up, Mods::Alt | Mods::Shift, "ecColSelUp"},
        {Key::M, Mods::Ctrl, "ecLineBreak"},
        {Key::Up, Mods::Ctrl | Mods::Alt, ""}, // a modifier too many
        {Key::Z, Mods::None, ""},              // a modifier missing: typed as text
        {Key::S, Mods::Ctrl, ""},              // saving is the window's business
        {Key::Up, Mods::Ctrl | Mods::Alt | Mods::Shift, ""},
    };
    for (const Case &c : cases) {
        const auto command = syn::findCommand(c.key, c.mods);
        // A lookup without a result becomes an empty string, so one comparison serves both kinds
        // of case.
        EXPECT_EQ(command ? syn::commandName(*command) : "", c.command)
            << static_cast<int>(c.key) << " with " << static_cast<int>(c.mods);
    }
}

// The result of handleKey tells whether the key has a row, not whether anything changed: Ctrl+S
// gives false, while the fold key gives true and leaves text and caret alone.
TEST(KeyTable, EditorReportsKeysWithoutARow)
{
    syn::Editor editor;
    editor.setText("abc");
    EXPECT_FALSE(editor.handleKey(Key::S, Mods::Ctrl));
    EXPECT_TRUE(editor.handleKey(Key::End, Mods::None));
    // Columns count from zero, so 3 is the place behind the last character of "abc".
    EXPECT_EQ(editor.caret().column, 3);
    EXPECT_TRUE(editor.handleKey(Key::D1, Mods::Alt | Mods::Shift)); // a fold: bound, no effect
    EXPECT_EQ(editor.document().text(), "abc");
    EXPECT_EQ(editor.caret().column, 3);
}

} // namespace
