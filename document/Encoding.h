// Guessing a file's encoding from its first 1024 bytes.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace document {

inline constexpr int encodingSampleSize = 1024;

// True when the first `size` bytes form well-formed UTF-8 by the structural test: lead bytes
// C0..DF, E0..EF and F0..F7 followed by one, two or three continuation bytes. Never reads at or
// beyond `size`; size <= 0 gives true.
bool IsValidUTF8(const unsigned char *buffer, std::int32_t size);

// Same test, but when `cutBySampleEnd` is set a sequence whose lead byte and continuation bytes
// are all there and only the end of the sample cuts it short counts as valid: the sample then
// ends inside a character of a longer file, not at the file's true end.
bool isValidUtf8Sample(const unsigned char *buffer, std::int32_t size, bool cutBySampleEnd);

// One of "UTF-8", "UTF-16LE", "UTF-16BE", "ANSI" for a sample of at most 1024 bytes taken from
// the start of a file; `fileIsLonger` tells whether more bytes follow the sample.
std::string guessEncodingOfSample(const unsigned char *sample, std::int32_t size,
                                  bool fileIsLonger);

// Reads at most 1024 bytes from the stream's position and puts the position back. A failing
// read counts as 0 bytes; a failing seek throws std::ios_base::failure.
std::string GuessEncoding(std::istream &stream);

} // namespace document
