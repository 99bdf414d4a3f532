// Qt key events to the model's key codes and modifier sets.
#pragma once

#include "KeyTable.h"

#include <optional>

class QKeyEvent;

namespace synview {

// The model key for a key event, nothing for keys no binding can use. Digits are found by the
// physical key when Shift turns them into punctuation (X11 key codes 10-19, Windows virtual
// keys '0'-'9'), so Ctrl+Shift+3 reaches the key table on any layout.
std::optional<syn::Key> toSynKey(const QKeyEvent &event);
syn::Mods toSynMods(const QKeyEvent &event);

} // namespace synview
