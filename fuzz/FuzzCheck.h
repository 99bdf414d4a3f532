// Invariant checks inside fuzz targets: a failed check reports where and why, then aborts.
#pragma once

#include <string>

namespace fuzz {

// Prints the failed check and aborts. The libFuzzer build then saves the input that caused it;
// the CTest replay driver saves it first itself (see tests/reliability/FuzzReplayMain.cpp).
[[noreturn]] void fail(const char *file, int line, const std::string &what);

} // namespace fuzz

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::fail(__FILE__, __LINE__,                                                       \
                         std::string(#condition) + ": " + std::string(detail));                    \
    } while (false)
