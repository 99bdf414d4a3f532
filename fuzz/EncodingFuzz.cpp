// Fuzz target: the UTF-8 structure test and the encoding guess, against a plain reference.
#include "Encoding.h"
#include "FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The structural test written as a state machine: how many continuation bytes are still owed.
// The sample is data[0, size); the bytes owed at its end are taken from data[size, total).
bool referenceValid(const std::uint8_t *data, std::size_t size, std::size_t total)
{
    int owed = 0;
    for (std::size_t i = 0; i < size || (owed > 0 && i < total); ++i) {
        const std::uint8_t b = data[i];
        if (owed > 0) {
            if (b < 0x80 || b > 0xBF)
                return false;
            --owed;
        } else if (b >= 0xF8 || (b >= 0x80 && b < 0xC0)) {
            return false;
        } else {
            owed = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        }
    }
    return owed == 0;
}

std::string referenceGuess(const std::uint8_t *data, std::size_t size, std::size_t total)
{
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        return "UTF-8";
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE)
        return "UTF-16LE";
    if (size >= 2 && data[0] == 0xFE && data[1] == 0xFF)
        return "UTF-16BE";
    return referenceValid(data, size, total) ? "UTF-8" : "ANSI";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto sampleSize = std::int32_t(std::min<std::size_t>(size, 1024));
    const auto followingSize =
        std::int32_t(std::min<std::size_t>(size - std::size_t(sampleSize), 3));
    const std::uint8_t *following = data + sampleSize;

    FUZZ_CHECK(document::IsValidUTF8(data, sampleSize) ==
                   referenceValid(data, std::size_t(sampleSize), std::size_t(sampleSize)),
               "size " + std::to_string(sampleSize));
    FUZZ_CHECK(document::isValidUtf8Sample(data, sampleSize, following, followingSize) ==
                   referenceValid(data, std::size_t(sampleSize), size),
               "size " + std::to_string(sampleSize));
    const std::string guess =
        document::guessEncodingOfSample(data, sampleSize, following, followingSize);
    FUZZ_CHECK(guess == referenceGuess(data, std::size_t(sampleSize), size), guess);

    // GuessEncoding from a stream positioned at the first byte sees the same sample and puts the
    // position back. The first byte picks a start offset so that positions other than 0 count.
    const std::size_t offset = size > 0 ? data[0] % 4 : 0;
    if (offset <= size) {
        std::istringstream stream(std::string(reinterpret_cast<const char *>(data), size));
        stream.seekg(std::streamoff(offset));
        const std::size_t rest = size - offset;
        const std::string fromStream = document::GuessEncoding(stream);
        FUZZ_CHECK(fromStream ==
                       referenceGuess(data + offset, std::min<std::size_t>(rest, 1024), rest),
                   fromStream);
        FUZZ_CHECK(stream.tellg() == std::streampos(std::streamoff(offset)), "position moved");
    }
    return 0;
}
