// Plain-text matching that ignores the case of the ASCII letters A to Z only.
#pragma once

#include "Document.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace syn {

// Finds a pattern in bytes: the letters A to Z match a to z, every other byte (umlauts, other
// non-ASCII bytes, invalid UTF-8, NUL) must match exactly. The pattern is taken as it is; a
// pattern holding '\n' simply never matches within a line.
// Costs: linear in the text in the worst case. Candidates come from a vector filter on the
// pattern's first and last byte and are compared in full; when those compares cost more than a
// few times the bytes passed over (a self-similar pattern such as "aaa...aba...aaa" in a run
// of 'a'), the rest of the text goes through a Knuth-Morris-Pratt scan, at most two steps a
// byte. Building the matcher costs O(pattern).
class AsciiMatcher
{
public:
    explicit AsciiMatcher(std::string_view pattern);

    bool empty() const { return m_folded.empty(); }
    std::size_t size() const { return m_folded.size(); }

    // Start of the leftmost match at or after `from`, or npos.
    std::size_t find(std::string_view text, std::size_t from = 0) const
    {
        Scan scan;
        return next(text, from, scan);
    }

    // Calls onMatch(start) for every match at or after `from`, left to right and not
    // overlapping: after a match the scan goes on behind its end. Stops when onMatch returns
    // false. Returns the position behind the last match reported, or `from` when none was.
    template <typename OnMatch>
    std::size_t forEach(std::string_view text, std::size_t from, OnMatch &&onMatch) const
    {
        using Callable = std::remove_reference_t<OnMatch>;
        return scanAll(text, from, const_cast<void *>(static_cast<const void *>(&onMatch)),
                       [](void *context, std::size_t at) {
                           return bool((*static_cast<Callable *>(context))(at));
                       });
    }

    // Calls onMatch(start) for every match at or after `from`, overlapping ones too, left to
    // right, until onMatch returns false. Still linear: the KMP scan goes on from its state.
    template <typename OnMatch>
    void forEachOverlapping(std::string_view text, std::size_t from, OnMatch &&onMatch) const
    {
        Scan scan;
        for (std::size_t at = next(text, from, scan); at != std::string_view::npos;
             at = next(text, at + 1, scan)) {
            if (!onMatch(at))
                break;
        }
    }

    // The same over a text kept in two pieces, with positions in the whole text; a match may
    // span the seam between the pieces.
    template <typename OnMatch>
    void forEach(const SplitView &text, Pos from, OnMatch &&onMatch) const
    {
        const std::size_t firstSize = text.first.size();
        bool going = true;
        std::size_t end = std::size_t(from);
        if (end < firstSize)
            end =
                forEach(text.first, end, [&](std::size_t at) { return going = onMatch(Pos(at)); });
        if (!going)
            return;
        std::size_t secondFrom = end >= firstSize ? end - firstSize : 0;
        const std::size_t seamAt = seamMatch(text, end);
        if (seamAt != std::string_view::npos) {
            if (!onMatch(Pos(seamAt)))
                return;
            secondFrom = seamAt + size() - firstSize;
        }
        forEach(text.second, secondFrom,
                [&](std::size_t at) { return onMatch(Pos(firstSize + at)); });
    }

    // The number of matches forEach reports.
    std::int64_t count(std::string_view text) const;
    std::int64_t count(const SplitView &text) const;

private:
    // One left-to-right scan: the compare steps the filter may still spend, and whether it has
    // handed the rest of the text over to KMP.
    // After a KMP match at m, a scan from m + 1 goes on at `resumeAt` in state `resumeState`.
    struct Scan
    {
        std::int64_t credit;
        bool kmp = false;
        std::size_t resumeFrom = std::string_view::npos;
        std::size_t resumeAt = 0;
        std::uint32_t resumeState = 0;
        Scan();
    };
    std::size_t next(std::string_view text, std::size_t from, Scan &scan) const;
    // forEach without a return to the caller per match: the filter goes on behind each one.
    using Sink = bool (*)(void *context, std::size_t at);
    std::size_t scanAll(std::string_view text, std::size_t from, void *context, Sink sink) const;
    // The leftmost match that starts in the first piece at or after `from` and ends in the
    // second one, as a position in the whole text, or npos.
    std::size_t seamMatch(const SplitView &text, std::size_t from) const;
    std::size_t filter(const unsigned char *data, std::size_t size, std::size_t from,
                       Scan &scan) const;
    std::size_t findKmp(const unsigned char *data, std::size_t size, std::size_t from,
                        Scan &scan) const;
    // Compares the pattern at `at` in full; charges the bytes compared to the scan.
    bool verify(const unsigned char *at, Scan &scan) const;

    std::string m_folded;                // the pattern with A to Z turned into a to z
    std::vector<std::uint32_t> m_border; // KMP: longest proper border of each prefix
    unsigned char m_first[2] = {0, 0};   // the first byte, folded and upper case
    unsigned char m_last[2] = {0, 0};    // the last byte, folded and upper case
};

// The ASCII lower case of one byte: A to Z become a to z, every other byte stays.
constexpr unsigned char foldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace syn
