// The checksum a journal keeps of the file its edits start from. A file is summed in blocks of
// fileChecksumBlock bytes, each block on its own, and the block sums are chained in file order:
// blocks can be summed on any thread, in any order, while the bytes are still in the cache.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace document {

inline constexpr std::size_t fileChecksumBlock = std::size_t(1) << 20;

// The sum of one block (a file's last block may be shorter); four independent lanes of eight
// bytes, so that it runs at memory speed rather than at the speed of one multiply chain.
std::uint64_t blockChecksum(const char *data, std::size_t size);

// The blocks that lie wholly within file bytes [begin, end): [first, last), both multiples of
// fileChecksumBlock; first == last when there are none.
struct WholeBlocks
{
    std::size_t first = 0;
    std::size_t last = 0;
};
WholeBlocks wholeBlocks(std::size_t begin, std::size_t end);

// Sums a file's bytes, given in file order in pieces of any size; whole blocks may instead be
// given as their sums, made elsewhere.
class FileChecksum
{
public:
    FileChecksum();
    void add(const char *data, std::size_t size);
    // The sums of the next `count` blocks; only where a block begins (bytes taken so far are a
    // multiple of fileChecksumBlock).
    void addBlocks(const std::uint64_t *sums, std::size_t count);
    std::uint64_t finish() const;

private:
    void addBlock(std::uint64_t sum);

    std::string m_carry; // bytes of a block begun
    std::uint64_t m_sum;
    std::uint64_t m_size = 0;
};

// The checksum of a whole regular file; nothing when it cannot be read, is no regular file, or
// `stop` became set meanwhile.
std::optional<std::uint64_t> fileChecksum(const std::string &path,
                                          const std::atomic<bool> *stop = nullptr);

} // namespace document
