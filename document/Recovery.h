// What a journal left by an earlier run means for a document being opened: edits to offer,
// edits whose file has changed since (set aside with the text they make), or nothing.
#pragma once

#include "Journal.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace document {

struct Recovery
{
    enum class Kind
    {
        Nothing, // no journal, or one without edits (removed)
        Offer,   // the edits apply to the text just opened
        SetAside // the journal was moved aside; `asidePath` holds the text it recovers
    };
    Kind kind = Kind::Nothing;
    std::vector<JournalEdit> edits;
    std::string asidePath;
    std::string failure; // SetAside: why the text could not be written, when it could not
};

// The journal at `journalPath`, for the document whose base is `current` (the opened file as it
// is now, its checksum left to this call; or the initial text with its checksum and no path).
// When the base no longer matches, the journal is renamed aside and the edits are applied to
// the text of the file they were made on (or, when that is gone, to the text `currentText`
// gives) and written
// beside it with CR LF line ends, as a save would write them.
Recovery findRecovery(const std::string &journalPath, const JournalBase &current,
                      const std::function<std::string()> &currentText);

// Applies the edits to `text`; stops at the first one that does not fit. Returns the number
// applied.
std::size_t applyJournalEdits(std::string &text, const std::vector<JournalEdit> &edits);

// `text` (the bytes from `textStart` on, up to the end of the last range at least) with the
// ranges of a Ranges or Each edit replaced.
std::string journalRangesApplied(std::string_view text, const JournalEdit &edit,
                                 std::int64_t textStart = 0);

// Whether `edit` fits a text of `length` bytes.
bool journalEditFits(const JournalEdit &edit, std::int64_t length);

} // namespace document
