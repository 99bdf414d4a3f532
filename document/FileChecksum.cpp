// File checksum: blocks summed in four lanes, block sums chained.
#include "FileChecksum.h"

#include "PosixIo.h"

#include <algorithm>
#include <cstring>

namespace document {

namespace {

constexpr std::uint64_t Prime1 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t Prime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t mix(std::uint64_t h, std::uint64_t word)
{
    h ^= word;
    h *= Prime1;
    return h ^ (h >> 29);
}

std::uint64_t load64(const char *data)
{
    std::uint64_t word;
    std::memcpy(&word, data, 8);
    return word;
}

} // namespace

std::uint64_t blockChecksum(const char *data, std::size_t size)
{
    std::uint64_t lane[4] = {Prime2, Prime2 + 1, Prime2 + 2, Prime2 + 3};
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        lane[0] = mix(lane[0], load64(data + i));
        lane[1] = mix(lane[1], load64(data + i + 8));
        lane[2] = mix(lane[2], load64(data + i + 16));
        lane[3] = mix(lane[3], load64(data + i + 24));
    }
    for (int k = 0; i + 8 <= size; i += 8, ++k)
        lane[k] = mix(lane[k], load64(data + i));
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < size; ++k)
        tail |= std::uint64_t(std::uint8_t(data[i + k])) << (8 * k);
    std::uint64_t h = mix(std::uint64_t(size) * Prime2, tail);
    for (const std::uint64_t l : lane)
        h = mix(h, l);
    return h;
}

WholeBlocks wholeBlocks(std::size_t begin, std::size_t end)
{
    const std::size_t first =
        (begin + fileChecksumBlock - 1) / fileChecksumBlock * fileChecksumBlock;
    const std::size_t last = end / fileChecksumBlock * fileChecksumBlock;
    return first < last ? WholeBlocks{first, last} : WholeBlocks{};
}

FileChecksum::FileChecksum() : m_sum(Prime1) {}

void FileChecksum::add(const char *data, std::size_t size)
{
    if (!m_carry.empty()) {
        const std::size_t take = std::min(size, fileChecksumBlock - m_carry.size());
        m_carry.append(data, take);
        data += take;
        size -= take;
        if (m_carry.size() < fileChecksumBlock)
            return;
        addBlock(blockChecksum(m_carry.data(), fileChecksumBlock));
        m_carry.clear();
    }
    for (; size >= fileChecksumBlock; data += fileChecksumBlock, size -= fileChecksumBlock)
        addBlock(blockChecksum(data, fileChecksumBlock));
    m_carry.append(data, size);
}

void FileChecksum::addBlocks(const std::uint64_t *sums, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        addBlock(sums[i]);
}

void FileChecksum::addBlock(std::uint64_t sum)
{
    m_sum = mix(m_sum, sum);
    m_size += fileChecksumBlock;
}

std::uint64_t FileChecksum::finish() const
{
    std::uint64_t h = m_sum;
    if (!m_carry.empty())
        h = mix(h, blockChecksum(m_carry.data(), m_carry.size()));
    return mix(mix(h, m_size + m_carry.size()), Prime2);
}

std::optional<std::uint64_t> fileChecksum(const std::string &path, const std::atomic<bool> *stop)
{
    FileChecksum checksum;
    if (!io::readBlocks(
            path, fileChecksumBlock,
            [&checksum](const char *data, std::size_t size) { checksum.add(data, size); }, stop))
        return std::nullopt;
    return checksum.finish();
}

} // namespace document
