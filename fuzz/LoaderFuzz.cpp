// Fuzz target: the text loader on any bytes, compared with a slow, obvious reference decoder.
#include "Encoding.h"
#include "FileChecksum.h"
#include "FuzzCheck.h"
#include "TextLoader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

void appendUtf8(std::string &out, std::uint32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | c >> 6);
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | c >> 12);
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | c >> 18);
        out += char(0x80 | (c >> 12 & 0x3F));
        out += char(0x80 | (c >> 6 & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string referenceUtf16(const std::string &bytes, bool bigEndian)
{
    std::vector<std::uint32_t> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t a = std::uint8_t(bytes[i]), b = std::uint8_t(bytes[i + 1]);
        units.push_back(bigEndian ? a << 8 | b : b << 8 | a);
    }
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::uint32_t u = units[i];
        const bool high = u >= 0xD800 && u < 0xDC00;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
            appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u < 0xE000) {
            appendUtf8(out, 0xFFFD);
        } else {
            appendUtf8(out, u);
        }
    }
    if (bytes.size() % 2 == 1)
        appendUtf8(out, 0xFFFD);
    return out;
}

struct Reference
{
    std::string text;
    std::int64_t lines = 0;
};

// Splits at CR LF, LF and CR; a line end at the very end starts no further line.
Reference referenceLines(const std::string &decoded)
{
    Reference r;
    if (decoded.empty())
        return r;
    std::string current;
    bool lineOpen = false;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char c = decoded[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n')
                ++i;
            r.text += current;
            r.text += '\n';
            current.clear();
            ++r.lines;
            lineOpen = false;
        } else {
            current += c;
            lineOpen = true;
        }
    }
    if (lineOpen) {
        r.text += current;
        ++r.lines;
    } else {
        r.text.pop_back();
    }
    return r;
}

// One scratch file per process, rewritten for every input.
const std::string &scratchPath()
{
    static const std::string path = [] {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumevara-loader-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        FUZZ_CHECK(fd >= 0, "cannot create a scratch file");
        ::close(fd);
        std::atexit([] { ::unlink(scratchPath().c_str()); });
        return pattern;
    }();
    return path;
}

void writeScratch(const std::string &raw)
{
    const int fd = ::open(scratchPath().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "cannot open the scratch file");
    FUZZ_CHECK(::write(fd, raw.data(), raw.size()) == ssize_t(raw.size()), "short write");
    ::close(fd);
}

// The file's bytes behind its byte-order mark.
std::string referenceMarkless(const std::string &raw)
{
    const auto byteAt = [&](std::size_t i) { return std::uint8_t(raw[i]); };
    const std::size_t size = raw.size();
    if (size >= 2 &&
        ((byteAt(0) == 0xFF && byteAt(1) == 0xFE) || (byteAt(0) == 0xFE && byteAt(1) == 0xFF)))
        return raw.substr(2);
    if (size >= 3 && byteAt(0) == 0xEF && byteAt(1) == 0xBB && byteAt(2) == 0xBF)
        return raw.substr(3);
    return raw;
}

// The file's bytes without their mark, decoded.
std::string referenceDecode(const std::string &raw)
{
    const bool little =
        raw.size() >= 2 && std::uint8_t(raw[0]) == 0xFF && std::uint8_t(raw[1]) == 0xFE;
    const bool big =
        raw.size() >= 2 && std::uint8_t(raw[0]) == 0xFE && std::uint8_t(raw[1]) == 0xFF;
    return little || big ? referenceUtf16(referenceMarkless(raw), big) : referenceMarkless(raw);
}

// The load of a file that held `raw` gave `loaded`: text, line count, index and checksum.
void checkLoaded(const document::LoadedText &loaded, const std::string &raw, const char *what)
{
    const Reference expected = referenceLines(referenceDecode(raw));
    const std::string context = std::string(what) + ", " + std::to_string(raw.size()) + " bytes";
    FUZZ_CHECK(loaded.text == expected.text, "text differs from the reference: " + context);
    FUZZ_CHECK(loaded.lineCount == expected.lines,
               std::to_string(loaded.lineCount) + " lines, expected " +
                   std::to_string(expected.lines) + ": " + context);
    if (!std::visit([](const auto &starts) { return starts.empty(); }, loaded.lineStarts)) {
        std::vector<std::int64_t> starts{0};
        for (std::size_t i = 0; i < expected.text.size(); ++i)
            if (expected.text[i] == '\n')
                starts.push_back(std::int64_t(i) + 1);
        starts.push_back(std::int64_t(expected.text.size()) + 1);
        FUZZ_CHECK(std::visit(
                       [&](const auto &given) {
                           return std::equal(given.begin(), given.end(), starts.begin(),
                                             starts.end());
                       },
                       loaded.lineStarts),
                   "line index: " + context);
    }
    document::FileChecksum checksum;
    checksum.add(raw.data(), raw.size());
    FUZZ_CHECK(loaded.checksum == checksum.finish(), "checksum: " + context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string raw(reinterpret_cast<const char *>(data), size);
    writeScratch(raw);
    const document::LoadedText loaded = document::loadTextFile(scratchPath());
    checkLoaded(loaded, raw, "whole");
    // Read in small pieces, so that line ends, CR LF pairs and checksum blocks fall on their
    // edges: the same result.
    const document::LoadedText pieces = document::loadTextFile(scratchPath(), {}, 1 + size % 61);
    FUZZ_CHECK(pieces.text == loaded.text && pieces.lineCount == loaded.lineCount &&
                   pieces.lineStarts == loaded.lineStarts && pieces.checksum == loaded.checksum,
               "a load in small pieces differs");

    // The file shrinks (or says it is longer than it is) while it is read: it is cut after one
    // of the pieces, at, inside or before the next one. The load gives what it read.
    if (size > 0) {
        const int at = data[size - 1] % 8;
        const long long cut = (long long)(data[0] % 16) - 4;
        int calls = 0;
        std::size_t kept = size;
        const document::LoadedText shortened = document::loadTextFile(
            scratchPath(),
            [&](std::int64_t done, std::int64_t) {
                if (calls++ != at)
                    return;
                const long long read = done + (long long)(size - referenceMarkless(raw).size());
                const long long end = std::clamp(read + cut, 0LL, (long long)size);
                FUZZ_CHECK(::truncate(scratchPath().c_str(), end) == 0, "cannot cut the file");
                kept = std::size_t(std::max(read, end));
            },
            1 + data[size / 2] % 61);
        checkLoaded(shortened, raw.substr(0, kept), "cut");
    }

    const std::size_t sampleSize = std::min<std::size_t>(size, 1024);
    FUZZ_CHECK(loaded.encoding == document::guessEncodingOfSample(
                                      data, std::int32_t(sampleSize), data + sampleSize,
                                      std::int32_t(std::min<std::size_t>(size - sampleSize, 3))),
               loaded.encoding);

    // The in-memory helpers agree with the file path.
    const Reference expected = referenceLines(referenceDecode(raw));
    std::string normalized = referenceDecode(raw);
    FUZZ_CHECK(document::normalizeLineEnds(normalized) == expected.lines, "line count");
    FUZZ_CHECK(normalized == expected.text, "normalizeLineEnds text");
    FUZZ_CHECK(document::decodeUtf16(data, size, true) == referenceUtf16(raw, true), "UTF-16BE");
    FUZZ_CHECK(document::decodeUtf16(data, size, false) == referenceUtf16(raw, false), "UTF-16LE");
    return 0;
}
