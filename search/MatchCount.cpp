// Match count: a vector filter on the needle's first and last byte, then a folded compare.
#include "MatchCount.h"

#include <algorithm>
#include <array>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMEVARA_X86 1
#endif

namespace search {

namespace {

constexpr std::array<unsigned char, 256> foldTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = (c >= 'A' && c <= 'Z') ? (unsigned char)(c - 'A' + 'a') : (unsigned char)c;
    return table;
}();

unsigned char upperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c;
}

struct Needle
{
    explicit Needle(std::string_view needle) : lower(needle)
    {
        for (char &c : lower)
            c = char(foldTable[(unsigned char)c]);
        firstLower = (unsigned char)lower.front();
        firstUpper = upperAscii(firstLower);
        lastLower = (unsigned char)lower.back();
        lastUpper = upperAscii(lastLower);
    }

    bool matchesAt(const unsigned char *at) const
    {
        for (std::size_t k = 0; k < lower.size(); ++k) {
            if (foldTable[at[k]] != (unsigned char)lower[k])
                return false;
        }
        return true;
    }

    std::string lower;
    unsigned char firstLower;
    unsigned char firstUpper;
    unsigned char lastLower;
    unsigned char lastUpper;
};

// State of one greedy scan: matches found, and the first position a further match may start.
struct Scan
{
    std::int64_t found = 0;
    std::size_t next = 0;

    void check(const Needle &needle, const unsigned char *data, std::size_t candidate)
    {
        if (candidate >= next && needle.matchesAt(data + candidate)) {
            ++found;
            next = candidate + needle.lower.size();
        }
    }
};

#ifdef LUMEVARA_X86
// Tests 32 candidate starts at a time; returns the first start it did not test. Processors
// without AVX2 use the plain loop of countFrom alone.
__attribute__((target("avx2"))) std::size_t scanAvx2(const Needle &needle,
                                                     const unsigned char *data, std::size_t size,
                                                     std::size_t i, Scan &scan)
{
    const std::size_t last = needle.lower.size() - 1;
    const __m256i firstLower = _mm256_set1_epi8(char(needle.firstLower));
    const __m256i firstUpper = _mm256_set1_epi8(char(needle.firstUpper));
    const __m256i lastLower = _mm256_set1_epi8(char(needle.lastLower));
    const __m256i lastUpper = _mm256_set1_epi8(char(needle.lastUpper));
    for (; i + last + 32 <= size; i += 32) {
        const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + last));
        const __m256i hits = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(head, firstLower),
                                                              _mm256_cmpeq_epi8(head, firstUpper)),
                                              _mm256_or_si256(_mm256_cmpeq_epi8(tail, lastLower),
                                                              _mm256_cmpeq_epi8(tail, lastUpper)));
        for (unsigned mask = unsigned(_mm256_movemask_epi8(hits)); mask != 0; mask &= mask - 1)
            scan.check(needle, data, i + std::size_t(__builtin_ctz(mask)));
    }
    return i;
}

const bool haveAvx2 = __builtin_cpu_supports("avx2");
#endif

const unsigned char *bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

// Counts the matches that start at or after `from`; `end` receives the position behind the
// last match, or `from` when there is none.
std::int64_t countFrom(const Needle &needle, std::string_view text, std::size_t from,
                       std::size_t &end)
{
    const unsigned char *data = bytes(text);
    const std::size_t size = text.size();
    Scan scan;
    scan.next = from;
    std::size_t i = from;
#ifdef LUMEVARA_X86
    if (haveAvx2)
        i = scanAvx2(needle, data, size, i, scan);
#endif
    for (i = std::max(i, scan.next); i + needle.lower.size() <= size; ++i)
        scan.check(needle, data, i);
    end = scan.next;
    return scan.found;
}

// Start of the leftmost match in a short piece, or npos.
std::size_t findFirst(const Needle &needle, std::string_view text)
{
    for (std::size_t i = 0; i + needle.lower.size() <= text.size(); ++i) {
        if (needle.matchesAt(bytes(text) + i))
            return i;
    }
    return std::string_view::npos;
}

bool usable(std::string_view needle)
{
    return !needle.empty() && needle.find('\n') == std::string_view::npos;
}

} // namespace

std::int64_t countMatches(std::string_view text, std::string_view needle)
{
    if (!usable(needle))
        return 0;
    std::size_t end = 0;
    return countFrom(Needle(needle), text, 0, end);
}

std::int64_t countMatches(const syn::SplitView &text, std::string_view needle)
{
    if (!usable(needle))
        return 0;
    const Needle folded(needle);
    const std::size_t m = folded.lower.size();
    std::size_t firstEnd = 0;
    std::int64_t count = countFrom(folded, text.first, 0, firstEnd);

    // A match across the seam starts in the last m-1 bytes of `first` and at or behind the
    // end of the last match there; only the leftmost such match can count.
    std::size_t secondStart = 0;
    const std::size_t firstSize = text.first.size();
    const std::size_t seamStart = std::max(firstEnd, firstSize > m - 1 ? firstSize - (m - 1) : 0);
    if (m > 1 && seamStart < firstSize && !text.second.empty()) {
        std::string seam(text.first.substr(seamStart));
        seam += text.second.substr(0, m - 1);
        const std::size_t found = findFirst(folded, seam);
        if (found != std::string_view::npos && found < firstSize - seamStart) {
            ++count;
            secondStart = found + m - (firstSize - seamStart);
        }
    }
    std::size_t secondEnd = 0;
    return count + countFrom(folded, text.second, secondStart, secondEnd);
}

} // namespace search
