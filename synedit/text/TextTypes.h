// The words the text is spoken of in: byte positions, lines, ranges, the bytes of a stretch of
// text and of the whole text around the gap, changes, places on screen, change marks and
// bookmarks. All 0-based. Header-only, for every library that passes text around.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace syn {

using Pos = std::int64_t;  // byte offset into the text, 0-based
using Line = std::int64_t; // line index, 0-based

// The bytes [begin, end) of the text.
struct TextRange
{
    Pos begin = 0;
    Pos end = 0;
    bool operator==(const TextRange &) const = default;
};

// The bytes of one stretch of the text (one line, say) in up to two pieces, as it may straddle
// the gap; no copy.
struct LineBytes
{
    std::string_view head;
    std::string_view tail;
    LineBytes() = default;
    LineBytes(std::string_view whole) : head(whole) {}
    LineBytes(std::string_view h, std::string_view t) : head(h), tail(t) {}
    std::int64_t size() const { return std::int64_t(head.size() + tail.size()); }
    char operator[](std::int64_t i) const
    {
        return i < std::int64_t(head.size()) ? head[i] : tail[i - std::int64_t(head.size())];
    }
    // Appends the bytes [from, to) (clamped to the stretch) to `out`.
    void appendTo(std::string &out, std::int64_t from, std::int64_t to) const
    {
        from = std::clamp<std::int64_t>(from, 0, size());
        to = std::clamp<std::int64_t>(to, from, size());
        const auto cut = std::int64_t(head.size());
        if (from < cut)
            out.append(head.substr(std::size_t(from), std::size_t(std::min(to, cut) - from)));
        if (to > cut) {
            const std::int64_t a = std::max(from, cut) - cut;
            out.append(tail.substr(std::size_t(a), std::size_t(to - cut - a)));
        }
    }
};

// Two contiguous segments that together are the whole text (the gap lies between them).
struct SplitView
{
    std::string_view first;
    std::string_view second;
    Pos size() const { return Pos(first.size() + second.size()); }
    char operator[](Pos p) const
    {
        return p < Pos(first.size()) ? first[p] : second[p - Pos(first.size())];
    }
    // The bytes [from, to) (0 <= from <= to <= size()), in one piece when they lie on one side
    // of the gap.
    LineBytes slice(Pos from, Pos to) const
    {
        const auto cut = Pos(first.size());
        const auto piece = [](std::string_view text, Pos a, Pos b) {
            return text.substr(std::size_t(a), std::size_t(b - a));
        };
        if (to <= cut)
            return {piece(first, from, to)};
        if (from >= cut)
            return {piece(second, from - cut, to - cut)};
        return {piece(first, from, cut), piece(second, 0, to - cut)};
    }
};

// The bytes of one change: [pos, pos + removed) of the old text became [pos, pos + inserted).
struct TextChange
{
    Pos pos = 0;
    Pos removed = 0;
    Pos inserted = 0;
    // A change that puts another whole text in place (a replace-all, its undo and redo) names
    // the text it leaves and the text it brings: equal names mean equal texts, so a listener
    // may keep what it worked out about the text it leaves and take that up again when the
    // text comes back. 0 for any other change.
    std::uint64_t leftText = 0;
    std::uint64_t broughtText = 0;
};

// A place in the text as the user sees it: a line and a screen column (a tab spans to the next
// stop, a wide character two cells), both 0-based. The column may lie past the end of the line
// (virtual space).
struct Point
{
    Line line = 0;
    std::int64_t column = 0;
    bool operator==(const Point &) const = default;
    // In text order: by line, then by column. (No <=>: Qt's moc cannot read <compare>.)
    bool operator<(const Point &o) const
    {
        return line < o.line || (line == o.line && column < o.column);
    }
    bool operator>(const Point &o) const { return o < *this; }
    bool operator<=(const Point &o) const { return !(o < *this); }
    bool operator>=(const Point &o) const { return !(*this < o); }
};

// What a line went through since the text was opened: nothing, an edit not yet saved, or an
// edit that has been saved.
enum class ChangeMark : std::uint8_t
{
    None,
    Modified,
    Saved
};

// A bookmark: the line it moves with and the screen column it was set at.
struct Bookmark
{
    Line line = 0;
    std::int64_t column = 0;
    bool operator==(const Bookmark &) const = default;
};

} // namespace syn
