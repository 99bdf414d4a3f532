// The keystroke table: key plus exact modifier set to editor command, first matching row wins.
#pragma once

#include "Commands.h"

#include <cstdint>
#include <optional>
#include <span>

namespace syn {

// Keys by their virtual-key code, the numbering the stored table uses. The view maps its own
// key codes onto these; letters and digits are their upper-case ASCII codes.
enum class Key : std::uint8_t
{
    None = 0,
    Backspace = 8,
    Tab = 9,
    Enter = 13,
    PageUp = 33,
    PageDown = 34,
    End = 35,
    Home = 36,
    Left = 37,
    Up = 38,
    Right = 39,
    Down = 40,
    Execute = 43,
    Insert = 45,
    Delete = 46,
    D0 = '0',
    D1 = '1',
    D2 = '2',
    D3 = '3',
    D4 = '4',
    D5 = '5',
    D6 = '6',
    D7 = '7',
    D8 = '8',
    D9 = '9',
    A = 'A',
    B = 'B',
    C = 'C',
    I = 'I',
    L = 'L',
    M = 'M',
    N = 'N',
    S = 'S',
    T = 'T',
    U = 'U',
    V = 'V',
    X = 'X',
    Y = 'Y',
    Z = 'Z',
};

// Modifier set; a row matches only when exactly its modifiers are held. No row uses Meta (the
// Windows or Super key), so no row matches while it is held.
enum class Mods : std::uint8_t
{
    None = 0,
    Shift = 1,
    Ctrl = 2,
    Alt = 4,
    Meta = 8
};

constexpr Mods operator|(Mods a, Mods b)
{
    return static_cast<Mods>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}

struct KeyBinding
{
    Command command;
    Key key;
    Mods mods;
};

// The 105 rows in their stored order.
std::span<const KeyBinding> defaultKeyTable();

// The command of the first row whose key and modifier set both equal the given ones.
std::optional<Command> findCommand(Key key, Mods mods);

// The stored shortcut value: key code plus 8192 for Shift, 16384 for Ctrl, 32768 for Alt.
int shortcutValue(Key key, Mods mods);

} // namespace syn
