// Reads another X11 program's clipboard as the UTF-8 bytes it offers, through an X connection
// of its own. Qt hands UTF8_STRING over only as UTF-16: a large paste then costs a string twice
// its size and two conversions, and invalid bytes turn into replacement marks.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace synview {

// The clipboard's bytes under "text/plain;charset=utf-8" or else UTF8_STRING (one trailing NUL
// dropped, as some owners end it so), with room for `around` more bytes as pasteCapacity
// gives. Nothing where the platform is not X11, nobody owns the clipboard, or the owner offers
// neither target or refuses it; an empty text when the owner stops answering for 5 s.
std::optional<std::string> readX11ClipboardUtf8(std::size_t around);

} // namespace synview
