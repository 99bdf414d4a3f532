// The system's ANSI code page and the conversion of its text to UTF-8.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace document {

// The Windows code page Windows picks for a locale name such as "de_DE.UTF-8", "sr_RS@latin",
// "zh_TW" or "ja": 1250..1258, 874, 932, 936, 949 or 950; 1252 when the name tells nothing.
int codePageForLocale(std::string_view localeName);

// On Windows the active code page; elsewhere codePageForLocale of the user's locale
// (LC_ALL, then LC_CTYPE, then LANG).
int ansiCodePage();

struct CodePageError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Decodes `text` in the given Windows code page and returns it as UTF-8. Text made only of
// bytes below 0x80 comes back unchanged without a copy. Throws CodePageError when ICU has no
// converter for the code page.
std::string convertCodePageToUtf8(std::string text, int codePage);

// convertCodePageToUtf8 with ansiCodePage().
std::string ansiToUtf8(std::string text);

} // namespace document
