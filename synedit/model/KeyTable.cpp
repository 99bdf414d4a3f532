// The default keystroke table, row for row in its stored order.
#include "KeyTable.h"

#include <array>

namespace syn {
namespace {

using enum Command;
// One-letter modifier names keep each row on one line. They are separate from the scoped key
// names: in {ecCopy, Key::C, C} the first C is the letter key and the second is Ctrl.
constexpr Mods S = Mods::Shift;
constexpr Mods C = Mods::Ctrl;
constexpr Mods A = Mods::Alt;
constexpr Mods N = Mods::None;

// The size must equal the number of rows: one row too many does not compile, while one too few
// leaves a zeroed row that Key::None without modifiers would match. No key and modifier pair
// occurs twice, so row order decides nothing yet; a repeated pair would be shadowed by the earlier
// row. Commands do repeat: ecCopy has both Ctrl+Insert and Ctrl+C, so a search by command can find
// several rows.
constexpr std::array<KeyBinding, 105> Table{{
    {ecUp, Key::Up, N},
    {ecSelUp, Key::Up, S},
    {ecScrollUp, Key::Up, C},
    {ecDown, Key::Down, N},
    {ecSelDown, Key::Down, S},
    {ecScrollDown, Key::Down, C},
    {ecLeft, Key::Left, N},
    {ecSelLeft, Key::Left, S},
    {ecWordLeft, Key::Left, C},
    {ecSelWordLeft, Key::Left, C | S},
    {ecRight, Key::Right, N},
    {ecSelRight, Key::Right, S},
    {ecWordRight, Key::Right, C},
    {ecSelWordRight, Key::Right, C | S},
    {ecPageDown, Key::PageDown, N},
    {ecSelPageDown, Key::PageDown, S},
    {ecPageBottom, Key::PageDown, C},
    {ecSelPageBottom, Key::PageDown, C | S},
    {ecPageUp, Key::PageUp, N},
    {ecSelPageUp, Key::PageUp, S},
    {ecPageTop, Key::PageUp, C},
    {ecSelPageTop, Key::PageUp, C | S},
    {ecLineStart, Key::Home, N},
    {ecSelLineStart, Key::Home, S},
    {ecEditorTop, Key::Home, C},
    {ecSelEditorTop, Key::Home, C | S},
    {ecLineEnd, Key::End, N},
    {ecSelLineEnd, Key::End, S},
    {ecEditorBottom, Key::End, C},
    {ecSelEditorBottom, Key::End, C | S},
    {ecToggleMode, Key::Insert, N},
    {ecCopy, Key::Insert, C},
    {ecPaste, Key::Insert, S},
    {ecDeleteChar, Key::Delete, N},
    {ecCut, Key::Delete, S},
    {ecDeleteLastChar, Key::Backspace, N},
    {ecDeleteLastChar, Key::Backspace, S},
    {ecDeleteLastWord, Key::Backspace, C},
    {ecUndo, Key::Backspace, A},
    {ecRedo, Key::Backspace, A | S},
    {ecLineBreak, Key::Enter, N},
    {ecSelectAll, Key::A, C},
    {ecCopy, Key::C, C},
    {ecBlockIndent, Key::I, C},
    {ecLineBreak, Key::M, C},
    {ecInsertLine, Key::N, C},
    {ecDeleteWord, Key::T, C},
    {ecBlockUnindent, Key::U, C},
    {ecPaste, Key::V, C},
    {ecCut, Key::X, C},
    {ecDeleteLine, Key::Y, C},
    {ecDeleteEOL, Key::Y, C | S},
    {ecUndo, Key::Z, C},
    {ecRedo, Key::Z, C | S},
    {ecGotoMarker0, Key::D0, C},
    {ecGotoMarker1, Key::D1, C},
    {ecGotoMarker2, Key::D2, C},
    {ecGotoMarker3, Key::D3, C},
    {ecGotoMarker4, Key::D4, C},
    {ecGotoMarker5, Key::D5, C},
    {ecGotoMarker6, Key::D6, C},
    {ecGotoMarker7, Key::D7, C},
    {ecGotoMarker8, Key::D8, C},
    {ecGotoMarker9, Key::D9, C},
    {ecSetMarker0, Key::D0, C | S},
    {ecSetMarker1, Key::D1, C | S},
    {ecSetMarker2, Key::D2, C | S},
    {ecSetMarker3, Key::D3, C | S},
    {ecSetMarker4, Key::D4, C | S},
    {ecSetMarker5, Key::D5, C | S},
    {ecSetMarker6, Key::D6, C | S},
    {ecSetMarker7, Key::D7, C | S},
    {ecSetMarker8, Key::D8, C | S},
    {ecSetMarker9, Key::D9, C | S},
    {EcFoldLevel1, Key::D1, A | S},
    {EcFoldLevel2, Key::D2, A | S},
    {EcFoldLevel3, Key::D3, A | S},
    {EcFoldLevel4, Key::D4, A | S},
    {EcFoldLevel5, Key::D5, A | S},
    {EcFoldLevel6, Key::D6, A | S},
    {EcFoldLevel7, Key::D7, A | S},
    {EcFoldLevel8, Key::D8, A | S},
    {EcFoldLevel9, Key::D9, A | S},
    {EcFoldLevel0, Key::D0, A | S},
    {EcFoldCurrent, Key::Insert, A | S},
    {EcUnFoldCurrent, Key::Execute, A | S},
    {EcToggleMarkupWord, Key::M, A},
    {ecNormalSelect, Key::N, C | S},
    {ecColumnSelect, Key::C, C | S},
    {ecLineSelect, Key::L, C | S},
    {ecTab, Key::Tab, N},
    {ecShiftTab, Key::Tab, S},
    {ecMatchBracket, Key::B, C | S},
    {ecColSelUp, Key::Up, A | S},
    {ecColSelDown, Key::Down, A | S},
    {ecColSelLeft, Key::Left, A | S},
    {ecColSelRight, Key::Right, A | S},
    {ecColSelPageDown, Key::PageDown, A | S},
    {ecColSelPageBottom, Key::PageDown, C | A | S},
    {ecColSelPageUp, Key::PageUp, A | S},
    {ecColSelPageTop, Key::PageUp, C | A | S},
    {ecColSelLineStart, Key::Home, A | S},
    {ecColSelLineEnd, Key::End, A | S},
    {ecColSelEditorTop, Key::Home, C | A | S},
    {ecColSelEditorBottom, Key::End, C | A | S},
}};

} // namespace

// The span views the constant table itself, so it stays valid for the whole run and callers can't
// change rows through it.
std::span<const KeyBinding> defaultKeyTable()
{
    return Table;
}

// Scans the rows from the top. Ctrl+Shift+Up gives nullopt, although Ctrl+Up and Shift+Up both
// have rows.
std::optional<Command> findCommand(Key key, Mods mods)
{
    for (const KeyBinding &row : Table) {
        // The modifiers are compared for equality, not tested as a subset: otherwise Ctrl+Shift+Z
        // would stop at the earlier Ctrl+Z row and return ecUndo instead of ecRedo.
        if (row.key == key && row.mods == mods)
            return row.command;
    }
    return std::nullopt;
}

// Key codes fit in eight bits, so they never run into the modifier values, the lowest of which is
// 8192. Ctrl+Shift+Z gives 90 + 8192 + 16384 = 24666. Meta adds nothing, so Meta+Z gives 90, just
// as Z alone does.
int shortcutValue(Key key, Mods mods)
{
    // A scoped enum doesn't convert to an integer by itself, so the bits are taken out before they
    // are tested.
    const auto m = static_cast<std::uint8_t>(mods);
    return static_cast<int>(key) + ((m & 1) ? 8192 : 0) + ((m & 2) ? 16384 : 0) +
           ((m & 4) ? 32768 : 0);
}

} // namespace syn
