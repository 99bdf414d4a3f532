// The fixed German prefixes of the document messages; the detail text follows each directly.
#pragma once

#include <string_view>

namespace document {

inline constexpr std::string_view fileNotFoundPrefix = "Datei nicht gefunden: ";
inline constexpr std::string_view openErrorPrefix = "Fehler beim Öffnen der Datei: ";
inline constexpr std::string_view unexpectedErrorPrefix = "Unerwarteter Fehler: ";
inline constexpr std::string_view loadErrorPrefix = "Fehler beim Laden der Datei: ";
inline constexpr std::string_view saveErrorPrefix = "Fehler beim Speichern der Datei: ";
inline constexpr std::string_view unexpectedSaveErrorPrefix =
    "Unerwarteter Fehler beim Speichern: ";

} // namespace document
