// The system clipboard and the X11 primary selection for the editor widget.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <functional>
#include <string>

namespace synview {

// Puts text on the clipboard; a column block also gets the format `columnMimeType`.
void storeClipboard(const std::string &text, bool asColumn, const char *columnMimeType);
// The clipboard's text, and whether it is a column block.
std::string loadClipboard(bool *asColumn, const char *columnMimeType);
// The primary selection's text (empty where the platform has none).
std::string loadPrimarySelection();

// Offers text to the primary selection without taking it yet: `fetch` runs only when a program
// asks for the text. `owner` is the object whose death withdraws the offer; an offer already
// made by the same owner is kept.
void offerPrimarySelection(QObject *owner, std::function<std::string()> fetch);

} // namespace synview
