// Token scanning by byte classes, and restart points for slices of long lines.
#include "Tokenizer.h"

#include "Columns.h"

#include <array>
#include <cstring>

namespace syn {
namespace {

enum ByteClass : std::uint8_t
{
    cBlank = 1,
    cLetter = 2, // starts and continues an identifier
    cDigit = 4,  // continues an identifier, starts a number
    cHex = 8,    // hexadecimal digit
    cBreak = 16, // ASCII punctuation after which a token always ends (outside strings)
};

constexpr std::array<std::uint8_t, 256> makeClasses()
{
    std::array<std::uint8_t, 256> t{};
    for (int c = 1; c <= 32; ++c)
        t[c] = cBlank;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = cLetter;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = cLetter;
    t['_'] = cLetter;
    for (int c = '0'; c <= '9'; ++c)
        t[c] = cDigit | cHex;
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] |= cHex;
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] |= cHex;
    for (int c = 33; c < 127; ++c)
        if (t[c] == 0 && c != '#' && c != '$' && c != '.' && c != '\'')
            t[c] = cBreak;
    return t;
}

constexpr std::array<std::uint8_t, 256> kClass = makeClasses();

inline std::uint8_t cls(char c)
{
    return kClass[static_cast<unsigned char>(c)];
}

} // namespace

namespace {

TokenKind kindOf(ScanMode mode)
{
    switch (mode) {
    case ScanMode::InBlank:
        return TokenKind::Blank;
    case ScanMode::InIdentifier:
        return TokenKind::Identifier;
    case ScanMode::InNumber:
    case ScanMode::InHexNumber:
        return TokenKind::Number;
    case ScanMode::BetweenTokens:
    case ScanMode::InQuotedString:
    case ScanMode::InHashDigits:
        break;
    }
    return TokenKind::String;
}

// Takes the first byte(s) of the token starting at `p` (< n). Returns the mode in which its rest
// goes on; a symbol is complete at once (BetweenTokens).
ScanMode startToken(std::string_view text, std::int64_t &p)
{
    const char c = text[std::size_t(p)];
    const std::uint8_t k = cls(c);
    if (k & cBlank)
        return ScanMode::InBlank;
    if (k & cLetter)
        return ScanMode::InIdentifier;
    if (k & cDigit)
        return ScanMode::InNumber;
    ++p;
    switch (c) {
    case '\'':
        return ScanMode::InQuotedString;
    case '$':
        return ScanMode::InHexNumber;
    case '#':
        return ScanMode::InHashDigits;
    default:
        break;
    }
    if (static_cast<unsigned char>(c) >= 0x80)
        p += charLength(text, p - 1) - 1;
    return ScanMode::BetweenTokens;
}

// Continues the token open in `mode` from `p` up to at most `limit` (<= n); the mode becomes
// BetweenTokens when the token ends before `limit`. Returns where it stopped.
std::int64_t continueToken(std::string_view text, std::int64_t p, std::int64_t limit,
                           ScanMode &mode)
{
    const char *s = text.data();
    const auto n = static_cast<std::int64_t>(text.size());
    switch (mode) {
    case ScanMode::BetweenTokens:
        return p;
    case ScanMode::InQuotedString: {
        const void *q = std::memchr(s + p, '\'', std::size_t(limit - p));
        if (!q)
            return limit;
        mode = ScanMode::BetweenTokens;
        return static_cast<const char *>(q) - s + 1;
    }
    case ScanMode::InBlank:
        while (p < limit && (cls(s[p]) & cBlank))
            ++p;
        break;
    case ScanMode::InIdentifier:
        while (p < limit && (cls(s[p]) & (cLetter | cDigit)))
            ++p;
        break;
    case ScanMode::InNumber:
        while (p < limit) {
            const char d = s[p];
            if ((cls(d) & cDigit) != 0 || d == 'e' || d == 'E' ||
                (d == '.' && !(p + 1 < n && s[p + 1] == '.'))) {
                ++p;
            } else if (d == 'x') {
                mode = ScanMode::InHexNumber;
                return continueToken(text, p + 1, limit, mode);
            } else {
                break;
            }
        }
        break;
    case ScanMode::InHexNumber:
        while (p < limit && (cls(s[p]) & cHex))
            ++p;
        break;
    case ScanMode::InHashDigits:
        while (p < limit && (cls(s[p]) & cDigit))
            ++p;
        break;
    }
    if (p < limit)
        mode = ScanMode::BetweenTokens;
    return p;
}

} // namespace

