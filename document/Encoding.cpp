// Encoding guess: byte-order marks first, then a structural UTF-8 test of the sample.
#include "Encoding.h"

#include <array>

namespace document {

namespace {

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// Number of bytes of the sequence a lead byte starts, 0 for a byte that cannot lead.
int sequenceLength(unsigned char b)
{
    if (b < 0x80)
        return 1;
    if ((b & 0xE0) == 0xC0)
        return 2;
    if ((b & 0xF0) == 0xE0)
        return 3;
    if ((b & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

bool isValidUtf8Sample(const unsigned char *buffer, std::int32_t size,
                       const unsigned char *following, std::int32_t followingSize)
{
    std::int32_t i = 0;
    while (i < size) {
        const int length = sequenceLength(buffer[i]);
        if (length == 0)
            return false;
        // The bytes the sequence owes behind the sample's end are looked up in the file;
        // running out of them means the file's true end cuts the character.
        for (int k = 1; k < length; ++k) {
            const std::int32_t at = i + k;
            const std::int32_t behind = at - size;
            if (behind >= followingSize)
                return false;
            if (!isContinuation(behind < 0 ? buffer[at] : following[behind]))
                return false;
        }
        i += length;
    }
    return true;
}

bool IsValidUTF8(const unsigned char *buffer, std::int32_t size)
{
    return isValidUtf8Sample(buffer, size, nullptr, 0);
}

std::string guessEncodingOfSample(const unsigned char *sample, std::int32_t size,
                                  const unsigned char *following, std::int32_t followingSize)
{
    if (size >= 2) {
        if (size >= 3 && sample[0] == 0xEF && sample[1] == 0xBB && sample[2] == 0xBF)
            return "UTF-8";
        if (sample[0] == 0xFF && sample[1] == 0xFE)
            return "UTF-16LE";
        if (sample[0] == 0xFE && sample[1] == 0xFF)
            return "UTF-16BE";
    }
    return isValidUtf8Sample(sample, size, following, followingSize) ? "UTF-8" : "ANSI";
}

std::string GuessEncoding(std::istream &stream)
{
    const auto throwingBefore = stream.exceptions();
    stream.exceptions(std::ios_base::goodbit);
    const std::istream::pos_type oldPosition = stream.tellg();

    std::array<unsigned char, encodingSampleSize> buffer{};
    stream.read(reinterpret_cast<char *>(buffer.data()), encodingSampleSize);
    const std::int32_t bytesRead = stream.bad() ? 0 : std::int32_t(stream.gcount());
    // The bytes behind a full sample complete a character that its end cuts.
    std::array<unsigned char, encodingLookahead> following{};
    std::int32_t followingRead = 0;
    if (bytesRead == encodingSampleSize) {
        stream.read(reinterpret_cast<char *>(following.data()), encodingLookahead);
        followingRead = stream.bad() ? 0 : std::int32_t(stream.gcount());
    }

    stream.clear();
    stream.seekg(oldPosition);
    const bool seekFailed = stream.fail() || oldPosition == std::istream::pos_type(-1);
    stream.exceptions(throwingBefore);
    if (seekFailed)
        throw std::ios_base::failure("Seek error");
    return guessEncodingOfSample(buffer.data(), bytesRead, following.data(), followingRead);
}

} // namespace document
