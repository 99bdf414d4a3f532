// Qt key events to the model's key codes and modifier sets.
#pragma once

#include "KeyTable.h"

#include <QtGlobal>
#include <optional>

class QKeyEvent;

namespace synview {

// What the platform's native key codes of a key event are: xkb key codes in nativeScanCode
// (X11, Wayland and the other Linux platforms), or Windows virtual keys in nativeVirtualKey.
enum class NativeKeyCodes
{
    Xkb,
    WindowsVirtualKeys
};
constexpr NativeKeyCodes platformKeyCodes()
{
#ifdef Q_OS_WIN
    return NativeKeyCodes::WindowsVirtualKeys;
#else
    return NativeKeyCodes::Xkb;
#endif
}

// The model key for a key event, nothing for keys no binding can use. As Qt's shortcuts do on
// X11, a key whose character is not Latin (a Russian or Greek layout) counts as the letter or
// digit a US keyboard has in its place; so do digits that Shift turns into punctuation, so
// that Ctrl+Shift+3 reaches the key table on any layout. A Latin letter is taken as the layout
// has it (Ctrl+Z on a German keyboard is the key marked Z). Keypad digits are no digit keys.
std::optional<syn::Key> toSynKey(const QKeyEvent &event, NativeKeyCodes codes = platformKeyCodes());
syn::Mods toSynMods(const QKeyEvent &event);

} // namespace synview
