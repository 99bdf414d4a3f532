// Journal records: little-endian fixed-width fields, each record closed by its checksum.
#include "Journal.h"

#include "PosixIo.h"
#include "StateFolder.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace document {

namespace {

constexpr std::string_view Magic = "LVJOURN2";
// The first format differs only in the checksum of the file in the header.
constexpr std::string_view ChainedChecksumMagic = "LVJOURN1";
// Caps that keep a damaged length field from asking for absurd amounts of memory.
constexpr std::uint64_t MaxPathBytes = 1 << 16;
constexpr std::uint64_t MaxRecordBytes = std::uint64_t(1) << 40;

constexpr std::uint64_t Prime = 0x9E3779B97F4A7C15ull;

std::uint64_t mix(std::uint64_t h, std::uint64_t word)
{
    h ^= word;
    h *= Prime;
    return h ^ (h >> 29);
}

void put64(std::string &out, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out += char(value >> (8 * i) & 0xFF);
}

// A replace record's head and fields, up to its inserted bytes, which follow at the result.
char *putReplaceHead(char *at, std::int64_t pos, std::int64_t removed, std::size_t inserted)
{
    using journal_detail::put64;
    at = put64(at, std::uint64_t(JournalEdit::Kind::Replace));
    at = put64(at, journalReplaceSize(inserted) - journal_detail::RecordHead -
                       journal_detail::RecordTail);
    at = put64(at, std::uint64_t(pos));
    at = put64(at, std::uint64_t(removed));
    return put64(at, inserted);
}

class Reader
{
public:
    explicit Reader(std::string_view bytes) : m_bytes(bytes) {}
    std::size_t pos() const { return m_pos; }
    std::size_t left() const { return m_bytes.size() - m_pos; }
    bool get64(std::uint64_t &value)
    {
        if (left() < 8)
            return false;
        value = 0;
        for (int i = 0; i < 8; ++i)
            value |= std::uint64_t(std::uint8_t(m_bytes[m_pos + std::size_t(i)])) << (8 * i);
        m_pos += 8;
        return true;
    }
    bool getI64(std::int64_t &value)
    {
        std::uint64_t raw = 0;
        if (!get64(raw))
            return false;
        value = std::int64_t(raw);
        return true;
    }
    bool getBytes(std::uint64_t count, std::string_view &out)
    {
        if (count > left())
            return false;
        out = m_bytes.substr(m_pos, std::size_t(count));
        m_pos += std::size_t(count);
        return true;
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

void closeWithChecksum(std::string &out, std::size_t from)
{
    put64(out, journalChecksum(out.data() + from, out.size() - from));
}

bool checksumMatches(std::string_view bytes, std::size_t from, std::size_t to, Reader &reader)
{
    std::uint64_t stored = 0;
    return reader.get64(stored) && stored == journalChecksum(bytes.data() + from, to - from);
}

std::optional<JournalEdit> readEdit(std::string_view bytes, Reader &reader)
{
    const std::size_t start = reader.pos();
    std::uint64_t kind = 0, length = 0;
    if (!reader.get64(kind) || !reader.get64(length) || length > MaxRecordBytes ||
        length > reader.left())
        return std::nullopt;
    std::string_view payload;
    reader.getBytes(length, payload);
    if (!checksumMatches(bytes, start, reader.pos(), reader))
        return std::nullopt;
    Reader fields(payload);
    JournalEdit edit;
    std::string_view text;
    std::uint64_t textLength = 0;
    if (kind == std::uint64_t(JournalEdit::Kind::Replace)) {
        if (!fields.getI64(edit.pos) || !fields.getI64(edit.removed) || edit.pos < 0 ||
            edit.removed < 0)
            return std::nullopt;
    } else if (kind == std::uint64_t(JournalEdit::Kind::Ranges) ||
               kind == std::uint64_t(JournalEdit::Kind::Each)) {
        edit.kind = JournalEdit::Kind(kind);
        const bool each = edit.kind == JournalEdit::Kind::Each;
        std::uint64_t count = 0;
        if (!fields.get64(count) || count == 0 || count > fields.left() / (each ? 24 : 16))
            return std::nullopt;
        edit.ranges.reserve(std::size_t(count));
        std::int64_t previousEnd = 0;
        for (std::uint64_t i = 0; i < count; ++i) {
            std::int64_t begin = 0, end = 0;
            fields.getI64(begin);
            fields.getI64(end);
            if (begin < previousEnd || end < begin)
                return std::nullopt;
            edit.ranges.emplace_back(begin, end);
            previousEnd = end;
        }
        std::uint64_t pieces = 0;
        for (std::uint64_t i = 0; each && i < count; ++i) {
            std::int64_t length = 0;
            fields.getI64(length);
            if (length < 0 || std::uint64_t(length) > fields.left() ||
                pieces + std::uint64_t(length) > fields.left())
                return std::nullopt;
            edit.lengths.push_back(length);
            pieces += std::uint64_t(length);
        }
        if (each && pieces + 8 != fields.left())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!fields.get64(textLength) || textLength != fields.left())
        return std::nullopt;
    fields.getBytes(textLength, text);
    edit.bytes = std::string(text);
    return edit;
}

} // namespace

std::uint64_t journalChecksum(const char *data, std::size_t size, std::uint64_t seed)
{
    std::uint64_t h = seed ^ (0x243F6A8885A308D3ull + size);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        h = mix(h, word);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < size; ++k)
        tail |= std::uint64_t(std::uint8_t(data[i + k])) << (8 * k);
    h = mix(h, tail ^ (std::uint64_t(size - i) << 56));
    return mix(h, Prime);
}

std::optional<std::uint64_t> chainedFileChecksum(const std::string &path)
{
    std::uint64_t h = 0;
    if (!io::readBlocks(path, std::size_t(1) << 20, [&h](const char *data, std::size_t size) {
            h = journalChecksum(data, size, h);
        }))
        return std::nullopt;
    return h;
}

std::string encodeJournalHeader(const JournalBase &base)
{
    std::string out(Magic);
    put64(out, base.identity.device);
    put64(out, base.identity.inode);
    put64(out, std::uint64_t(base.identity.size));
    put64(out, std::uint64_t(base.identity.modifiedSeconds));
    put64(out, std::uint64_t(base.identity.modifiedNanoseconds));
    put64(out, base.checksum);
    put64(out, base.path.size());
    out += base.path;
    closeWithChecksum(out, 0);
    return out;
}

std::string encodeJournalEdit(const JournalEdit &edit)
{
    std::string out;
    if (edit.kind == JournalEdit::Kind::Replace) {
        appendJournalReplace(out, edit.pos, edit.removed, edit.bytes);
    } else if (edit.kind == JournalEdit::Kind::Each) {
        const std::size_t payload = journalEachSize(edit.ranges.size(), edit.bytes.size()) -
                                    journal_detail::RecordHead - journal_detail::RecordTail;
        put64(out, std::uint64_t(JournalEdit::Kind::Each));
        put64(out, payload);
        put64(out, edit.ranges.size());
        for (const auto &[begin, end] : edit.ranges) {
            put64(out, std::uint64_t(begin));
            put64(out, std::uint64_t(end));
        }
        for (const std::int64_t length : edit.lengths)
            put64(out, std::uint64_t(length));
        put64(out, edit.bytes.size());
        out += edit.bytes;
        out.append(journal_detail::RecordTail, '\0');
    } else {
        struct Range
        {
            std::int64_t begin, end;
        };
        std::vector<Range> ranges;
        for (const auto &[begin, end] : edit.ranges)
            ranges.push_back({begin, end});
        appendJournalRanges(out, ranges, edit.bytes);
    }
    sealJournalRecords(out);
    return out;
}

void appendJournalReplace(std::string &out, std::int64_t pos, std::int64_t removed,
                          std::string_view bytes)
{
    // A keystroke's record is made on the stack and appended in one call.
    constexpr std::size_t SmallBytes = 64;
    if (bytes.size() <= SmallBytes) {
        char record[journal_detail::RecordHead + 24 + SmallBytes + journal_detail::RecordTail];
        const std::size_t size = journalReplaceSize(bytes.size());
        writeJournalReplace(record, pos, removed, bytes);
        out.append(record, size);
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + journalReplaceSize(bytes.size()));
    writeJournalReplace(out.data() + start, pos, removed, bytes);
}

void closeJournalReplace(std::string &out, std::size_t at, std::int64_t pos, std::int64_t removed,
                         std::size_t inserted)
{
    using namespace journal_detail;
    out.resize(at + journalReplaceSize(inserted));
    putReplaceHead(out.data() + at, pos, removed, inserted);
    std::memset(out.data() + out.size() - RecordTail, 0, RecordTail);
}

std::size_t journalEachSize(std::size_t count, std::size_t bytes)
{
    using namespace journal_detail;
    return RecordHead + 8 + 24 * count + 8 + bytes + RecordTail;
}

void writeJournalReplace(char *at, std::int64_t pos, std::int64_t removed, std::string_view first,
                         std::string_view second)
{
    using namespace journal_detail;
    const std::size_t bytes = first.size() + second.size();
    at = putReplaceHead(at, pos, removed, bytes);
    if (!first.empty())
        std::memcpy(at, first.data(), first.size());
    if (!second.empty())
        std::memcpy(at + first.size(), second.data(), second.size());
    std::memset(at + bytes, 0, RecordTail);
}

void sealJournalRecords(std::string &out, std::size_t from)
{
    sealJournalRecords(out.data(), out.size(), from);
}

void sealJournalRecords(char *records, std::size_t size, std::size_t from)
{
    using namespace journal_detail;
    while (from + RecordHead + RecordTail <= size) {
        Reader head(std::string_view(records + from + 8, 8));
        std::uint64_t payload = 0;
        head.get64(payload);
        const std::size_t end = from + RecordHead + std::size_t(payload);
        journal_detail::put64(records + end, journalChecksum(records + from, end - from));
        from = end + RecordTail;
    }
}

std::optional<JournalContents> readJournal(std::string_view bytes)
{
    JournalContents contents;
    contents.chainedChecksum = bytes.substr(0, Magic.size()) == ChainedChecksumMagic;
    if (bytes.substr(0, Magic.size()) != Magic && !contents.chainedChecksum)
        return std::nullopt;
    Reader reader(bytes);
    std::string_view magic;
    reader.getBytes(Magic.size(), magic);
    FileIdentity &id = contents.base.identity;
    std::uint64_t size = 0, seconds = 0, nanoseconds = 0, pathLength = 0;
    std::string_view path;
    if (!reader.get64(id.device) || !reader.get64(id.inode) || !reader.get64(size) ||
        !reader.get64(seconds) || !reader.get64(nanoseconds) ||
        !reader.get64(contents.base.checksum) || !reader.get64(pathLength) ||
        pathLength > MaxPathBytes || !reader.getBytes(pathLength, path) ||
        !checksumMatches(bytes, 0, reader.pos(), reader))
        return std::nullopt;
    id.size = std::int64_t(size);
    id.modifiedSeconds = std::int64_t(seconds);
    id.modifiedNanoseconds = std::int64_t(nanoseconds);
    contents.base.path = std::string(path);
    contents.readableBytes = reader.pos();
    while (reader.left() > 0) {
        std::optional<JournalEdit> edit = readEdit(bytes, reader);
        if (!edit) {
            contents.damaged = true;
            break;
        }
        contents.edits.push_back(std::move(*edit));
        contents.readableBytes = reader.pos();
    }
    return contents;
}

std::string journalFolder()
{
    return stateFolderPath();
}

std::string journalKey(const std::string &path)
{
    if (path.empty())
        return "ohne-datei";
    static const char *hex = "0123456789abcdef";
    std::uint64_t h = journalChecksum(path.data(), path.size());
    std::string name;
    for (int i = 0; i < 16; ++i, h >>= 4)
        name += hex[h & 0xF];
    return name;
}

std::string journalBaseCopyPath(const std::string &journalPath)
{
    return journalPath + ".base";
}

std::string journalFileName(const std::string &path)
{
    return journalKey(path) + ".journal";
}

} // namespace document
