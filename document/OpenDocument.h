// Opening a document: everything the main window needs from one call, or the message to show.
#pragma once

#include "TextLoader.h"

#include <optional>
#include <string>

namespace document {

struct OpenResult
{
    // The loaded text, already converted from the ANSI code page when the guess was "ANSI";
    // empty when the open failed.
    std::optional<LoadedText> document;
    // The whole message box text when the open failed: "Datei nicht gefunden: " + path,
    // "Fehler beim Öffnen der Datei: " + reason or "Unerwarteter Fehler: " + reason.
    std::string message;
    // After a successful open: the whole text of a notice to show when an earlier save of this
    // file was killed while rewriting it in place and left the backup of its old bytes; empty
    // otherwise.
    std::string notice;
    // The progress stopped the load (LoadCancelled): no document, no message.
    bool cancelled = false;
};

// True only for an existing regular file (a folder gives false).
bool fileExists(const std::string &path);

// Loads the file at `path` (UTF-8, as the user gave it) completely, telling `progress` how far
// the read has come; never throws (an exception of `progress` is reported as a failure).
OpenResult openDocument(const std::string &path, const LoadProgress &progress = {});

} // namespace document
