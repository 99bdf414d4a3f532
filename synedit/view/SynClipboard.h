// The system clipboard and the X11 primary selection for the editor widget.
#pragma once

#include <QMimeData>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <string>

namespace synview {

// Puts text on the clipboard; a column block also gets the format `columnMimeType`.
void storeClipboard(const std::string &text, bool asColumn, const char *columnMimeType);
// The clipboard's text, and whether it is a column block. UTF-8 bytes are taken as the owner
// offers them where it does (no trip through UTF-16). A text at least as long as the `around`
// bytes it is pasted into gets room for them: it becomes the storage of the whole text.
std::string loadClipboard(bool *asColumn, const char *columnMimeType, std::size_t around = 0);
// The capacity for a pasted text of `size` bytes, as loadClipboard reserves it.
constexpr std::size_t pasteCapacity(std::size_t size, std::size_t around)
{
    return size >= around ? size + around : size;
}
// The primary selection's text (empty where the platform has none).
std::string loadPrimarySelection();

// Offers the selected text to the primary selection (X11), to stay there after the selection
// is gone until another program takes it over, as X11 programs do. A selection of up to
// MaxPrimaryCopy bytes (`bytes`, at least its size) is copied now; a larger one is read by
// `fetch` when a program asks, so it is offered only while it lasts. `owner` is the editor:
// its later offers update this one, and its death withdraws a pending read. Nothing happens
// where the platform has no primary selection.
constexpr std::int64_t MaxPrimaryCopy = std::int64_t(64) << 20;
void offerPrimarySelection(QObject *owner, std::int64_t bytes,
                           const std::function<std::string()> &fetch);

} // namespace synview
