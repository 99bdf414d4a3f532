// What a journal left by an earlier run means for a document being opened: edits to offer, the
// text they make rebuilt from a copy of the text they were made on, or, when that text is no
// longer to be had, nothing rebuilt and the journal kept.
#pragma once

#include "Journal.h"
#include "JournalLock.h"

#include <optional>
#include <string>
#include <vector>

namespace document {

struct Recovery
{
    enum class Kind
    {
        Nothing,   // no journal, or one without edits (removed)
        Offer,     // the edits apply to the text just opened
        SetAside,  // rebuilt from a verified copy of its text; `asidePath` holds the result
        Unverified // the text the edits were made on is gone: nothing rebuilt, journal kept
    };
    Kind kind = Kind::Nothing;
    std::vector<JournalEdit> edits;
    std::string journalPath; // the journal found
    std::string basePath;    // the file the journal names (empty: the text without a file)
    std::string asidePath;
    std::string failure; // SetAside: why the text could not be written (the journal is kept)
    // A journal damaged part way: only the edits before the damage are there. The journal is
    // then kept aside, whole, at `damagedCopy` (empty when that failed).
    bool damaged = false;
    std::size_t readableBytes = 0; // of the journal, up to the damage
    std::size_t journalBytes = 0;
    std::string damagedCopy;
};

// The journal at `journalPath`, for the document whose base is `current` (the opened file as it
// is now, with the checksum of its bytes as loaded or 0 to have it read again; or the initial
// text with its checksum and no path). When the base no longer matches, the edits are applied
// only to a text whose checksum is the one the journal holds: the copy of its base kept beside
// the journal, the opened file's redirect target, or a backup an interrupted save left. The result
// is written beside the journal with CR LF line ends, as a save would write it, in a new file only
// this user can read. No other file is read, whatever path the journal names.
Recovery findRecovery(const std::string &journalPath, const JournalBase &current);

// A journal no live instance holds whose file is gone (deleted or moved after the crash): it is
// found by no open, so it is looked for at the start. Claimed while this object lives.
struct StrandedJournal
{
    std::string path;
    std::string file; // where its file was
    JournalLock lock;
};
std::vector<StrandedJournal> claimStrandedJournals(const std::string &folder);

// Creates the stranded journal's file at its path (never over anything that stands there now)
// with the text its edits make, rebuilt on a verified copy of the text they were made on, as
// findRecovery does; the journal is then removed. Empty on success, else why it could not be
// done, in German (the journal stays).
std::string restoreStrandedJournal(const StrandedJournal &stranded);

// Removes a journal and the copy of its base beside it.
void removeJournalFiles(const std::string &journalPath);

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
