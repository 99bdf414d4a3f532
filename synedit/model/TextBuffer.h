// TextBuffer: the bytes of a text in a gap buffer, with an index of line starts.
#pragma once

#include "Document.h"
#include "LineStarts.h"
#include "Partitioning.h"
#include "SplitVector.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace syn {

// Lines are separated by '\n' (a '\r' is an ordinary byte); there is always at least one line.
// The line index holds lineCount() + 1 starts; the last is length() + 1, as if the final line
// had a line end too. Positions are stored as unsigned 32-bit while the text is shorter than
// `wideThreshold` bytes and as 64-bit from then on (the switch costs one pass over the index).
// Costs: lineStart O(1), lineOfPos O(log lines), insert and erase O(length + newlines + the
// distance the gap moves), setText one memchr pass, no copy of the text.
class TextBuffer
{
public:
    static constexpr Pos DefaultWideThreshold = std::numeric_limits<std::uint32_t>::max() - 1;

    explicit TextBuffer(Pos wideThreshold = DefaultWideThreshold);

    // Takes over the string's storage; its spare capacity becomes the gap. `starts`, when not
    // empty, is the text's line index (see LineStarts) and is taken over instead of scanning.
    void setText(std::string text, LineStarts starts = {});
    // A new buffer holding this text with [pos, pos + length) replaced by `bytes`, for edits
    // that replace most of the text: one copy into fresh storage with the gap right behind the
    // new bytes, and a new line index made from this one. Positions must lie in the text.
    TextBuffer spliced(Pos pos, Pos length, std::string_view bytes) const;
    // The same for each of `ranges` (sorted, not overlapping, inside the text) replaced by
    // `bytes`; the gap lies behind the last new bytes. The new text goes into `prepared` when
    // that fits (see SpliceStorage). When no range holds a line end, `rangeLines` gets the line
    // of each range, once per line.
    TextBuffer splicedEach(std::span<const TextRange> ranges, std::string_view bytes,
                           SpliceStorage *prepared = nullptr,
                           std::vector<Line> *rangeLines = nullptr) const;
    // The storage a splice takes for a text of `newLength` bytes, its gap included.
    static Pos spliceCapacity(Pos newLength);
    std::string text() const;
    std::string range(Pos pos, Pos length) const;         // clamped to the text
    void copyRange(char *out, Pos pos, Pos length) const; // exact range, no clamping
    SplitView view() const;

    Pos length() const { return m_bytes.size(); }
    Line lineCount() const;
    Pos lineStart(Line line) const; // line in [0, lineCount()]
    Line lineOfPos(Pos pos) const;  // clamps pos
    char charAt(Pos pos) const;     // 0 outside the text
    // The first line at or after `from` with more than `bytes` bytes (line end not counted), or
    // lineCount(); a tight scan of the line index.
    Line firstLineLongerThan(Line from, Pos bytes) const;
    bool wideIndex() const { return m_lines.index() == 1; }

    // Positions must lie in [0, length()]; returns the number of '\n' inserted or removed.
    Line insert(Pos pos, std::string_view bytes);
    Line erase(Pos pos, Pos length);
    // Where an edit moves no bytes (the gap); prepareEditAt(pos) brings it to `pos` (in
    // [0, length()]) when it lies more than FarEditPoint bytes away. The text stays the same;
    // views of it are void.
    Pos editPoint() const { return m_bytes.gapStart(); }
    void prepareEditAt(Pos pos);
    static constexpr Pos FarEditPoint = Pos(256) << 10;

    bool check() const;

private:
    template <typename F> decltype(auto) withLines(F &&f)
    {
        return std::visit(std::forward<F>(f), m_lines);
    }
    template <typename F> decltype(auto) withLines(F &&f) const
    {
        return std::visit(std::forward<F>(f), m_lines);
    }
    void widenIfNeeded(Pos newLength);
    void indexLines(); // builds the line index of the bytes anew
    // Takes over a line index made elsewhere, in the width this buffer uses for its length.
    template <typename P> void adoptLines(std::vector<P> &&starts);

    SplitVector<char, std::string> m_bytes;
    std::variant<Partitioning<std::uint32_t>, Partitioning<std::int64_t>> m_lines;
    Pos m_wideThreshold;
};

} // namespace syn
