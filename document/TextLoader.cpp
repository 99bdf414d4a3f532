// Text loader: one read into the final string, line ends converted in place.
#include "TextLoader.h"

#include "Encoding.h"
#include "FileChecksum.h"
#include "PosixIo.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace document {

namespace {

constexpr std::size_t minEditRoom = 4096;
constexpr std::size_t maxEditRoom = 1 << 20;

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

// Positions up to this fit the 32-bit line index (the text buffer's own limit).
constexpr std::size_t narrowLimit = std::size_t(std::numeric_limits<std::uint32_t>::max()) - 1;
// Below this many bytes a second thread costs more than it saves.
constexpr std::size_t parallelMinimum = std::size_t(16) << 20;

// Records the start of the line behind each '\n' in data[from, end) up to the first '\r', as
// the position it gets once the bytes from `from` on are moved to `to`; returns the position of
// that '\r', or `end`. Sixteen bytes a step: most lines are too short for a memchr call a line.
template <typename P>
std::size_t recordUntilCr(const char *data, std::size_t from, std::size_t end, std::size_t to,
                          std::vector<P> &starts)
{
    const std::size_t shift = to - from + 1; // wraps for to < from; the sums come out right
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= end; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
        unsigned lfBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
        const unsigned crBits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
        if (crBits != 0)
            lfBits &= (crBits & -crBits) - 1; // only the ones before the first CR
        for (; lfBits != 0; lfBits &= lfBits - 1)
            starts.push_back(P(i + std::size_t(__builtin_ctz(lfBits)) + shift));
        if (crBits != 0)
            return i + std::size_t(__builtin_ctz(crBits));
    }
#endif
    for (; i < end; ++i) {
        if (data[i] == '\r')
            return i;
        if (data[i] == '\n')
            starts.push_back(P(i + shift));
    }
    return end;
}

// Makes the text out of the raw bytes, piece by piece in file order: CR LF and lone CR become
// '\n' in place (the text only shrinks, so writing never overtakes reading) and the start of
// every line is recorded on the way. The positions are unsigned 32-bit until one would not fit.
class LineScanner
{
public:
    explicit LineScanner(std::size_t expectedSize)
    {
        if (expectedSize + 1 >= narrowLimit)
            m_starts.emplace<1>();
        std::visit(
            [&](auto &starts) {
                // A rough guess (one line per 32 bytes) saves most regrowth; the pages it does
                // not reach are never touched.
                starts.reserve(expectedSize / 32 + 2);
                starts.push_back(0);
            },
            m_starts);
    }

    // Takes the raw bytes up to `end` (all before were taken already); `data` is the storage,
    // which may have moved since the last call.
    void scan(char *data, std::size_t end)
    {
        if (m_starts.index() == 0 && end + 1 >= narrowLimit)
            widen();
        std::visit([&](auto &starts) { scanInto(starts, data, end); }, m_starts);
    }

    // Ends the text: a line end at the very end starts no further line. Returns the text's
    // length; `lines` gets the line count (0 for no bytes at all).
    std::size_t finish(const char *data, std::int64_t &lines)
    {
        return std::visit(
            [&](auto &starts) {
                using P = typename std::decay_t<decltype(starts)>::value_type;
                std::size_t length = m_write;
                if (length > 0 && data[length - 1] == '\n')
                    --length; // the start recorded behind it is length + 1, the index's end
                else
                    starts.push_back(P(length + 1));
                lines = m_write == 0 ? 0 : std::int64_t(starts.size()) - 1;
                return length;
            },
            m_starts);
    }

    LineStarts takeStarts() { return std::move(m_starts); }

    // Takes the raw bytes right behind those taken so far, which `piece`, a scanner of their
    // own, has converted in place already; `firstIsLf` tells whether they began with '\n'.
    void takePiece(char *data, const LineScanner &piece, bool firstIsLf)
    {
        if (piece.m_read == 0)
            return;
        if (m_starts.index() == 0 && m_read + piece.m_read + 1 >= narrowLimit)
            widen();
        std::visit([&](auto &starts) { takePieceInto(starts, data, piece, firstIsLf); }, m_starts);
    }

private:
    template <typename P> void scanInto(std::vector<P> &starts, char *data, std::size_t end)
    {
        std::size_t read = m_read;
        std::size_t write = m_write;
        if (m_afterCr && read < end) {
            m_afterCr = false;
            if (data[read] == '\n')
                ++read;
        }
        while (read < end) {
            const std::size_t stop = recordUntilCr(data, read, end, write, starts);
            if (write != read)
                std::memmove(data + write, data + read, stop - read);
            write += stop - read;
            read = stop;
            if (read == end)
                break;
            // data[read] is a CR: it becomes LF, and swallows an LF right after it, which may
            // only come with the next piece.
            data[write++] = '\n';
            starts.push_back(P(write));
            if (++read == end)
                m_afterCr = true;
            else if (data[read] == '\n')
                ++read;
        }
        m_read = read;
        m_write = write;
    }

