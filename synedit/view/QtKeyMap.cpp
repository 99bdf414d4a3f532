// The one switch from Qt's key codes to the model's.
#include "QtKeyMap.h"

#include <QKeyEvent>
#include <string_view>

namespace synview {
namespace {

// The letter or digit on a US keyboard at the key's place.
std::optional<syn::Key> usKeyAt(const QKeyEvent &event, NativeKeyCodes codes)
{
    if (codes == NativeKeyCodes::WindowsVirtualKeys) {
        const quint32 vk = event.nativeVirtualKey(); // letters and digits are by place there
        if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
            return static_cast<syn::Key>(vk);
        return std::nullopt;
    }
    // xkb key codes (evdev codes + 8) of the digit row and the three letter rows.
    struct Row
    {
        quint32 first;
        std::string_view keys;
    };
    static constexpr Row rows[] = {
        {10, "1234567890"}, {24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};
    const quint32 code = event.nativeScanCode();
    for (const Row &row : rows)
        if (code >= row.first && code - row.first < row.keys.size())
            return static_cast<syn::Key>(row.keys[code - row.first]);
    return std::nullopt;
}

// A character key outside Latin-1 (Cyrillic, Greek, ...): for these Qt's shortcuts take the
// Latin letter at the key's place.
bool isNonLatin(int key)
{
    return key > 0xFF && key < Qt::Key_Escape;
}

} // namespace

std::optional<syn::Key> toSynKey(const QKeyEvent &event, NativeKeyCodes codes)
{
    const int key = event.key();
    switch (key) {
    case Qt::Key_Backspace:
        return syn::Key::Backspace;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return syn::Key::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return syn::Key::Enter;
    case Qt::Key_PageUp:
        return syn::Key::PageUp;
    case Qt::Key_PageDown:
        return syn::Key::PageDown;
    case Qt::Key_End:
        return syn::Key::End;
    case Qt::Key_Home:
        return syn::Key::Home;
    case Qt::Key_Left:
        return syn::Key::Left;
    case Qt::Key_Up:
        return syn::Key::Up;
    case Qt::Key_Right:
        return syn::Key::Right;
    case Qt::Key_Down:
        return syn::Key::Down;
    case Qt::Key_Insert:
        return syn::Key::Insert;
    case Qt::Key_Delete:
        return syn::Key::Delete;
    case Qt::Key_Execute:
        return syn::Key::Execute;
    default:
        break;
    }
    const bool keypad = event.modifiers() & Qt::KeypadModifier;
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad)
        return static_cast<syn::Key>(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<syn::Key>(key); // the enum holds the letters the table uses
    if (keypad)
        return std::nullopt;
    const std::optional<syn::Key> place = usKeyAt(event, codes);
    if (!place)
        return std::nullopt;
    const bool digit = *place >= syn::Key::D0 && *place <= syn::Key::D9;
    if (isNonLatin(key) || (digit && (event.modifiers() & Qt::ShiftModifier)))
        return place;
    return std::nullopt;
}

syn::Mods toSynMods(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers m = event.modifiers();
    syn::Mods mods = syn::Mods::None;
    if (m & Qt::ShiftModifier)
        mods = mods | syn::Mods::Shift;
    if (m & Qt::ControlModifier)
        mods = mods | syn::Mods::Ctrl;
    if (m & Qt::AltModifier)
        mods = mods | syn::Mods::Alt;
    if (m & Qt::MetaModifier)
        mods = mods | syn::Mods::Meta;
    return mods;
}

} // namespace synview
