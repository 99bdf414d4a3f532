// POSIX file helpers: retrying reads and writes, descriptor ownership.
#include "PosixIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace document::io {

FileDescriptor::~FileDescriptor()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool FileDescriptor::close()
{
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || ::close(fd) == 0;
}

void FileDescriptor::reset(int fd)
{
    const int error = errno;
    close();
    m_fd = fd;
    errno = error;
}

namespace {

// Reads until `size` bytes are in or the file ends, taking up interrupted calls again; `readSome`
// is one read(2) or pread(2) of the rest after `done` bytes.
template <typename ReadSome> long long readUntilFull(std::size_t size, ReadSome readSome)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = readSome(done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += std::size_t(got);
    }
    return (long long)done;
}

} // namespace

long long readFully(int fd, char *buffer, std::size_t size)
{
    return readUntilFull(size,
                         [&](std::size_t done) { return ::read(fd, buffer + done, size - done); });
}

long long readFullyAt(int fd, char *buffer, std::size_t size, long long offset)
{
    return readUntilFull(size, [&](std::size_t done) {
        return ::pread(fd, buffer + done, size - done, off_t(offset + (long long)done));
    });
}

bool readBlocks(const std::string &path, std::size_t block,
                const std::function<void(const char *data, std::size_t size)> &take,
                const std::atomic<bool> *stop)
{
    // Non-blocking: a FIFO or a device at the path must not hold the reader up; only a regular
    // file is read, and only the bytes it had when opened.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info
    {
    };
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return false;
    }
    std::string buffer(block, '\0');
    for (long long left = info.st_size;;) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return false;
        const std::size_t want = std::size_t(std::min(left, static_cast<long long>(block)));
        const long long got = readFully(fd.get(), buffer.data(), want);
        if (got < 0)
            return false;
        take(buffer.data(), std::size_t(got));
        left -= got;
        if (std::size_t(got) < block)
            return true;
    }
}

bool writeFully(int fd, const char *buffer, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, buffer, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0) {
            errno = ENOSPC;
            return false;
        }
        buffer += put;
        size -= std::size_t(put);
    }
    return true;
}

} // namespace document::io