    template <typename P>
    void takePieceInto(std::vector<P> &starts, char *data, const LineScanner &piece, bool firstIsLf)
    {
        const std::vector<std::uint32_t> &pieceStarts = std::get<0>(piece.m_starts);
        // An LF right behind a CR that ended the bytes before belongs to that line end, whose
        // line start is recorded already: the piece's first byte and line start are dropped.
        const std::size_t skip = m_afterCr && firstIsLf ? 1 : 0;
        const std::size_t length = piece.m_write - skip;
        if (m_write != m_read + skip)
            std::memmove(data + m_write, data + m_read + skip, length);
        // pieceStarts[0] is the piece's own start, not a line's.
        for (std::size_t k = 1 + skip; k < pieceStarts.size(); ++k)
            starts.push_back(P(m_write - skip + pieceStarts[k]));
        m_write += length;
        m_read += piece.m_read;
        m_afterCr = piece.m_afterCr;
    }

    void widen()
    {
        const std::vector<std::uint32_t> &narrow = std::get<0>(m_starts);
        std::vector<std::int64_t> wide(narrow.begin(), narrow.end());
        m_starts = std::move(wide);
    }

    LineStarts m_starts;
    std::size_t m_read = 0;  // raw bytes taken
    std::size_t m_write = 0; // text bytes made of them
    bool m_afterCr = false;  // the last byte taken was a CR
};

// Starts `work` on a thread of its own; none when the system has no thread to give.
template <typename F> std::optional<std::thread> startHelper(F &&work)
{
    try {
        return std::thread(std::forward<F>(work));
    } catch (const std::system_error &) {
        return std::nullopt;
    }
}

// Reads `size` bytes from file offset `offset` into `out`, in pieces that this thread and a
// helper take in turn. Whichever thread read a piece calls prepare(work, data, got, fileOffset)
// on it at once, while its bytes are still in the cache; this thread then calls
// consume(work, bytes read so far) for each piece in file order, while later pieces are still
// being read. Pieces end where the file offset is a multiple of `chunk`, so that work in blocks
// that divide `chunk` finds whole blocks. Returns the bytes read: fewer than `size` when the file
// ended early. Returns -1 on a read error (errno set). An exception from `prepare` reaches the
// caller from here.
template <typename Work, typename Prepare, typename Consume>
long long readPieces(int fd, char *out, std::size_t size, long long offset, std::size_t chunk,
                     Prepare &&prepare, Consume &&consume)
{
    struct Piece
    {
        std::atomic<bool> done{false};
        long long got = 0;
        int error = 0;
        std::exception_ptr failure;
        Work work;
    };
    if (size == 0)
        return 0;
    const std::size_t first = std::min(size, chunk - std::size_t(offset) % chunk);
    const std::size_t count = 1 + (size - first + chunk - 1) / chunk;
    auto pieceBegin = [&](std::size_t i) {
        return i == 0 ? 0 : std::min(size, first + (i - 1) * chunk);
    };
    const std::unique_ptr<Piece[]> pieces(new Piece[count]);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    // Pieces consumed so far. The helper stays at most `ahead` pieces in front of them, so that
    // what it prepares (line starts, up to four bytes a byte) does not pile up.
    constexpr std::size_t ahead = 4;
    std::atomic<std::size_t> consumed{0};
    auto readNext = [&](bool helping) {
        if (stop.load(std::memory_order_relaxed))
            return false;
        const std::size_t i = next.fetch_add(1);
        if (i >= count)
            return false;
        for (std::size_t seen = consumed.load(std::memory_order_acquire);
             helping && i >= seen + ahead; seen = consumed.load(std::memory_order_acquire)) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            consumed.wait(seen, std::memory_order_acquire);
        }
        const std::size_t begin = pieceBegin(i);
        Piece &piece = pieces[i];
        piece.got =
            io::readFullyAt(fd, out + begin, pieceBegin(i + 1) - begin, offset + (long long)begin);
        piece.error = errno;
        if (piece.got > 0) {
            try {
                prepare(piece.work, out + begin, std::size_t(piece.got), offset + (long long)begin);
            } catch (...) {
                piece.failure = std::current_exception();
            }
        }
        piece.done.store(true, std::memory_order_release);
        piece.done.notify_one();
        return true;
    };
    std::optional<std::thread> helper;
    if (count > 1 && size >= parallelMinimum)
        helper = startHelper([&] {
            while (readNext(true)) {
            }
        });
    // Joined on every way out, an exception from `consume` included.
    struct Join
    {
        std::atomic<bool> &stop;
        std::atomic<std::size_t> &consumed;
        std::optional<std::thread> &helper;
        ~Join()
        {
            stop = true;
            consumed.fetch_add(ahead); // wakes a helper that waits to go on
            consumed.notify_one();
            if (helper)
                helper->join();
        }
    } join{stop, consumed, helper};
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        Piece &piece = pieces[i];
        while (!piece.done.load(std::memory_order_acquire)) {
            if (!readNext(false))
                piece.done.wait(false, std::memory_order_acquire);
        }
        if (piece.got < 0) {
            errno = piece.error;
            return -1;
        }
        if (piece.failure)
            std::rethrow_exception(piece.failure);
        // The file ended right where this piece begins (it shrank, or its size was never its
        // length, as for files of /sys): nothing was read, so nothing was prepared to take.
        if (piece.got == 0)
            break;
        total = pieceBegin(i) + std::size_t(piece.got);
        consume(piece.work, total);
        piece.work = Work();
        consumed.store(i + 1, std::memory_order_release);
        consumed.notify_one();
        if (std::size_t(piece.got) < pieceBegin(i + 1) - pieceBegin(i))
            break;
    }
    return (long long)total;
}