std::optional<Token> Tokenizer::next()
{
    const auto n = static_cast<std::int64_t>(m_text.size());
    while (m_pos < n) {
        const std::int64_t start = m_pos;
        std::int64_t p = m_pos;
        ScanMode mode = m_mode;
        TokenKind kind;
        if (mode == ScanMode::BetweenTokens) {
            mode = startToken(m_text, p);
            kind = mode == ScanMode::BetweenTokens ? TokenKind::Symbol : kindOf(mode);
        } else {
            kind = kindOf(mode);
        }
        p = continueToken(m_text, p, n, mode);
        m_mode = mode;
        m_pos = p;
        if (p > start)
            return Token{start, p, kind};
    }
    return std::nullopt;
}

ScanMode scanModeAt(std::string_view text, ScanMode mode, std::int64_t at)
{
    std::int64_t p = 0;
    while (p < at) {
        if (mode == ScanMode::BetweenTokens) {
            // Runs of one-byte symbols (NUL bytes, punctuation) leave the mode as it is.
            const auto c = static_cast<unsigned char>(text[std::size_t(p)]);
            if (c < 0x80 && (cls(char(c)) & (cBlank | cLetter | cDigit)) == 0 && c != '\'' &&
                c != '$' && c != '#') {
                ++p;
                continue;
            }
            mode = startToken(text, p);
            if (p >= at)
                break;
        }
        p = continueToken(text, p, at, mode);
    }
    return mode;
}

namespace {

bool tokenEndsAfter(char before)
{
    const auto b = static_cast<unsigned char>(before);
    return b >= 0x80 || b == 0 || b == 0x7F || (cls(before) & (cBlank | cBreak)) != 0 ||
           before == '\'';
}

} // namespace

std::optional<ScanMode> modeAfter(char before)
{
    if (cls(before) & cBlank)
        return ScanMode::InBlank;
    if (tokenEndsAfter(before))
        return ScanMode::BetweenTokens;
    return std::nullopt;
}

std::int64_t countQuotes(const SplitView &text, Pos from, Pos to)
{
    std::int64_t count = 0;
    auto countIn = [&count](std::string_view part, Pos a, Pos b) {
        const char *p = part.data() + a;
        const char *end = part.data() + b;
        while (p < end) {
            p = static_cast<const char *>(std::memchr(p, '\'', size_t(end - p)));
            if (!p)
                break;
            ++count;
            ++p;
        }
    };
    const auto split = static_cast<Pos>(text.first.size());
    if (from < split)
        countIn(text.first, from, std::min(to, split));
    if (to > split)
        countIn(text.second, std::max(from, split) - split, to - split);
    return count;
}

RestartPoint restartPoint(const SplitView &text, Pos lineStart, Pos pos)
{
    return restartPoint(text, lineStart, pos, lineStart, 0);
}

RestartPoint restartPoint(const SplitView &text, Pos lineStart, Pos pos, Pos countFrom,
                          int quoteParityAtCountFrom)
{
    if ((countQuotes(text, countFrom, pos) + quoteParityAtCountFrom) % 2 == 1)
        return {pos, ScanMode::InQuotedString};
    // Outside a string: walk back to the nearest place where a token surely ends.
    Pos r = pos;
    while (r > lineStart) {
        const char before = text[r - 1];
        // A byte >= 0x80 ends its symbol where the next character starts: at a byte that is
        // no continuation byte (or at the line's end).
        const bool charStart =
            r >= text.size() || (static_cast<unsigned char>(text[r]) & 0xC0) != 0x80;
        if (tokenEndsAfter(before) && (static_cast<unsigned char>(before) < 0x80 || charStart))
            break;
        --r;
    }
    return {r, ScanMode::BetweenTokens};
}

} // namespace syn
