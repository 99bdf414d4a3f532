// Match count: a vector filter on the first and last byte of the needle, then a folded compare.
#include "MatchCount.h"

#include <algorithm>
#include <array>
#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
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

class Needle
{
public:
    explicit Needle(std::string_view needle) : m_lower(needle)
    {
        for (char &c : m_lower)
            c = char(foldTable[(unsigned char)c]);
        m_firstLower = (unsigned char)m_lower.front();
        m_firstUpper = upperAscii(m_firstLower);
        m_lastLower = (unsigned char)m_lower.back();
        m_lastUpper = upperAscii(m_lastLower);
    }

    std::size_t size() const { return m_lower.size(); }

    bool matchesAt(const unsigned char *at) const
    {
        for (std::size_t k = 0; k < m_lower.size(); ++k) {
            if (foldTable[at[k]] != (unsigned char)m_lower[k])
                return false;
        }
        return true;
    }

    // Start of the first match at or after `from`, or npos.
    std::size_t findFirst(const unsigned char *data, std::size_t size, std::size_t from) const
    {
        const std::size_t m = m_lower.size();
        if (size < m)
            return std::string_view::npos;
        std::size_t i = from;
#ifdef __SSE2__
        const __m128i firstLower = _mm_set1_epi8(char(m_firstLower));
        const __m128i firstUpper = _mm_set1_epi8(char(m_firstUpper));
        const __m128i lastLower = _mm_set1_epi8(char(m_lastLower));
        const __m128i lastUpper = _mm_set1_epi8(char(m_lastUpper));
        while (i + m - 1 + 16 <= size) {
            const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i));
            const __m128i tail =
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + i + m - 1));
            const __m128i headHit =
                _mm_or_si128(_mm_cmpeq_epi8(head, firstLower), _mm_cmpeq_epi8(head, firstUpper));
            const __m128i tailHit =
                _mm_or_si128(_mm_cmpeq_epi8(tail, lastLower), _mm_cmpeq_epi8(tail, lastUpper));
            unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(headHit, tailHit)));
            while (mask != 0) {
                const std::size_t candidate = i + std::size_t(__builtin_ctz(mask));
                if (matchesAt(data + candidate))
                    return candidate;
                mask &= mask - 1;
            }
            i += 16;
        }
#endif
        for (; i + m <= size; ++i) {
            if (matchesAt(data + i))
                return i;
        }
        return std::string_view::npos;
    }

private:
    std::string m_lower;
    unsigned char m_firstLower = 0;
    unsigned char m_firstUpper = 0;
    unsigned char m_lastLower = 0;
    unsigned char m_lastUpper = 0;
};

const unsigned char *bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char *>(text.data());
}

// Counts from `from` on; `end` receives the position behind the last match (or `from`).
std::int64_t countFrom(const Needle &needle, std::string_view text, std::size_t from,
                       std::size_t &end)
{
    std::int64_t count = 0;
    std::size_t pos = from;
    for (;;) {
        const std::size_t found = needle.findFirst(bytes(text), text.size(), pos);
        if (found == std::string_view::npos)
            break;
        ++count;
        pos = found + needle.size();
    }
    end = pos;
    return count;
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
    const std::size_t m = folded.size();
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
        const std::size_t found = folded.findFirst(bytes(seam), seam.size(), 0);
        if (found != std::string_view::npos && found < firstSize - seamStart) {
            ++count;
            secondStart = found + m - (firstSize - seamStart);
        }
    }
    std::size_t secondEnd = 0;
    return count + countFrom(folded, text.second, secondStart, secondEnd);
}

} // namespace search
