// Case-insensitive line search and the one-pass replace-all plan.
#include "Search.h"

#include "Columns.h"
#include "Progress.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstring>

namespace syn {
namespace {

bool hasHighBytes(std::string_view s)
{
    return std::any_of(s.begin(), s.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Whether the full lower-case folding maps a character of `s` onto ASCII letters: only İ
// (U+0130, to "i" and a combining dot) and the Kelvin sign (U+212A, to "k") do.
bool foldsOntoAscii(std::string_view s)
{
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        const auto d = static_cast<unsigned char>(s[i + 1]);
        if ((c == 0xC4 && d == 0xB0) || (c == 0xE2 && d == 0x84 && i + 2 < s.size() &&
                                         static_cast<unsigned char>(s[i + 2]) == 0xAA))
            return true;
    }
    return false;
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Appends the full lower-case mapping of one code point as UTF-8.
void appendLower(std::string &out, std::int32_t cp)
{
    UChar src[2];
    std::int32_t srcLength = 0;
    U16_APPEND_UNSAFE(src, srcLength, cp);
    UChar dst[8];
    UErrorCode error = U_ZERO_ERROR;
    const std::int32_t dstLength = u_strToLower(dst, 8, src, srcLength, "", &error);
    if (U_FAILURE(error)) {
        char buf[4];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, cp);
        out.append(buf, static_cast<std::size_t>(n));
        return;
    }
    for (std::int32_t i = 0; i < dstLength;) {
        UChar32 c;
        U16_NEXT_UNSAFE(dst, i, c);
        char buf[4];
        std::int32_t n = 0;
        U8_APPEND_UNSAFE(buf, n, c);
        out.append(buf, static_cast<std::size_t>(n));
    }
}

// Finds the next '\n' at or after `from`, or the text's length.
Pos findLineEnd(const SplitView &view, Pos from)
{
    const auto firstSize = static_cast<Pos>(view.first.size());
    if (from < firstSize) {
        const void *hit =
            std::memchr(view.first.data() + from, '\n', static_cast<std::size_t>(firstSize - from));
        if (hit)
            return static_cast<const char *>(hit) - view.first.data();
        from = firstSize;
    }
    const Pos offset = from - firstSize;
    const auto secondSize = static_cast<Pos>(view.second.size());
    if (offset >= secondSize)
        return view.size();
    const void *hit = std::memchr(view.second.data() + offset, '\n',
                                  static_cast<std::size_t>(secondSize - offset));
    return hit ? firstSize + (static_cast<const char *>(hit) - view.second.data()) : view.size();
}

// The bytes [from, to) of the view, without a copy when they lie in one segment.
std::string_view slice(const SplitView &view, Pos from, Pos to, std::string &buffer)
{
    const auto firstSize = static_cast<Pos>(view.first.size());
    if (to <= firstSize)
        return view.first.substr(static_cast<std::size_t>(from),
                                 static_cast<std::size_t>(to - from));
    if (from >= firstSize)
        return view.second.substr(static_cast<std::size_t>(from - firstSize),
                                  static_cast<std::size_t>(to - from));
    buffer.assign(view.first.substr(static_cast<std::size_t>(from)));
    buffer.append(view.second.substr(0, static_cast<std::size_t>(to - firstSize)));
    return buffer;
}

// The Kelvin sign, U+212A, which lower-cases to the ASCII letter k.
constexpr std::string_view KelvinSign = "\xE2\x84\xAA";

// Calls `onLine(lineStart, lineText)` for each line from the one holding `from` until it
// returns false.
template <typename OnLine> void forEachLine(const Document &document, Pos from, OnLine onLine)
{
    const SplitView view = document.view();
    std::string buffer;
    Pos start = document.lineStart(document.lineOfPos(from));
    while (start <= view.size()) {
        const Pos end = findLineEnd(view, start);
        if (!onLine(start, slice(view, start, end, buffer)))
            return;
        start = end + 1;
    }
}

// Whether the text from `from` on may hold a match that ASCII case folding misses.
bool needsFullFolding(const SplitView &view, Pos from, const LineMatcher &matcher)
{
    if (!matcher.foldsAsAscii())
        return true;
    if (matcher.pattern().find('k') == std::string::npos)
        return false;
    bool found = false;
    const Pos before = Pos(KelvinSign.size()) - 1; // a sign that `from` cuts
    AsciiMatcher(KelvinSign).forEach(view, std::max<Pos>(from - before, 0), [&found](Pos) {
        found = true;
        return false;
    });
    return found;
}

// Calls onMatch(range) for every match from `from` on, left to right and not overlapping,
// until it returns false.
template <typename OnMatch>
void forEachMatch(const Document &document, Pos from, LineMatcher &matcher, OnMatch onMatch)
{
    if (matcher.empty() || matcher.pattern().find('\n') != std::string::npos)
        return;
    const SplitView view = document.view();
    if (!needsFullFolding(view, from, matcher)) {
        const Pos m = Pos(matcher.pattern().size());
        matcher.asciiMatcher().forEach(view, from, [&](Pos at) {
            return onMatch(TextRange{at, at + m});
        });
        return;
    }
    forEachLine(document, from, [&](Pos start, std::string_view line) {
        std::int64_t at = std::max<Pos>(from - start, 0);
        matcher.setLine(line);
        while (auto match = matcher.find(at)) {
            if (!onMatch(TextRange{start + match->begin, start + match->end}))
                return false;
            at = match->end;
            if (match->end == match->begin)
                break;
        }
        return true;
    });
}

} // namespace

std::string foldCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(text.size());) {
        const int len = charLength(text, i);
        const std::int32_t cp = codePointAt(text, i);
        if (cp < 0)
            out.push_back(text[i]);
        else if (cp < 0x80)
            out.push_back(asciiLower(static_cast<char>(cp)));
        else
            appendLower(out, cp);
        i += len;
    }
    return out;
}

