// The journal of unsaved edits: a header naming the file the edits apply to, then one record per
// edit, each with its own checksum, so that a kill in the middle of a write loses only the last
// record and a foreign or damaged file is recognised rather than replayed.
#pragma once

#include "FileIdentity.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace document {

// A fast 64-bit checksum of bytes (eight at a time); `seed` chains pieces of one text.
std::uint64_t journalChecksum(const char *data, std::size_t size, std::uint64_t seed = 0);
// The checksum that journals of the first format keep of their file (journalChecksum chained over
// blocks of 1 MiB; newer journals keep fileChecksum's); nothing when the file cannot be read.
std::optional<std::uint64_t> chainedFileChecksum(const std::string &path);

// What the edits apply to: the file's path (empty for the text shown with no document open),
// its identity and the checksum of its bytes when the edits began (fileChecksum's; for the
// initial text: journalChecksum of that text).
struct JournalBase
{
    std::string path;
    FileIdentity identity;
    std::uint64_t checksum = 0;
    bool operator==(const JournalBase &) const = default;
};

// One change of the text, in the editor's byte positions. Replace: the `removed` bytes at `pos`
// became `bytes`. Ranges: each of `ranges` (sorted, not overlapping, [begin, end) in the text
// before the edit) became `bytes` (a replace-all). Each: each of `ranges` became a piece of
// `bytes` of its own, `lengths[i]` bytes long, the pieces one after the other (the undo of a
// replace-all).
struct JournalEdit
{
    enum class Kind : std::uint8_t
    {
        Replace = 1,
        Ranges = 2,
        Each = 3
    };
    Kind kind = Kind::Replace;
    std::int64_t pos = 0;
    std::int64_t removed = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::string bytes;
    std::vector<std::int64_t> lengths = {}; // Each
    bool operator==(const JournalEdit &) const = default;
};

std::string encodeJournalHeader(const JournalBase &base);
std::string encodeJournalEdit(const JournalEdit &edit);

// Appending records in place, for the editor's thread: the record goes to the end of `out`
// with its checksum left open, to be filled by sealJournalRecords on another thread.
void appendJournalReplace(std::string &out, std::int64_t pos, std::int64_t removed,
                          std::string_view bytes);
// Closes the replace record at `at`, the last one in `out`, which was appended and then left
// open while typing and deleting at its end went on: its inserted bytes run to the end of
// `out`, `inserted` of them, and its fields and checksum are written now.
void closeJournalReplace(std::string &out, std::size_t at, std::int64_t pos, std::int64_t removed,
                         std::size_t inserted);
// Each of `ranges` (anything with `begin` and `end` positions) became `bytes`.
template <class Ranges>
void appendJournalRanges(std::string &out, const Ranges &ranges, std::string_view bytes);
// Fills the open checksums of the records appended to `out` from `from` on.
void sealJournalRecords(std::string &out, std::size_t from = 0);
void sealJournalRecords(char *records, std::size_t size, std::size_t from = 0);

// The same records written to memory of their exact size (a large record's buffer of its own):
// the size first, then the record at `at`. A replace's bytes may come in two pieces, one after
// the other (the two sides of a text buffer's gap).
inline std::size_t journalReplaceSize(std::size_t bytes);
void writeJournalReplace(char *at, std::int64_t pos, std::int64_t removed, std::string_view first,
                         std::string_view second = {});
template <class Ranges> std::size_t journalRangesSize(const Ranges &ranges, std::string_view bytes);
// An Each record of `count` ranges that get back `bytes` bytes in all.
std::size_t journalEachSize(std::size_t count, std::size_t bytes);
template <class Ranges>
void writeJournalRanges(char *at, const Ranges &ranges, std::string_view bytes);

namespace journal_detail {
constexpr std::size_t RecordHead = 16; // kind, payload length
constexpr std::size_t RecordTail = 8;  // checksum
inline char *put64(char *at, std::uint64_t value)
{
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(at, &value, 8);
    else
        for (int i = 0; i < 8; ++i)
            at[i] = char(value >> (8 * i) & 0xFF);
    return at + 8;
}
} // namespace journal_detail

inline std::size_t journalReplaceSize(std::size_t bytes)
{
    using namespace journal_detail;
    return RecordHead + 24 + bytes + RecordTail; // position, removed, count, bytes
}

inline void rewriteJournalReplace(std::string &out, std::size_t at, std::int64_t pos,
                                  std::int64_t removed, std::size_t kept, std::string_view added)
{
    using namespace journal_detail;
    const std::size_t inserted = kept + added.size();
    const std::size_t end = at + RecordHead + 24 + kept; // where `added` goes
    out.resize(end + added.size() + RecordTail);
    if (!added.empty())
        std::memcpy(out.data() + end, added.data(), added.size());
    std::memset(out.data() + end + added.size(), 0, RecordTail);
    // After the kind: the payload's length (position, removed, count, bytes), then its fields.
    put64(out.data() + at + 8, 24 + inserted);
    put64(out.data() + at + 16, std::uint64_t(pos));
    put64(out.data() + at + 24, std::uint64_t(removed));
    put64(out.data() + at + 32, inserted);
}

template <class Ranges> std::size_t journalRangesSize(const Ranges &ranges, std::string_view bytes)
{
    using namespace journal_detail;
    return RecordHead + 8 + 16 * std::size(ranges) + 8 + bytes.size() + RecordTail;
}

template <class Ranges>
void writeJournalRanges(char *at, const Ranges &ranges, std::string_view bytes)
{
    using namespace journal_detail;
    const std::size_t count = std::size(ranges);
    at = put64(at, 2); // JournalEdit::Kind::Ranges
    at = put64(at, journalRangesSize(ranges, bytes) - RecordHead - RecordTail);
    at = put64(at, count);
    // The one loop over a replace-all's ranges: two stores each.
    for (const auto &range : ranges) {
        at = put64(at, std::uint64_t(range.begin));
        at = put64(at, std::uint64_t(range.end));
    }
    at = put64(at, bytes.size());
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
}

template <class Ranges>
void appendJournalRanges(std::string &out, const Ranges &ranges, std::string_view bytes)
{
    const std::size_t start = out.size();
    out.resize(start + journalRangesSize(ranges, bytes));
    writeJournalRanges(out.data() + start, ranges, bytes);
}

struct JournalContents
{
    JournalBase base;
    std::vector<JournalEdit> edits; // the records up to the first damaged one
    bool damaged = false;           // bytes after the last good record were ignored
    std::size_t readableBytes = 0;  // the header and the good records
    // A journal of the first format: its file checksum is chainedFileChecksum's.
    bool chainedChecksum = false;
};

// Nothing when the bytes are no journal of this or the first format (wrong magic, damaged
// header).
std::optional<JournalContents> readJournal(std::string_view bytes);

// The folder journals live in: the state folder (see StateFolder.h), unchecked.
std::string journalFolder();
// The start of the names of the journals (no folder) for a document opened from `path` (an
// absolute path), or, for an empty path, the fixed one of the initial text's journals.
std::string journalKey(const std::string &path);
// Where the copy of the file a journal's edits start from is kept: beside the journal.
std::string journalBaseCopyPath(const std::string &journalPath);
// The name of the first journal of that key: `journalKey(path)` + ".journal".
std::string journalFileName(const std::string &path);

} // namespace document
