// Text loader: one read into the final string, line ends converted in place.
#include "TextLoader.h"

#include "Encoding.h"
#include "PosixIo.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace document {

namespace {

constexpr std::size_t minEditRoom = 4096;
constexpr std::size_t maxEditRoom = 1 << 20;
// The largest read between two progress reports.
constexpr std::size_t progressStep = std::size_t(8) << 20;

// Number of bytes equal to `byte`, eight at a time (exact: no carries between bytes).
std::size_t countByte(const char *data, std::size_t size, unsigned char byte)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t pattern = ones * byte;
    std::size_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        const std::uint64_t x = word ^ pattern;
        const std::uint64_t nonZero = ((x & low7) + low7) | x;
        count += std::size_t(__builtin_popcountll(~nonZero & ~low7));
    }
    for (; i < size; ++i)
        count += (unsigned char)data[i] == byte;
    return count;
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

[[noreturn]] void throwOpenError(const std::filesystem::path &path, int error)
{
    throw FileOpenError("Die Datei „" + path.string() + "“ kann nicht geöffnet werden (" +
                        io::errorText(error) + ").");
}

[[noreturn]] void throwReadError(const std::filesystem::path &path, int error)
{
    throw std::runtime_error("Die Datei „" + path.string() + "“ kann nicht gelesen werden (" +
                             io::errorText(error) + ").");
}

// Reads from `fd` to the end into `text` from `offset` on; `text` already holds `offset` bytes
// and has room for the expected rest. With `progress`, reads at most progressStep bytes at a time
// and reports the bytes of the text read so far against `total`.
void readRest(int fd, std::string &text, std::size_t offset, const std::filesystem::path &path,
              const LoadProgress &progress, std::size_t total)
{
    for (;;) {
        if (offset == text.size())
            text.resize(text.size() < 4096 ? 4096 : text.size() + text.size() / 2);
        const std::size_t want =
            progress ? std::min(text.size() - offset, progressStep) : text.size() - offset;
        const long long got = io::readFully(fd, text.data() + offset, want);
        if (got < 0)
            throwReadError(path, errno);
        offset += std::size_t(got);
        if (progress)
            progress(std::int64_t(offset), std::int64_t(total));
        if (std::size_t(got) < want)
            break;
        if (offset < text.size())
            continue;
        // The buffer filled up: the file may have grown since its size was taken; probe on.
        char probe;
        const long long more = io::readFully(fd, &probe, 1);
        if (more < 0)
            throwReadError(path, errno);
        if (more == 0)
            break;
        text.resize(text.size() + text.size() / 2 + 1);
        text[offset++] = probe;
    }
    text.resize(offset);
}

} // namespace

std::int64_t normalizeLineEnds(std::string &text)
{
    char *const data = text.data();
    const std::size_t size = text.size();
    const void *firstCr = std::memchr(data, '\r', size);
    std::size_t newlines = 0;
    std::size_t write = firstCr ? std::size_t(static_cast<const char *>(firstCr) - data) : size;
    newlines = countByte(data, write, '\n');
    std::size_t read = write;
    while (read < size) {
        // data[read] is a CR: it becomes LF, and swallows an LF right after it.
        data[write++] = '\n';
        ++newlines;
        ++read;
        if (read < size && data[read] == '\n')
            ++read;
        const void *nextCr = std::memchr(data + read, '\r', size - read);
        const std::size_t next =
            nextCr ? std::size_t(static_cast<const char *>(nextCr) - data) : size;
        const std::size_t length = next - read;
        newlines += countByte(data + read, length, '\n');
        std::memmove(data + write, data + read, length);
        write += length;
        read = next;
    }
    if (write == 0) {
        text.clear();
        return 0;
    }
    std::int64_t lines = std::int64_t(newlines);
    if (data[write - 1] == '\n')
        --write;
    else
        ++lines;
    text.resize(write);
    return lines;
}

std::string decodeUtf16(const unsigned char *data, std::size_t size, bool bigEndian)
{
    std::string out;
    out.reserve(size / 2 * 3 + 3);
    auto unitAt = [&](std::size_t i) -> char32_t {
        return bigEndian ? char32_t(data[i] << 8 | data[i + 1])
                         : char32_t(data[i + 1] << 8 | data[i]);
    };
    constexpr char32_t replacement = 0xFFFD;
    std::size_t i = 0;
    while (i + 1 < size) {
        const char32_t unit = unitAt(i);
        i += 2;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < size) {
                const char32_t low = unitAt(i);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    i += 2;
                    appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    continue;
                }
            }
            appendUtf8(out, replacement);
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            appendUtf8(out, replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    if (i < size)
        appendUtf8(out, replacement);
    return out;
}

LoadedText loadTextFile(const std::filesystem::path &path, const LoadProgress &progress)
{
    io::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        throwOpenError(path, errno);
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        throwOpenError(path, errno);
    if (S_ISDIR(status.st_mode))
        throwOpenError(path, EISDIR);

    std::array<unsigned char, encodingSampleSize> sample{};
    const long long sampleSize =
        io::readFully(file.get(), reinterpret_cast<char *>(sample.data()), sample.size());
    if (sampleSize < 0)
        throwReadError(path, errno);

    const bool utf16Le = sampleSize >= 2 && sample[0] == 0xFF && sample[1] == 0xFE;
    const bool utf16Be = sampleSize >= 2 && sample[0] == 0xFE && sample[1] == 0xFF;
    const bool utf8Mark =
        sampleSize >= 3 && sample[0] == 0xEF && sample[1] == 0xBB && sample[2] == 0xBF;
    const std::size_t skip = utf16Le || utf16Be ? 2 : utf8Mark ? 3 : 0;

    // The sample is copied into the final string and the rest is read right behind it.
    const std::size_t expected = S_ISREG(status.st_mode) && status.st_size > sampleSize
                                     ? std::size_t(status.st_size)
                                     : std::size_t(sampleSize);
    // Spare capacity behind the text becomes the editor's gap: the first keystroke then finds
    // room instead of copying the whole text.
    const std::size_t room = std::clamp<std::size_t>(expected / 8, minEditRoom, maxEditRoom);
    std::string raw;
    raw.reserve(expected - skip + room);
    io::adviseHugePages(raw.data(), raw.capacity());
    raw.resize(expected - skip);
    std::memcpy(raw.data(), sample.data() + skip, std::size_t(sampleSize) - skip);
    if (std::size_t(sampleSize) == sample.size())
        readRest(file.get(), raw, std::size_t(sampleSize) - skip, path, progress, expected - skip);
    else
        raw.resize(std::size_t(sampleSize) - skip);

    LoadedText loaded;
    const std::size_t behind = std::size_t(sampleSize) - skip; // raw's bytes after the sample
    const auto following = reinterpret_cast<const unsigned char *>(raw.data()) + behind;
    const auto followingSize =
        std::int32_t(std::min<std::size_t>(raw.size() - behind, encodingLookahead));
    loaded.encoding =
        guessEncodingOfSample(sample.data(), std::int32_t(sampleSize), following, followingSize);
    if (utf16Le || utf16Be) {
        loaded.text =
            decodeUtf16(reinterpret_cast<const unsigned char *>(raw.data()), raw.size(), utf16Be);
        raw = std::string();
    } else {
        loaded.text = std::move(raw);
    }
    loaded.lineCount = normalizeLineEnds(loaded.text);
    return loaded;
}

} // namespace document
