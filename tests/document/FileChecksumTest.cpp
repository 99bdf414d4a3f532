// The file checksum: the same value however the bytes arrive (pieces of any size, whole blocks
// summed elsewhere), and a different one for any change of the bytes.
#include "FileChecksum.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using document::fileChecksumBlock;

std::uint64_t sumOf(const std::string &bytes)
{
    document::FileChecksum checksum;
    checksum.add(bytes.data(), bytes.size());
    return checksum.finish();
}

// As the loader does it: each piece's whole blocks summed on their own, the rest given as bytes.
std::uint64_t sumByPieces(const std::string &bytes, std::size_t piece)
{
    document::FileChecksum checksum;
    for (std::size_t begin = 0; begin < bytes.size(); begin += piece) {
        const std::size_t end = std::min(bytes.size(), begin + piece);
        const document::WholeBlocks blocks = document::wholeBlocks(begin, end);
        if (blocks.first == blocks.last) {
            checksum.add(bytes.data() + begin, end - begin);
            continue;
        }
        checksum.add(bytes.data() + begin, blocks.first - begin);
        std::vector<std::uint64_t> sums;
        for (std::size_t block = blocks.first; block < blocks.last; block += fileChecksumBlock)
            sums.push_back(document::blockChecksum(bytes.data() + block, fileChecksumBlock));
        checksum.addBlocks(sums.data(), sums.size());
        checksum.add(bytes.data() + blocks.last, end - blocks.last);
    }
    return checksum.finish();
}

TEST(FileChecksum, IsTheSameHoweverTheBytesArrive)
{
    std::mt19937 random(7);
    std::string bytes(3 * fileChecksumBlock + 12345, '\0');
    for (char &c : bytes)
        c = char(random());
    const std::uint64_t whole = sumOf(bytes);
    TempFolder folder;
    EXPECT_EQ(document::fileChecksum(folder.write("f.bin", bytes).string()), whole);
    for (const std::size_t piece :
         {std::size_t(1000), std::size_t(65536), fileChecksumBlock - 1, fileChecksumBlock,
          fileChecksumBlock + 1, 2 * fileChecksumBlock + 7, std::size_t(4) << 20}) {
        EXPECT_EQ(sumByPieces(bytes, piece), whole) << "pieces of " << piece;
        document::FileChecksum small;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            small.add(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(small.finish(), whole) << "bytes in pieces of " << piece;
    }
    EXPECT_FALSE(document::fileChecksum((folder.path() / "missing").string()));
}

TEST(FileChecksum, AnyChangeOfTheBytesChangesIt)
{
    const std::string text =
        "Grüße aus der Datei, etwas länger als zweiunddreißig Bytes, mit Rest.";
    const std::uint64_t whole = sumOf(text);
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::string changed = text;
        changed[i] ^= 0x20;
        EXPECT_NE(sumOf(changed), whole) << i;
    }
    EXPECT_NE(sumOf(text.substr(0, text.size() - 1)), whole);
    EXPECT_NE(sumOf(text + '\0'), whole) << "a zero byte more";
    EXPECT_NE(sumOf(""), sumOf(std::string(1, '\0')));
    // Words of different lanes swapped, and whole blocks swapped.
    std::string swapped = text;
    std::swap_ranges(swapped.begin(), swapped.begin() + 8, swapped.begin() + 8);
    EXPECT_NE(sumOf(swapped), whole);
    const std::string a(fileChecksumBlock, 'a'), b(fileChecksumBlock, 'b');
    EXPECT_NE(sumOf(a + b), sumOf(b + a));
    EXPECT_NE(sumOf(a + a), sumOf(a + a + std::string(8, '\0')));
}

} // namespace
