// Text as other programs put it on the clipboard, and what the editor makes of its line ends.
#pragma once

#include <cstddef>
#include <string>

// Every kind of line end, multi-byte characters and NUL bytes (and, unless `validUtf8`, bytes
// that are no UTF-8), repeated up to `bytes`.
inline std::string pastedText(std::size_t bytes, bool validUtf8)
{
    const std::string piece = std::string("Grüße, 東京 😀\r\nzweite Zeile\rdritte\n") + '\0' +
                              "ende\r\n" + (validUtf8 ? "" : "\xFF\xC3(");
    std::string text;
    while (text.size() < bytes)
        text += piece;
    return text;
}

// CR LF and lone CR as LF.
inline std::string withLfOnly(const std::string &text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r')
            out += text[i];
        else if (i + 1 == text.size() || text[i + 1] != '\n')
            out += '\n';
    }
    return out;
}
