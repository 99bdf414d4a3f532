// The one switch from Qt's key codes to the model's.
#include "QtKeyMap.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace synview {
namespace {

std::optional<syn::Key> digitFromNative(const QKeyEvent &event)
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        const quint32 code = event.nativeScanCode(); // evdev key codes of the digit row
        if (code >= 10 && code <= 19)
            return static_cast<syn::Key>(code == 19 ? '0' : '1' + (code - 10));
        return std::nullopt;
    }
    const quint32 vk = event.nativeVirtualKey();
    if (vk >= '0' && vk <= '9')
        return static_cast<syn::Key>(vk);
    return std::nullopt;
}

} // namespace

std::optional<syn::Key> toSynKey(const QKeyEvent &event)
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
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<syn::Key>(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<syn::Key>(key); // the enum holds the letters the table uses
    if (event.modifiers() & Qt::ShiftModifier)
        return digitFromNative(event);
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
    return mods;
}

} // namespace synview
