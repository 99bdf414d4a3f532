// fuzz::fail for the libFuzzer build: libFuzzer's own crash handler writes the input to a file.
#include "FuzzCheck.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char *file, int line, const std::string &what)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
    std::abort();
}

} // namespace fuzz
