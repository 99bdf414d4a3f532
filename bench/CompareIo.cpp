// File and memory helpers shared by the compared engines: raw reads and writes without extra copies.
#include "CompareEngine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace bench {
namespace {

// Moves whole files with raw POSIX calls and maps the enums to names and engines. Each file helper
// holds its descriptor in an Fd, whose destructor closes it on return and on a throw, and reports
// failure as a std::runtime_error that names the path. Reads and writes loop until the full size
// has been moved, because the kernel may handle less per call. Both writers finish with fsync, so
// a timed save includes the sync and not only the copy into the page cache.
struct Fd
{
    int fd;
    ~Fd() { ::close(fd); }
};

void writeAll(int fd, const char *data, std::size_t size, const std::string &path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A partial write is normal and continues below; a result of zero or less ends the save
        // with a throw. Size 0 makes no call at all.
        if (n <= 0)
            throw std::runtime_error("cannot write " + path);
        data += n;
        size -= std::size_t(n);
    }
}

} // namespace

// CompareTable looks up its rows by these strings, so the operation part of a run's name must
// equal one of them to be printed.
const char *opName(Op op)
{
    switch (op) {
    case Op::Open: return "open";
    case Op::PeakMemory: return "peak-memory";
    case Op::Count: return "count";
    case Op::Bracket: return "bracket";
    case Op::PaintTop: return "paint-top";
    case Op::PaintMiddle: return "paint-middle";
    case Op::PaintEnd: return "paint-end";
    case Op::KeyAtEnd: return "key+paint-end";
    case Op::Blink: return "caret-blink";
    case Op::Key: return "key";
    case Op::KeyUndo: return "key-undo";
    case Op::Enter: return "enter";
    case Op::Replace: return "replace-all";
    case Op::ReplaceUndo: return "replace-undo";
    case Op::Save: return "save";
    }
    return "?";
}

const char *kindName(Kind kind)
{
    switch (kind) {
    case Kind::Limit: return "limit";
    case Kind::Lumevara: return "lumevara";
    case Kind::Scintilla: return "qscintilla";
    case Kind::ScintillaQuiet: return "qscintilla-nomod";
    case Kind::PlainText: return "qplaintextedit";
    }
    return "?";
}

std::unique_ptr<Engine> makeEngine(Kind kind)
{
    switch (kind) {
    case Kind::Limit: return makeLimit();
    case Kind::Lumevara: return makeLumevara();
    case Kind::Scintilla: return makeScintilla(false);
    case Kind::ScintillaQuiet: return makeScintilla(true);
    case Kind::PlainText: return makePlainText();
    }
    // Reached only for a value outside the enum; the caller then gets a null pointer.
    return nullptr;
}

Bytes readFresh(const std::string &path)
{
    Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        throw std::runtime_error("cannot open " + path);
    const off_t size = ::lseek(file.fd, 0, SEEK_END);
    // The size is the offset of the file's end; seeking back makes the first read start at byte 0.
    if (size < 0 || ::lseek(file.fd, 0, SEEK_SET) != 0)
        throw std::runtime_error("cannot size " + path);
    // Plain new char[] leaves the memory unset, whereas make_unique would zero it and touch the
    // pages before the read does. The extra byte holds the NUL.
    Bytes bytes{std::unique_ptr<char[]>(new char[std::size_t(size) + 1]), std::size_t(size)};
    std::size_t done = 0;
    while (done < bytes.size) {
        const ssize_t n = ::read(file.fd, bytes.data.get() + done, bytes.size - done);
        // Zero here means the file ended before the size measured above, which counts as a failure
        // too.
        if (n <= 0)
            throw std::runtime_error("cannot read " + path);
        done += std::size_t(n);
    }
    bytes.data[bytes.size] = '\0';
    return bytes;
}

void writeFlat(const std::string &path, std::string_view bytes)
{
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0)
        throw std::runtime_error("cannot create " + path);
    writeAll(file.fd, bytes.data(), bytes.size(), path);
    if (::fsync(file.fd) != 0)
        throw std::runtime_error("cannot sync " + path);
}

void writeCrlf(const std::string &path, std::string_view text)
{
    Fd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0)
        throw std::runtime_error("cannot create " + path);
    std::string chunk;
    chunk.reserve(1u << 20);
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl;
        chunk.append(text.data() + pos, end - pos);
        if (nl != std::string_view::npos)
            chunk.append("\r\n", 2);
        // Steps over the newline. For "a\nb" the first round appends "a\r\n" and sets pos to 2,
        // the second appends "b" and sets pos to 4, past the size of 3, which ends the loop.
        pos = end + 1;
        // Flushing 4096 bytes before the reserved 1 MiB lets ordinary lines fit without a
        // reallocation; a longer line just grows the chunk.
        if (chunk.size() >= (1u << 20) - 4096) {
            writeAll(file.fd, chunk.data(), chunk.size(), path);
            chunk.clear();
        }
    }
    writeAll(file.fd, chunk.data(), chunk.size(), path);
    if (::fsync(file.fd) != 0)
        throw std::runtime_error("cannot sync " + path);
}

std::int64_t peakRssKib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6));
    return -1;
}

} // namespace bench
