// Plain-text search that ignores letter case by full Unicode lower-casing, within single lines.
#pragma once

#include "AsciiMatcher.h"
#include "Document.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace syn {

// Finds a pattern in lines. Both sides are lower-cased character by character with ICU's full
// mapping (so U+0130 becomes "i" + U+0307 and U+1E9E becomes U+00DF); a match must begin and
// end on character boundaries of the original line, and is reported in its original bytes.
// Invalid UTF-8 bytes stand for themselves. Lines without bytes >= 0x80 take an ASCII path.
// Costs: linear in the line (the folded texts are searched with AsciiMatcher).
class LineMatcher
{
public:
    explicit LineMatcher(std::string_view pattern);

    bool empty() const { return m_pattern.empty(); }
    const std::string &pattern() const { return m_pattern; } // lower-cased
    // Whether the pattern lower-cases to ASCII. Then matching is ASCII case folding, and the
    // whole text may be searched at once, without a line walk, unless it holds the Kelvin sign
    // (which lower-cases to "k").
    bool foldsAsAscii() const { return m_asciiPattern; }
    const AsciiMatcher &asciiMatcher() const { return m_matcher; }

    // Makes `line` the line that find() searches; it must stay valid until the next call.
    void setLine(std::string_view line);

    // The first match that begins at byte `from` or later of the current line, as offsets in
    // the line. Calls with a growing `from` cost linear time in the line in all.
    std::optional<TextRange> find(std::int64_t from);

private:
    // Walks the folded line character by character: byte offsets in both texts.
    struct Cursor
    {
        std::size_t index = 0;
        std::int64_t folded = 0;
        std::int64_t source = 0;
    };
    void advance(Cursor &cursor, std::int64_t folded) const;

    std::string m_pattern;             // lower-cased
    AsciiMatcher m_matcher;            // m_pattern
    std::string_view m_line;           // the current line
    std::string m_folded;              // the current line, lower-cased, unless m_identity
    std::vector<std::uint8_t> m_steps; // per character: folded length << 3 | source length
    bool m_identity = true;            // folding the line is ASCII case folding
    bool m_asciiPattern = true;        // then only İ and the Kelvin sign need the full folding
    Cursor m_cursor;
};

// Lower-cases UTF-8 text character by character (full mapping, no context); invalid bytes
// are copied.
std::string foldCase(std::string_view text);

// The first match at or after byte `from` of the document, never across a line break.
std::optional<TextRange> findNext(const Document &document, Pos from, LineMatcher &matcher);

// Every match from `from` on, left to right and not overlapping, for Document::replaceRanges.
// One pass over the text for a pattern that folds as ASCII (see LineMatcher::foldsAsAscii).
std::vector<TextRange> planReplaceAll(const Document &document, Pos from, LineMatcher &matcher);

} // namespace syn
