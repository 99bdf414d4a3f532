// Input files for the benchmarks: web sources of a given size, made once and kept on disk.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Returns the path of a generated web-source file (HTML, PHP, CSS and JS lines of mixed length,
// tabs, some German umlauts, LF line ends) of about `bytes` bytes, creating it when missing.
// Files live in $LUMEVARA_BENCH_DIR or /tmp/lumevara-bench.
std::string webSourceFile(std::int64_t bytes);

// A file of `bytes` bytes that is one single line.
std::string singleLineFile(std::int64_t bytes);

// One single line of `bytes` bytes: NUL bytes only, or CJK ideographs without any space.
std::string nulLineFile(std::int64_t bytes);
std::string cjkLineFile(std::int64_t bytes);
// A sparse file of `bytes` NUL bytes (no disk space used): one single line.
std::string sparseNulFile(std::int64_t bytes);

// Reads a whole file into a string (untimed warm-up and the baseline).
std::string readFile(const std::string &path);

} // namespace bench
