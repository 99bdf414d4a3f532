// Known text-file types and the redirected save target for every other type.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace document {

// Appended to the save target of a file whose type is not a known text type, so that the
// opened file itself is never overwritten.
inline constexpr std::string_view redirectSuffix = " - - - -.test ";

// The part of the name from its last dot on. The dot must follow the last '\', '/' or ':' and
// must not be the first character of the file name; otherwise the extension is empty.
std::string_view fileExtension(std::string_view path);

// The 29 known extensions, lower case with the leading dot, in the order they are tested.
std::span<const std::string_view> knownTextExtensions();

// True for the 29 known extensions (".lumev", ".txt", ".html" ...); letters A to Z of the
// extension are compared as lower case, all other characters exactly.
bool isKnownTextExtension(std::string_view extension);

// The save target after an open: `fileNameX` unchanged when `fileNameXX` has a known
// extension, otherwise `fileNameX` followed by the redirect suffix.
std::string CheckFileNameXX(std::string_view fileNameX, std::string_view fileNameXX);

} // namespace document
