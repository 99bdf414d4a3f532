// Tests of Partitioning with unsigned 32-bit positions, as the line index of a text between
// 2 GiB and 4 GiB holds them: shifts that wrap must come out as a plain list of positions does.
#include "Partitioning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using namespace syn;

namespace {

using Narrow = Partitioning<std::uint32_t>;
using Index = Narrow::Index;

void expectSame(const Narrow &index, const std::vector<std::int64_t> &starts)
{
    ASSERT_TRUE(index.check());
    ASSERT_EQ(index.partitions() + 1, Index(starts.size()));
    for (Index i = 0; i <= index.partitions(); ++i)
        ASSERT_EQ(std::int64_t(index.positionFromPartition(i)), starts[std::size_t(i)]) << i;
    for (Index i = 0; i < index.partitions(); ++i) {
        const std::int64_t start = starts[std::size_t(i)];
        const std::int64_t next = starts[std::size_t(i) + 1];
        if (next == start)
            continue; // an empty partition: the lookup finds the last one at that position
        ASSERT_EQ(index.partitionFromPosition(std::uint32_t(start)), i) << i;
        ASSERT_EQ(index.partitionFromPosition(std::uint32_t(next - 1)), i) << i;
    }
    for (const std::int64_t length : {std::int64_t(0), std::int64_t(150'000'000)}) {
        Index expected = 0;
        while (expected < index.partitions() &&
               starts[std::size_t(expected) + 1] - starts[std::size_t(expected)] <= length)
            ++expected;
        ASSERT_EQ(index.firstLongerThan(0, std::uint32_t(length)), expected) << length;
    }
}

// Edits as the text buffer makes them (bytes inserted into a partition with new starts among
// them; a range erased with the starts inside it) on a text that stays between 2 GiB and 4 GiB,
// at places near each other and far apart, so that the pending shift moves both ways.
TEST(PartitioningTest, UnsignedPositionsPastTwoGiBFollowEditsLikeAPlainList)
{
    constexpr std::int64_t low = std::int64_t(2) << 30;
    constexpr std::int64_t high = (std::int64_t(4) << 30) - 2;
    std::vector<std::int64_t> starts{0};
    for (int i = 1; i < 40; ++i)
        starts.push_back(std::int64_t(i) * 80'000'000);
    starts.push_back(3'300'000'001); // the text's length + 1
    Narrow index(1);
    index.assign(std::vector<std::uint32_t>(starts.begin(), starts.end()));
    expectSame(index, starts);

    std::mt19937_64 rng(17);
    Index line = 20;
    for (int step = 0; step < 600; ++step) {
        const Index lines = Index(starts.size()) - 1;
        line = rng() % 4 == 0 ? Index(rng() % std::uint64_t(lines))
                              : std::clamp<Index>(line + Index(rng() % 5) - 2, 0, lines - 1);
        const std::int64_t length = starts.back() - 1;
        const std::int64_t lineStart = starts[std::size_t(line)];
        const std::int64_t lineEnd = starts[std::size_t(line) + 1];
        const std::int64_t pos =
            lineStart + std::int64_t(rng() % std::uint64_t(lineEnd - lineStart));
        const std::int64_t bytes = std::int64_t(rng() % 300'000'000);
        if ((rng() % 2 == 0 && length + bytes <= high) || length - bytes < low) {
            std::vector<std::uint32_t> added;
            for (std::int64_t at = pos + 1 + std::int64_t(rng() % 90'000'000); at <= pos + bytes;
                 at += 1 + std::int64_t(rng() % 90'000'000))
                added.push_back(std::uint32_t(at));
            index.insertText(line, std::uint32_t(bytes));
            index.insertPartitions(line + 1, added.data(), Index(added.size()));
            for (std::size_t i = std::size_t(line) + 1; i < starts.size(); ++i)
                starts[i] += bytes;
            starts.insert(starts.begin() + line + 1, added.begin(), added.end());
        } else {
            const std::int64_t erased = std::min(bytes, length - pos);
            const Index last = index.partitionFromPosition(std::uint32_t(pos + erased));
            ASSERT_EQ(last, Index(std::upper_bound(starts.begin(), starts.end(), pos + erased) -
                                  starts.begin()) -
                                1);
            index.removePartitions(line + 1, last - line);
            index.insertText(line, std::uint32_t(-erased));
            starts.erase(starts.begin() + line + 1, starts.begin() + last + 1);
            for (std::size_t i = std::size_t(line) + 1; i < starts.size(); ++i)
                starts[i] -= erased;
        }
        expectSame(index, starts);
        if (HasFatalFailure())
            return;
    }
}

} // namespace
