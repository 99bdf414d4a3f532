// Small wrappers over POSIX file calls shared by the loader and the saver.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace document::io {

// Closes the descriptor when it goes out of scope (errors ignored: used on failure paths).
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor();
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Closes now and reports the result; errno is set on failure.
    bool close();
    // Takes `fd` in place of the current descriptor, which is closed (errno kept).
    void reset(int fd);
    // Hands the descriptor over to the caller, who closes it.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The description of an error number for a German message: the program's own words, or the
// system's (in the locale's language) for a number file work hardly meets.
std::string errorText(int error);

// Reads until `size` bytes are there or the file ends; returns the count, -1 on error (errno).
long long readFully(int fd, char *buffer, std::size_t size);

// Reads from file offset `offset` on (pread: the descriptor's own offset stays), like readFully.
long long readFullyAt(int fd, char *buffer, std::size_t size, long long offset);

// Reads the regular file at `path` from its start, up to the size it had when opened, in blocks
// of `block` bytes and hands each to `take`, the last one shorter (possibly empty); false when
// the file cannot be opened or read, is no regular file (a FIFO or a device is never waited
// on), or `stop` became set.
bool readBlocks(const std::string &path, std::size_t block,
                const std::function<void(const char *data, std::size_t size)> &take,
                const std::atomic<bool> *stop = nullptr);

// Writes all `size` bytes; false on error (errno set; a write of 0 bytes counts as ENOSPC).
bool writeFully(int fd, const char *buffer, std::size_t size);

} // namespace document::io
