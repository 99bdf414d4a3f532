// Code page choice by locale language (as Windows does) and conversion through ICU.
#include "CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unicode/ucnv.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace document {

namespace {

struct LanguageCodePage
{
    std::string_view language;
    int codePage;
};

// Languages whose Windows locales use a code page other than 1252. Serbian, Bosnian, Azeri and
// Uzbek depend on the script and are handled before this table.
constexpr LanguageCodePage languageCodePages[] = {
    {"cs", 1250}, {"pl", 1250},  {"hu", 1250}, {"sk", 1250}, {"sl", 1250}, {"hr", 1250},
    {"ro", 1250}, {"sq", 1250},  {"tk", 1250}, {"ru", 1251}, {"uk", 1251}, {"be", 1251},
    {"bg", 1251}, {"mk", 1251},  {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251},
    {"ba", 1251}, {"sah", 1251}, {"tg", 1251}, {"el", 1253}, {"tr", 1254}, {"he", 1255},
    {"iw", 1255}, {"yi", 1255},  {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"ps", 1256},
    {"ug", 1256}, {"ku", 1256},  {"sd", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257},
    {"vi", 1258}, {"th", 874},   {"ja", 932},  {"ko", 949},
};

std::string lowerAscii(std::string_view text)
{
    std::string result(text);
    for (char &c : result) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

} // namespace

int codePageForLocale(std::string_view localeName)
{
    // language[_territory][.codeset][@modifier], also language-Script-territory
    const std::string name = lowerAscii(localeName);
    const std::size_t at = name.find('@');
    const std::string modifier = at == std::string::npos ? std::string() : name.substr(at + 1);
    const std::string base = name.substr(0, std::min(name.find('.'), at));
    const std::size_t languageEnd = base.find_first_of("_-");
    const std::string language = base.substr(0, languageEnd);
    const std::string rest = languageEnd == std::string::npos ? "" : base.substr(languageEnd);
    const bool cyrillic = modifier == "cyrillic" || rest.find("cyrl") != std::string::npos;
    const bool latin = modifier == "latin" || rest.find("latn") != std::string::npos;

    if (language == "zh") {
        const bool traditional =
            rest.find("tw") != std::string::npos || rest.find("hk") != std::string::npos ||
            rest.find("mo") != std::string::npos || rest.find("hant") != std::string::npos;
        return traditional && rest.find("hans") == std::string::npos ? 950 : 936;
    }
    if (language == "sr")
        return latin ? 1250 : 1251; // Serbian locales default to Cyrillic
    if (language == "bs")
        return cyrillic ? 1251 : 1250;
    if (language == "az" || language == "uz")
        return cyrillic ? 1251 : 1254;
    for (const LanguageCodePage &entry : languageCodePages) {
        if (entry.language == language)
            return entry.codePage;
    }
    return 1252;
}

int ansiCodePage()
{
#ifdef _WIN32
    return int(GetACP());
#else
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return codePageForLocale(value);
    }
    return 1252;
#endif
}

std::string convertCodePageToUtf8(std::string text, int codePage)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; }))
        return text;

    const std::string converterName = "windows-" + std::to_string(codePage);
    UErrorCode error = U_ZERO_ERROR;
    using Converter = std::unique_ptr<UConverter, decltype(&ucnv_close)>;
    Converter source(ucnv_open(converterName.c_str(), &error), &ucnv_close);
    if (U_FAILURE(error))
        throw CodePageError("Für die Codepage " + std::to_string(codePage) +
                            " fehlt ein Umwandler (" + u_errorName(error) + ").");
    error = U_ZERO_ERROR;
    Converter target(ucnv_open("UTF-8", &error), &ucnv_close);
    if (U_FAILURE(error))
        throw CodePageError(std::string("Der Umwandler nach UTF-8 fehlt (") + u_errorName(error) +
                            ").");

    // A byte of a single-byte code page becomes at most three UTF-8 bytes, a double-byte
    // character at most three as well; the loop still grows the output if ICU asks for more.
    std::string result;
    result.resize(text.size() + text.size() / 2 + 16);
    const char *input = text.data();
    const char *const inputEnd = text.data() + text.size();
    char *output = result.data();
    UChar pivot[4096];
    UChar *pivotSource = pivot;
    UChar *pivotTarget = pivot;
    bool reset = true;
    for (;;) {
        error = U_ZERO_ERROR;
        ucnv_convertEx(target.get(), source.get(), &output, result.data() + result.size(), &input,
                       inputEnd, pivot, &pivotSource, &pivotTarget, pivot + 4096, reset, true,
                       &error);
        reset = false;
        if (error != U_BUFFER_OVERFLOW_ERROR)
            break;
        const std::size_t written = std::size_t(output - result.data());
        result.resize(result.size() * 2);
        output = result.data() + written;
    }
    if (U_FAILURE(error))
        throw CodePageError(std::string("Der Text ließ sich nicht nach UTF-8 umwandeln (") +
                            u_errorName(error) + ").");
    result.resize(std::size_t(output - result.data()));
    return result;
}

std::string ansiToUtf8(std::string text)
{
    return convertCodePageToUtf8(std::move(text), ansiCodePage());
}

} // namespace document
