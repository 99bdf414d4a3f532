// ASCII case-folding matcher: a first/last byte filter with a linear-time fallback.
#include "AsciiMatcher.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMEVARA_X86 1
#endif

namespace syn {

namespace {

constexpr std::array<unsigned char, 256> foldTable = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = foldAscii(static_cast<unsigned char>(c));
    return table;
}();

unsigned char upperAscii(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Compare steps the filter earns per byte it passes over, and has up front: enough that
// ordinary words never leave the filter, little enough to keep every scan linear.
constexpr std::int64_t CreditPerByte = 4;
constexpr std::int64_t StartCredit = 1024;

const unsigned char *bytesOf(std::string_view text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

#ifdef LUMEVARA_X86
const bool haveAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

AsciiMatcher::Scan::Scan() : credit(StartCredit) {}

AsciiMatcher::AsciiMatcher(std::string_view pattern) : m_folded(pattern)
{
    for (char &c : m_folded)
        c = static_cast<char>(foldTable[static_cast<unsigned char>(c)]);
    if (m_folded.empty())
        return;
    m_first[0] = static_cast<unsigned char>(m_folded.front());
    m_first[1] = upperAscii(m_first[0]);
    m_last[0] = static_cast<unsigned char>(m_folded.back());
    m_last[1] = upperAscii(m_last[0]);
    m_border.assign(m_folded.size(), 0);
    std::uint32_t k = 0;
    for (std::size_t i = 1; i < m_folded.size(); ++i) {
        while (k > 0 && m_folded[i] != m_folded[k])
            k = m_border[k - 1];
        if (m_folded[i] == m_folded[k])
            ++k;
        m_border[i] = k;
    }
}

std::int64_t AsciiMatcher::count(std::string_view text) const
{
    std::int64_t found = 0;
    forEach(text, 0, [&found](std::size_t) {
        ++found;
        return true;
    });
    return found;
}

std::int64_t AsciiMatcher::count(const SplitView &text) const
{
    std::int64_t found = 0;
    forEach(text, 0, [&found](Pos) {
        ++found;
        return true;
    });
    return found;
}

std::size_t AsciiMatcher::seamMatch(const SplitView &text, std::size_t from) const
{
    const std::size_t m = m_folded.size();
    const std::size_t firstSize = text.first.size();
    if (m < 2 || from >= firstSize || text.second.empty())
        return std::string_view::npos;
    const std::size_t seamStart = std::max(from, firstSize > m - 1 ? firstSize - (m - 1) : 0);
    std::string seam(text.first.substr(seamStart));
    seam += text.second.substr(0, m - 1);
    const std::size_t found = find(seam);
    if (found == std::string_view::npos || found >= firstSize - seamStart)
        return std::string_view::npos;
    return seamStart + found;
}

std::size_t AsciiMatcher::next(std::string_view text, std::size_t from, Scan &scan) const
{
    const std::size_t m = m_folded.size();
    if (m == 0 || from > text.size() || text.size() - from < m)
        return std::string_view::npos;
    if (!scan.kmp) {
        const std::size_t at = filter(bytesOf(text), text.size(), from, scan);
        if (!scan.kmp)
            return at;
        from = at;
    }
    return findKmp(bytesOf(text), text.size(), from, scan);
}

bool AsciiMatcher::verify(const unsigned char *at, Scan &scan) const
{
    const auto *pattern = bytesOf(m_folded);
    const std::size_t m = m_folded.size();
    std::size_t k = 0;
    while (k < m && foldTable[at[k]] == pattern[k])
        ++k;
    scan.credit -= std::int64_t(k) + 1;
    return k == m;
}

#ifdef LUMEVARA_X86
namespace {

// Tests 32 candidate starts at a time from `i` on: a start is a candidate when its byte and the
// byte `last` further on fit the pattern's first and last byte, in either case. Returns the
// first candidate `check` accepts, or npos with `i` at the first start left untested.
template <typename Check>
__attribute__((target("avx2"))) std::size_t
filterAvx2(const unsigned char *data, std::size_t size, std::size_t &i, std::size_t last,
           const unsigned char first[2], const unsigned char lastByte[2], std::int64_t &credit,
           Check &check)
{
    const __m256i firstLower = _mm256_set1_epi8(char(first[0]));
    const __m256i firstUpper = _mm256_set1_epi8(char(first[1]));
    const __m256i lastLower = _mm256_set1_epi8(char(lastByte[0]));
    const __m256i lastUpper = _mm256_set1_epi8(char(lastByte[1]));
    for (; i + last + 32 <= size; i += 32) {
        credit += 32 * CreditPerByte;
        const __m256i head = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i));
        const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + last));
        const __m256i hits = _mm256_and_si256(_mm256_or_si256(_mm256_cmpeq_epi8(head, firstLower),
                                                              _mm256_cmpeq_epi8(head, firstUpper)),
                                              _mm256_or_si256(_mm256_cmpeq_epi8(tail, lastLower),
                                                              _mm256_cmpeq_epi8(tail, lastUpper)));
        for (unsigned mask = unsigned(_mm256_movemask_epi8(hits)); mask != 0; mask &= mask - 1) {
            const std::size_t candidate = i + std::size_t(__builtin_ctz(mask));
            if (check(candidate))
                return candidate;
        }
    }
    return std::string_view::npos;
}

} // namespace
#endif

