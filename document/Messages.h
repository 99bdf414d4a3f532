// The fixed German prefixes of the document messages; the detail text follows each directly.
#pragma once

#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace document {

inline constexpr std::string_view fileNotFoundPrefix = "Datei nicht gefunden: ";
inline constexpr std::string_view openErrorPrefix = "Fehler beim Öffnen der Datei: ";
inline constexpr std::string_view unexpectedErrorPrefix = "Unerwarteter Fehler: ";
inline constexpr std::string_view loadErrorPrefix = "Fehler beim Laden der Datei: ";
inline constexpr std::string_view saveErrorPrefix = "Fehler beim Speichern der Datei: ";
inline constexpr std::string_view unexpectedSaveErrorPrefix =
    "Unerwarteter Fehler beim Speichern: ";

// The detail for a failure that has no German text of its own (it says what happened, then the
// exception's own words; a memory shortage has its German words, its exception only names a type).
inline std::string unexpectedFailureText(const std::exception &error)
{
    if (dynamic_cast<const std::bad_alloc *>(&error) != nullptr)
        return "Es ist nicht genug Arbeitsspeicher frei (eine Speicheranforderung ist "
               "fehlgeschlagen).";
    return "Ein interner Fehler ist aufgetreten (" + std::string(error.what()) + ").";
}

} // namespace document