LineMatcher::LineMatcher(std::string_view pattern)
    : m_pattern(foldCase(pattern)), m_matcher(m_pattern), m_asciiPattern(!hasHighBytes(m_pattern))
{
}

void LineMatcher::setLine(std::string_view line)
{
    m_line = line;
    m_folded.clear();
    m_cursor = {};
    m_identity = !hasHighBytes(line) || (m_asciiPattern && !foldsOntoAscii(line));
    if (m_identity)
        return;
    m_steps.clear();
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(line.size());) {
        const int len = charLength(line, i);
        const std::int32_t cp = codePointAt(line, i);
        const std::size_t before = m_folded.size();
        if (cp < 0)
            m_folded.push_back(line[i]);
        else if (cp < 0x80)
            m_folded.push_back(asciiLower(static_cast<char>(cp)));
        else
            appendLower(m_folded, cp);
        m_steps.push_back(static_cast<std::uint8_t>((m_folded.size() - before) << 3 | len));
        i += len;
    }
}

void LineMatcher::advance(Cursor &cursor, std::int64_t folded) const
{
    while (cursor.folded < folded && cursor.index < m_steps.size()) {
        cursor.folded += m_steps[cursor.index] >> 3;
        cursor.source += m_steps[cursor.index] & 7;
        ++cursor.index;
    }
}

std::optional<TextRange> LineMatcher::find(std::int64_t from)
{
    if (m_pattern.empty())
        return std::nullopt;
    const auto n = static_cast<std::int64_t>(m_pattern.size());
    if (m_identity) {
        if (from > static_cast<std::int64_t>(m_line.size()))
            return std::nullopt;
        const std::size_t at = m_matcher.find(m_line, static_cast<std::size_t>(from));
        if (at == std::string::npos)
            return std::nullopt;
        return TextRange{static_cast<std::int64_t>(at), static_cast<std::int64_t>(at) + n};
    }
    if (m_cursor.source > from)
        m_cursor = {};
    // Move to the first character that starts at `from` or later.
    while (m_cursor.source < from && m_cursor.index < m_steps.size()) {
        m_cursor.folded += m_steps[m_cursor.index] >> 3;
        m_cursor.source += m_steps[m_cursor.index] & 7;
        ++m_cursor.index;
    }
    if (m_cursor.source < from)
        return std::nullopt;
    // Occurrences that begin or end inside the mapping of one character are passed over; both
    // cursors only move forward, so the walk stays linear in the line. The folded texts hold no
    // upper-case ASCII letter, so the ASCII matcher matches exactly.
    Cursor begin = m_cursor;
    Cursor end = m_cursor;
    std::optional<TextRange> found;
    m_matcher.forEachOverlapping(m_folded, static_cast<std::size_t>(m_cursor.folded),
                                 [&](std::size_t at) {
                                     const auto a = static_cast<std::int64_t>(at);
                                     advance(begin, a);
                                     advance(end, a + n);
                                     if (begin.folded == a && end.folded == a + n)
                                         found = TextRange{begin.source, end.source};
                                     return !found;
                                 });
    return found;
}

std::optional<TextRange> findNext(const Document &document, Pos from, LineMatcher &matcher)
{
    std::optional<TextRange> found;
    forEachMatch(document, from, matcher, [&found](TextRange match) {
        found = match;
        return false;
    });
    return found;
}

std::vector<TextRange> planReplaceAll(const Document &document, Pos from, LineMatcher &matcher)
{
    std::vector<TextRange> matches;
    // Room for a match in every 64 bytes (up to 8 Mi of them), as untouched memory: growing the
    // list midway maps and unmaps memory, which waits while another thread faults memory in
    // (SpliceStorage).
    matches.reserve(std::min(std::size_t(document.length() - from) / 64, std::size_t(1) << 23));
    // The search is the first of the replace-all's two passes (the copy is the second).
    const Pos total = document.length() - from;
    Pos nextReport = from + ProgressStep;
    forEachMatch(document, from, matcher, [&](TextRange match) {
        matches.push_back(match);
        if (match.begin >= nextReport) {
            reportProgress(0, 2, match.begin - from, total);
            nextReport = match.begin + ProgressStep;
        }
        return true;
    });
    return matches;
}

} // namespace syn