std::size_t AsciiMatcher::filter(const unsigned char *data, std::size_t size, std::size_t from,
                                 Scan &scan) const
{
    const std::size_t last = m_folded.size() - 1;
    std::size_t i = from;
    // A candidate met without credit left goes to KMP, which then finds the match, if any.
    auto check = [&](std::size_t candidate) {
        if (scan.credit < 0) {
            scan.kmp = true;
            return true;
        }
        return verify(data + candidate, scan);
    };
#ifdef LUMEVARA_X86
    if (haveAvx2) {
        const std::size_t found =
            filterAvx2(data, size, i, last, m_first, m_last, scan.credit, check);
        if (found != std::string_view::npos)
            return found;
    }
#endif
    for (; i + last < size; ++i) {
        scan.credit += CreditPerByte;
        const unsigned char head = data[i];
        const unsigned char tail = data[i + last];
        if ((head == m_first[0] || head == m_first[1]) &&
            (tail == m_last[0] || tail == m_last[1]) && check(i))
            return i;
    }
    return std::string_view::npos;
}

std::size_t AsciiMatcher::scanAll(std::string_view text, std::size_t from, void *context,
                                  Sink sink) const
{
    const std::size_t m = m_folded.size();
    if (m == 0 || from > text.size() || text.size() - from < m)
        return from;
    const unsigned char *data = bytesOf(text);
    const std::size_t size = text.size();
    const std::size_t last = m - 1;
    Scan scan;
    std::size_t end = from; // behind the last match; no further match starts before it
    std::size_t kmpFrom = 0;
    bool stopped = false;
    // Returns true when the filter has to stop: the sink said so, or the credit ran out.
    auto check = [&](std::size_t candidate) {
        if (candidate < end)
            return false;
        if (scan.credit < 0) {
            scan.kmp = true;
            kmpFrom = candidate;
            return true;
        }
        if (!verify(data + candidate, scan))
            return false;
        end = candidate + m;
        stopped = !sink(context, candidate);
        return stopped;
    };
    std::size_t i = from;
#ifdef LUMEVARA_X86
    if (haveAvx2 && filterAvx2(data, size, i, last, m_first, m_last, scan.credit, check) !=
                        std::string_view::npos)
        i = size; // stopped
#endif
    for (; !stopped && !scan.kmp && i + last < size; ++i) {
        scan.credit += CreditPerByte;
        const unsigned char head = data[i];
        const unsigned char tail = data[i + last];
        if ((head == m_first[0] || head == m_first[1]) && (tail == m_last[0] || tail == m_last[1]))
            check(i);
    }
    if (scan.kmp && !stopped) {
        for (std::size_t at = findKmp(data, size, std::max(kmpFrom, end), scan);
             at != std::string_view::npos; at = findKmp(data, size, end, scan)) {
            end = at + m;
            if (!sink(context, at))
                break;
        }
    }
    return end;
}

std::size_t AsciiMatcher::findKmp(const unsigned char *data, std::size_t size, std::size_t from,
                                  Scan &scan) const
{
    const auto *pattern = bytesOf(m_folded);
    const std::size_t m = m_folded.size();
    std::size_t i = from;
    std::uint32_t q = 0;
    if (from == scan.resumeFrom) {
        i = scan.resumeAt;
        q = scan.resumeState;
    }
    for (; i < size; ++i) {
        const unsigned char c = foldTable[data[i]];
        while (q > 0 && pattern[q] != c)
            q = m_border[q - 1];
        if (pattern[q] == c && ++q == m) {
            const std::size_t at = i + 1 - m;
            scan.resumeFrom = at + 1;
            scan.resumeAt = i + 1;
            scan.resumeState = m_border[m - 1];
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace syn
