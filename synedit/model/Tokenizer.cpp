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

std::optional<Token> Tokenizer::next()
{
    const auto n = static_cast<std::int64_t>(m_text.size());
    if (m_pos >= n)
        return std::nullopt;
    const char *s = m_text.data();
    const std::int64_t start = m_pos;
    std::int64_t p = m_pos;
    TokenKind kind;
    bool inString = m_mode == ScanMode::InQuotedString;
    m_mode = ScanMode::BetweenTokens;
    const char c = s[p];
    if (!inString && c == '\'') {
        inString = true;
        ++p;
    }
    if (inString) {
        const void *q = std::memchr(s + p, '\'', size_t(n - p));
        p = q ? static_cast<const char *>(q) - s + 1 : n;
        kind = TokenKind::String;
    } else if (cls(c) & cBlank) {
        while (p < n && (cls(s[p]) & cBlank))
            ++p;
        kind = TokenKind::Blank;
    } else if (cls(c) & cLetter) {
        while (p < n && (cls(s[p]) & (cLetter | cDigit)))
            ++p;
        kind = TokenKind::Identifier;
    } else if (cls(c) & cDigit) {
        kind = TokenKind::Number;
        bool hex = false;
        while (p < n) {
            const char d = s[p];
            if (hex ? (cls(d) & cHex) != 0 : ((cls(d) & cDigit) != 0 || d == 'e' || d == 'E')) {
                ++p;
            } else if (!hex && d == '.' && !(p + 1 < n && s[p + 1] == '.')) {
                ++p;
            } else if (!hex && d == 'x') {
                hex = true;
                ++p;
            } else {
                break;
            }
        }
    } else if (c == '$') {
        ++p;
        while (p < n && (cls(s[p]) & cHex))
            ++p;
        kind = TokenKind::Number;
    } else if (c == '#') {
        ++p;
        while (p < n && (cls(s[p]) & cDigit))
            ++p;
        kind = TokenKind::String;
    } else {
        p += charLength(m_text, p);
        kind = TokenKind::Symbol;
    }
    m_pos = p;
    return Token{start, p, kind};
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
        if (cls(before) & (cBlank | cBreak) || before == '\'')
            break;
        if (static_cast<unsigned char>(before) >= 0x80 && r < text.size() &&
            static_cast<unsigned char>(text[r]) < 0x80)
            break;
        --r;
    }
    return {r, ScanMode::BetweenTokens};
}

} // namespace syn
