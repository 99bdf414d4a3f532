// Guessing a file's encoding from its first 1024 bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace document {

inline constexpr int encodingSampleSize = 1024;
// Bytes behind the sample that a character cut by its end may still need.
inline constexpr int encodingLookahead = 3;

// True when the first `size` bytes form well-formed UTF-8 by the structural test: lead bytes
// C0..DF, E0..EF and F0..F7 followed by one, two or three continuation bytes. Never reads at or
// beyond `size`; size <= 0 gives true.
bool IsValidUTF8(const unsigned char *buffer, std::int32_t size);

// Same test for a sample taken from the start of a longer file: a sequence that the end of the
// sample cuts is judged with `following`, the next bytes of the file (at most
// encodingLookahead; fewer only where the file ends). It is valid when they are the
// continuation bytes it lacks; cut short by the file's end or by any other byte, it is not.
bool isValidUtf8Sample(const unsigned char *buffer, std::int32_t size,
                       const unsigned char *following, std::int32_t followingSize);

// One of "UTF-8", "UTF-16LE", "UTF-16BE", "ANSI" for a sample of at most 1024 bytes taken from
// the start of a file and the bytes that follow it (see isValidUtf8Sample).
std::string guessEncodingOfSample(const unsigned char *sample, std::int32_t size,
                                  const unsigned char *following, std::int32_t followingSize);

// Reads at most 1024 bytes (and the few behind them that may end a cut character) from the
// stream's position and puts the position back. A failing read counts as 0 bytes; a failing
// seek throws std::ios_base::failure.
std::string GuessEncoding(std::istream &stream);

} // namespace document