// Whole pieces sum as whole blocks; no bytes of theirs need a copy for the checksum.
static_assert(defaultReadChunk % fileChecksumBlock == 0);

// What the thread that read a piece of the file made of it.
struct PieceWork
{
    // The piece's checksum: its bytes before its first whole block (all of them when it has
    // none) and behind its last, as read, and the sums of the whole blocks between.
    std::string before;
    std::vector<std::uint64_t> blockSums;
    std::string after;
    // Its line ends converted in place and its lines indexed (not for text still to decode).
    std::optional<LineScanner> lines;
    bool firstIsLf = false;
};

// Makes `size` characters of `text` (empty, with that much capacity reserved) valid. The kernel
// zeroes every fresh page on first touch, which for a large text costs more than reading the
// file: a helper faults in the back half meanwhile.
void growFresh(std::string &text, std::size_t size)
{
#if defined(MADV_POPULATE_WRITE)
    if (size >= parallelMinimum) {
        constexpr std::uintptr_t page = 4096;
        const std::uintptr_t middle = (std::uintptr_t(text.data()) + size / 2) & ~(page - 1);
        const std::size_t back = std::uintptr_t(text.data()) + size - middle;
        std::optional<std::thread> helper = startHelper([middle, back] {
            ::madvise(reinterpret_cast<void *>(middle), back, MADV_POPULATE_WRITE);
        });
        text.resize(std::size_t(middle - std::uintptr_t(text.data())));
        if (helper)
            helper->join();
    }
#endif
    text.resize(size);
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

LoadedText loadTextFile(const std::filesystem::path &path, const LoadProgress &progress,
                        std::size_t chunkBytes, std::size_t growthAllowance)
{
    io::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.valid())
        throwOpenError(path, errno);
    struct stat status = {};
    if (::fstat(file.get(), &status) != 0)
        throwOpenError(path, errno);
    if (S_ISDIR(status.st_mode))
        throwOpenError(path, EISDIR);

    std::array<unsigned char, encodingSampleSize + encodingLookahead> sample{};
    const long long sampleRead =
        io::readFully(file.get(), reinterpret_cast<char *>(sample.data()), sample.size());
    if (sampleRead < 0)
        throwReadError(path, errno);
    const std::size_t sampleSize =
        std::min<std::size_t>(std::size_t(sampleRead), encodingSampleSize);

    const bool utf16Le = sampleSize >= 2 && sample[0] == 0xFF && sample[1] == 0xFE;
    const bool utf16Be = sampleSize >= 2 && sample[0] == 0xFE && sample[1] == 0xFF;
    const bool utf8Mark =
        sampleSize >= 3 && sample[0] == 0xEF && sample[1] == 0xBB && sample[2] == 0xBF;
    const std::size_t skip = utf16Le || utf16Be ? 2 : utf8Mark ? 3 : 0;

    LoadedText loaded;
    loaded.encoding =
        guessEncodingOfSample(sample.data(), std::int32_t(sampleSize), sample.data() + sampleSize,
                              std::int32_t(std::size_t(sampleRead) - sampleSize));

    // What was read so far is copied into the final string and the rest is read right behind
    // it, so every byte is copied once.
    const std::size_t head = std::size_t(sampleRead);
    const std::size_t expected =
        S_ISREG(status.st_mode) && status.st_size > sampleRead ? std::size_t(status.st_size) : head;
    // Spare capacity behind the text becomes the editor's gap: the first keystroke then finds
    // room instead of copying the whole text.
    const std::size_t room = std::clamp<std::size_t>(expected / 8, minEditRoom, maxEditRoom);
    std::string raw;
    // No huge pages: the kernel takes them from free blocks that a virtual machine's host may
    // have reclaimed, and faulting those in doubled the time to open a gigabyte.
    raw.reserve(expected - skip + room);
    growFresh(raw, expected - skip);
    std::memcpy(raw.data(), sample.data() + skip, head - skip);

    const bool decode = utf16Le || utf16Be;
    LineScanner scanner(decode ? 0 : expected - skip);
    std::size_t length = head - skip; // raw bytes in `raw`, checksummed and scanned
    FileChecksum checksum;
    checksum.add(reinterpret_cast<const char *>(sample.data()), head);
    auto reached = [&](std::size_t end) {
        length = end;
        if (progress)
            progress(std::int64_t(length), std::int64_t(expected - skip));
    };
    auto scanTo = [&](std::size_t end) {
        if (!decode)
            scanner.scan(raw.data(), end);
        reached(end);
    };
    scanTo(length);
    // Each piece is summed before its line ends are converted in place.
    auto prepare = [decode](PieceWork &work, char *data, std::size_t size, long long offset) {
        const std::size_t begin = std::size_t(offset);
        const WholeBlocks blocks = wholeBlocks(begin, begin + size);
        if (blocks.first == blocks.last) {
            work.before.assign(data, size);
        } else {
            work.before.assign(data, blocks.first - begin);
            for (std::size_t block = blocks.first; block < blocks.last; block += fileChecksumBlock)
                work.blockSums.push_back(blockChecksum(data + (block - begin), fileChecksumBlock));
            work.after.assign(data + (blocks.last - begin), begin + size - blocks.last);
        }
        if (!decode) {
            work.firstIsLf = data[0] == '\n';
            work.lines.emplace(size);
            work.lines->scan(data, size);
        }
    };
    auto consume = [&](PieceWork &work, std::size_t got) {
        checksum.add(work.before.data(), work.before.size());
        checksum.addBlocks(work.blockSums.data(), work.blockSums.size());
        checksum.add(work.after.data(), work.after.size());
        if (!decode)
            scanner.takePiece(raw.data(), *work.lines, work.firstIsLf);
        reached(head - skip + got);
    };
    // Piece-relative line starts are 32-bit.
    const std::size_t chunk = std::clamp<std::size_t>(chunkBytes, 1, std::size_t(1) << 30);
    const long long rest = readPieces<PieceWork>(file.get(), raw.data() + length, expected - head,
                                                 (long long)head, chunk, prepare, consume);
    if (rest < 0)
        throwReadError(path, errno);
    // A file that filled everything may have grown since its size was taken: probe on, up to
    // the allowance.
    const std::size_t limit = expected - skip + growthAllowance; // raw bytes at most
    bool more = sampleRead == (long long)sample.size() && std::size_t(rest) == expected - head;
    while (more && length < limit) {
        char probe;
        const long long got = io::readFullyAt(file.get(), &probe, 1, (long long)(skip + length));
        if (got < 0)
            throwReadError(path, errno);
        if (got == 0)
            break;
        raw.resize(std::min(length + length / 2 + 1, limit));
        raw[length] = probe;
        const long long tail =
            io::readFullyAt(file.get(), raw.data() + length + 1, raw.size() - length - 1,
                            (long long)(skip + length + 1));
        if (tail < 0)
            throwReadError(path, errno);
        more = length + 1 + std::size_t(tail) == raw.size();
        const std::size_t end = length + 1 + std::size_t(tail);
        checksum.add(raw.data() + length, end - length);
        scanTo(end);
    }

    if (decode) {
        loaded.text =
            decodeUtf16(reinterpret_cast<const unsigned char *>(raw.data()), length, utf16Be);
        raw = std::string();
        loaded.lineCount = normalizeLineEnds(loaded.text);
        loaded.checksum = checksum.finish();
        return loaded;
    }
    raw.resize(scanner.finish(raw.data(), loaded.lineCount));
    loaded.text = std::move(raw);
    loaded.lineStarts = scanner.takeStarts();
    loaded.checksum = checksum.finish();
    return loaded;
}

} // namespace document
