// The last replace-all, kept so that its undo and redo are journaled in the size of the
// replace-all instead of as a copy of the text. The editor passes an undo or redo of a
// replace-all on as a swap of the whole span it covers (megabytes for a few matches); here the
// swap is told apart by its bytes: the redo is the replace-all again, the undo an Each edit that
// gives every range back the bytes it held. Checked byte by byte, so whatever happened in
// between, a record made here replays to exactly the swapped text.
#pragma once

#include "Journal.h"
#include "TextTypes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace document {

class JournalReplaceAll
{
public:
    // Each of `ranges` became `bytes`.
    void remember(std::span<const syn::TextRange> ranges, std::string_view bytes);
    void forget();

    enum class Swap
    {
        Other,
        Redo, // the replace-all again: ranges() became bytes()
        Undo  // the replace-all taken back: writeUndoRecord()
    };
    // What the `removed` text at `pos` becoming `inserted` is (each in two pieces, one after
    // the other); Other too when the ranges would take more room than the inserted text.
    Swap swapOf(std::int64_t pos, const syn::SplitView &removed,
                const syn::SplitView &inserted) const;
    const std::vector<syn::TextRange> &ranges() const { return m_ranges; }
    const std::string &bytes() const { return m_bytes; }
    // The Undo swap as an Each record: each range of the replace-all's result becomes the bytes
    // it held in `restored` (the inserted text of the swap). Written straight to the record's
    // memory of undoRecordSize() bytes, its checksum left open: after a replace-all over a
    // gigabyte the record may take hundreds of megabytes, and is made once.
    std::size_t undoRecordSize() const;
    void writeUndoRecord(char *at, const syn::SplitView &restored) const;

private:
    // Whether `after` is `before` with the replace-all applied (both from the first range on).
    bool applied(const syn::SplitView &before, const syn::SplitView &after) const;
    std::int64_t rangeBytes() const; // the ranges' lengths together

    std::vector<syn::TextRange> m_ranges;
    std::string m_bytes;
};

} // namespace document
