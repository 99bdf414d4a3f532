// CTest driver for one fuzz target: replays its seed corpus, then random and mutated inputs.
// LUMEVARA_FUZZ_SEED picks another random series, LUMEVARA_FUZZ_RUNS scales it, and
// LUMEVARA_FUZZ_INPUT=FILE replays a single saved input (as written after a failure).
#include "FuzzCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

namespace fs = std::filesystem;

const std::string *currentInput = nullptr;

void runOne(const std::string &input)
{
    currentInput = &input;
    // A copy of exactly the input's size, so that AddressSanitizer sees reads past its end.
    std::vector<std::uint8_t> exact(input.begin(), input.end());
    LLVMFuzzerTestOneInput(exact.data(), exact.size());
    currentInput = nullptr;
}

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> seedCorpus()
{
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(LUMEVARA_FUZZ_CORPUS))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> inputs;
    for (const fs::path &file : files)
        inputs.push_back(readFile(file));
    return inputs;
}

std::uint64_t envNumber(const char *name, std::uint64_t fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

// A few edits of the kinds libFuzzer makes: byte changes, inserts, erases, splices.
std::string mutate(std::string input, const std::vector<std::string> &corpus, std::mt19937 &random)
{
    const int edits = 1 + int(random() % 8);
    for (int i = 0; i < edits; ++i) {
        const std::size_t at = input.empty() ? 0 : random() % (input.size() + 1);
        switch (random() % 4) {
        case 0:
            if (at < input.size())
                input[at] = char(random());
            break;
        case 1:
            input.insert(at, std::string(1 + random() % 4, char(random())));
            break;
        case 2:
            input.erase(at, random() % 8);
            break;
        default: {
            const std::string &other = corpus[random() % corpus.size()];
            const std::size_t from = other.empty() ? 0 : random() % other.size();
            input.insert(at, other.substr(from, random() % 64));
        }
        }
    }
    return input.substr(0, LUMEVARA_FUZZ_MAX_LEN);
}

TEST(FuzzReplay, SeedCorpus)
{
    const std::vector<std::string> corpus = seedCorpus();
    ASSERT_FALSE(corpus.empty()) << "no seeds in " << LUMEVARA_FUZZ_CORPUS;
    for (const std::string &input : corpus)
        runOne(input);
}

TEST(FuzzReplay, RandomAndMutatedInputs)
{
    const std::vector<std::string> corpus = seedCorpus();
    ASSERT_FALSE(corpus.empty());
    std::mt19937 random(std::uint32_t(envNumber("LUMEVARA_FUZZ_SEED", 20261215)));
    const std::uint64_t runs = envNumber("LUMEVARA_FUZZ_RUNS", LUMEVARA_FUZZ_DEFAULT_RUNS);
    for (std::uint64_t run = 0; run < runs; ++run) {
        if (run % 2 == 0) {
            std::string input(random() % (LUMEVARA_FUZZ_MAX_LEN + 1), '\0');
            for (char &c : input)
                c = char(random());
            runOne(input);
        } else {
            runOne(mutate(corpus[random() % corpus.size()], corpus, random));
        }
    }
}

TEST(FuzzReplay, SavedInput)
{
    const char *path = std::getenv("LUMEVARA_FUZZ_INPUT");
    if (!path || !*path)
        GTEST_SKIP() << "set LUMEVARA_FUZZ_INPUT to a file to replay it";
    runOne(readFile(path));
}

} // namespace

namespace fuzz {

void fail(const char *file, int line, const std::string &what)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what.c_str());
    if (currentInput) {
        const std::string saved = "fuzz-failure-" LUMEVARA_FUZZ_NAME "-" +
                                  std::to_string(std::hash<std::string>()(*currentInput));
        std::ofstream(saved, std::ios::binary) << *currentInput;
        std::fprintf(stderr, "input saved to %s/%s (replay: LUMEVARA_FUZZ_INPUT=that file)\n",
                     fs::current_path().c_str(), saved.c_str());
    }
    std::abort();
}

} // namespace fuzz
