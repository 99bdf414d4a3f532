// Loading a text file into one string with '\n' between its lines.
#pragma once

#include "LineStarts.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace document {

// The line index of a loaded text, which the text buffer takes over instead of scanning the
// text again.
using syn::LineStarts;

// The file is read in pieces of this size, by two threads taking them in turn. A piece fits a
// core's cache, where the thread that read it then finds it to sum it and convert its line ends.
inline constexpr std::size_t defaultReadChunk = std::size_t(1) << 20;

// A file that grows while it is read is read up to this many bytes beyond the size it had when
// the load began; what arrives later is left out. A file written to without pause (a log, `yes
// >> file`) would otherwise never finish loading.
inline constexpr std::size_t defaultGrowthAllowance = std::size_t(64) << 20;

// The file could not be opened. what() reads like
// Die Datei „<path>“ kann nicht geöffnet werden (<reason of the operating system>).
struct FileOpenError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct LoadedText
{
    std::string text;           // lines joined by '\n', no line end after the last line
    std::int64_t lineCount = 0; // 0 only for an empty file
    std::string encoding;       // the guess of GuessEncoding for the file's first 1024 bytes
    // The index of `text`'s lines (at least {0, 1}); empty where the text was converted after
    // reading (UTF-16) and the buffer has to index it itself.
    LineStarts lineStarts;
    // The checksum of the file's bytes as read (BOM and line ends included), the same that
    // fileChecksum gives, so that nobody needs to read the file again for it.
    std::uint64_t checksum = 0;
};

// Thrown by a LoadProgress to stop the load (the user cancelled it); it passes through
// loadTextFile, which gives up everything read.
struct LoadCancelled
{
};

// Told the bytes read so far and the expected total while a load reads a file larger than its
// encoding sample, after every piece read (see defaultReadChunk); `done` may pass `total` when the
// file grows meanwhile.
using LoadProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Reads the whole file once. A byte-order mark (FF FE, FE FF, EF BB BF, tested in this order) is
// removed; UTF-16 text is decoded to UTF-8 (a lone surrogate or a last odd byte becomes U+FFFD);
// other text is kept byte for byte. CR LF, lone LF and lone CR all end a line; a line end at the
// very end starts no further line. The text's string has spare capacity for editing (up to an
// eighth of its size, at most 1 MiB) unless it was decoded from UTF-16.
// The line ends are converted and the lines indexed piece by piece while the rest of the file
// is still being read; `chunkBytes` sets the piece (tests use tiny ones).
// A file that turns out shorter than its size (it shrank meanwhile, or the system reports a
// size that is not its length, as for /sys files) is loaded as far as it was read; one that
// grows is read on to its end, at most `growthAllowance` bytes beyond its size at the start.
// Throws FileOpenError, or std::bad_alloc; an exception of `progress` passes through.
LoadedText loadTextFile(const std::filesystem::path &path, const LoadProgress &progress = {},
                        std::size_t chunkBytes = defaultReadChunk,
                        std::size_t growthAllowance = defaultGrowthAllowance);

// Turns CR LF and lone CR into '\n' in place and drops one line end at the very end.
// Returns the number of lines.
std::int64_t normalizeLineEnds(std::string &text);

// Decodes UTF-16 without its mark to UTF-8.
std::string decodeUtf16(const unsigned char *data, std::size_t size, bool bigEndian);

} // namespace document
