// Fuzz target: the journal reader. The raw bytes must never crash it, and whatever it accepts
// must encode back to the bytes it read (nothing invented or silently changed). The same bytes
// also drive a well-formed journal that is then cut or has one byte flipped: the reader must
// return exactly the records in front of the damage.
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Journal.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

void checkRawBytes(const std::string &bytes)
{
    const auto contents = document::readJournal(bytes);
    if (!contents)
        return;
    const std::string header = document::encodeJournalHeader(contents->base);
    std::string records;
    for (const document::JournalEdit &edit : contents->edits) {
        FUZZ_CHECK(edit.pos >= 0 && edit.removed >= 0, "negative position");
        records += document::encodeJournalEdit(edit);
    }
    // A header of the first format is written anew with today's magic, so it differs.
    FUZZ_CHECK(contents->chainedChecksum || bytes.compare(0, header.size(), header) == 0,
               "accepted header does not re-encode");
    FUZZ_CHECK(bytes.compare(header.size(), records.size(), records) == 0,
               "accepted records do not re-encode");
    FUZZ_CHECK(contents->damaged == (header.size() + records.size() < bytes.size()),
               "damaged flag");
}

void checkDamagedJournal(fuzz::Input &in)
{
    document::JournalBase base;
    base.path = in.text("/|a|ä|.txt", 8);
    base.identity = {in.byte(), in.byte(), in.byte(), in.byte(), in.byte()};
    base.checksum = in.below(65536);
    std::string bytes = document::encodeJournalHeader(base);
    std::vector<std::size_t> ends;
    std::vector<document::JournalEdit> edits;
    for (std::uint32_t n = in.below(6); n > 0; --n) {
        document::JournalEdit edit;
        const std::uint32_t kind = in.below(3);
        if (kind != 0) {
            edit.kind =
                kind == 1 ? document::JournalEdit::Kind::Ranges : document::JournalEdit::Kind::Each;
            std::int64_t at = 0;
            for (std::uint32_t r = in.below(4) + 1; r > 0; --r) {
                const std::int64_t begin = at + in.below(5);
                at = begin + in.below(5);
                edit.ranges.emplace_back(begin, at);
            }
        } else {
            edit.pos = in.below(300);
            edit.removed = in.below(300);
        }
        edit.bytes = in.text("x|\n|\r|ü|\xff", 6);
        // Each: the bytes cut into one piece per range.
        std::int64_t left = std::int64_t(edit.bytes.size());
        for (std::size_t r = 0;
             edit.kind == document::JournalEdit::Kind::Each && r < edit.ranges.size(); ++r) {
            const std::int64_t length =
                r + 1 == edit.ranges.size() ? left : std::min<std::int64_t>(left, in.below(4));
            edit.lengths.push_back(length);
            left -= length;
        }
        bytes += document::encodeJournalEdit(edit);
        ends.push_back(bytes.size());
        edits.push_back(edit);
    }
    const std::size_t header = document::encodeJournalHeader(base).size();
    const std::size_t at = in.below(std::uint32_t(bytes.size() + 1));
    if (in.flag() && at < bytes.size())
        bytes[at] = char(bytes[at] ^ (in.byte() | 1));
    else
        bytes.resize(at);
    const auto contents = document::readJournal(bytes);
    if (at < header) {
        FUZZ_CHECK(!contents || contents->base == base, "a damaged header was accepted");
        return;
    }
    FUZZ_CHECK(contents && contents->base == base, "an intact header was refused");
    std::size_t intact = 0;
    while (intact < ends.size() && ends[intact] <= at)
        ++intact;
    FUZZ_CHECK(contents->edits.size() == intact, "records in front of the damage");
    for (std::size_t i = 0; i < intact; ++i)
        FUZZ_CHECK(contents->edits[i] == edits[i], "a record read back differently");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    checkRawBytes(std::string(reinterpret_cast<const char *>(data), size));
    fuzz::Input in(data, size);
    checkDamagedJournal(in);
    return 0;
}
