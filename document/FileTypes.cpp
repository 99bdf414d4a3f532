// Extension rule and the list of text types that may be saved over.
#include "FileTypes.h"

#include <algorithm>
#include <array>

namespace document {

namespace {

constexpr std::array<std::string_view, 29> knownExtensions = {
    ".lumev", ".pas", ".txt", ".rtf", ".cfg", ".nfo",         ".md",  ".css",   ".php", ".log",
    ".ini",   ".cmd", ".bat", ".inf", ".asc", ".html",        ".htm", ".shtml", ".xml", ".js",
    ".py",    ".rb",  ".sh",  ".vbs", ".lua", ".applescript", ".reg", ".dproj", ".lpi",
};

} // namespace

std::span<const std::string_view> knownTextExtensions()
{
    return knownExtensions;
}

std::string_view fileExtension(std::string_view path)
{
    const std::size_t nameStart = [&] {
        const std::size_t separator = path.find_last_of("\\/:");
        return separator == std::string_view::npos ? 0 : separator + 1;
    }();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot <= nameStart)
        return {};
    return path.substr(dot);
}

bool isKnownTextExtension(std::string_view extension)
{
    std::string lower(extension);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return std::find(knownExtensions.begin(), knownExtensions.end(), lower) !=
           knownExtensions.end();
}

std::string CheckFileNameXX(std::string_view fileNameX, std::string_view fileNameXX)
{
    std::string target(fileNameX);
    if (!isKnownTextExtension(fileExtension(fileNameXX)))
        target += redirectSuffix;
    return target;
}

} // namespace document
