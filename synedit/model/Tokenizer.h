// The generic highlighter's tokenizer: cuts one line into blanks, identifiers, numbers, strings
// and symbols, and finds places in a long line from which to start cutting.
#pragma once

#include "Document.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace syn {

enum class TokenKind : std::uint8_t
{
    Blank,
    Identifier,
    Number,
    String,
    Symbol
};

// A token as byte offsets [start, end) into the text given to the Tokenizer.
struct Token
{
    std::int64_t start = 0;
    std::int64_t end = 0;
    TokenKind kind = TokenKind::Blank;
    bool operator==(const Token &) const = default;
};

// Where the scanner stands: between tokens, or inside a quoted string whose opening quote lies
// before the scanned text. No other state crosses a restart point (see restartPoint).
enum class ScanMode : std::uint8_t
{
    BetweenTokens,
    InQuotedString
};

// Rules, each token taking as many bytes as it can:
//   blank       bytes 1..32
//   identifier  [A-Za-z_] then [A-Za-z0-9_]*
//   number      a digit, then digits, '.', 'e', 'E' (a '.' followed by '.' ends it); an 'x' in
//               it switches to hexadecimal digits; '$' starts hexadecimal digits (alone too)
//   string      '...' including both quotes, or to the end of the text; '#' and its digits
//   symbol      every other character, one at a time; a UTF-8 sequence (or an invalid byte)
//               is one character, so every byte >= 0x80 belongs to a symbol.
// Lines are independent: nothing carries from one line to the next.
// Cost: one pass, O(length of the text); no allocation.
class Tokenizer
{
public:
    explicit Tokenizer(std::string_view text, ScanMode mode = ScanMode::BetweenTokens)
        : m_text(text), m_mode(mode)
    {
    }

    // The next token, nothing at the end of the text. A text cut short (not ending where its
    // line ends) gives correct tokens up to 4 bytes before the cut.
    std::optional<Token> next();

private:
    std::string_view m_text;
    std::int64_t m_pos = 0;
    ScanMode m_mode;
};

// A place at or before `pos` (inside the line starting at `lineStart`) from which a Tokenizer
// in `mode` gives the same tokens as one started at the line's start, apart from a blank run
// that may be split in two.
//
// Why this works: every single quote toggles "inside a string" (a quote is never part of any
// other token), so the quote count before a place says whether it lies in a string; outside a
// string, a token always ends after a blank, after an ASCII punctuation character other than
// # $ . and the quote, and after a non-ASCII character that is followed by an ASCII byte.
// Cost: counts the quotes from the line's start to `pos` (memchr speed) and walks back from
// `pos` to the nearest such end, which in ordinary text is a few bytes away.
struct RestartPoint
{
    Pos pos = 0;
    ScanMode mode = ScanMode::BetweenTokens;
};
RestartPoint restartPoint(const SplitView &text, Pos lineStart, Pos pos);

// The same with the quote parity already known at `countFrom` (lineStart <= countFrom <= pos),
// so only the quotes from there on are counted.
RestartPoint restartPoint(const SplitView &text, Pos lineStart, Pos pos, Pos countFrom,
                          int quoteParityAtCountFrom);

// Number of single quotes in [from, to) of the text.
std::int64_t countQuotes(const SplitView &text, Pos from, Pos to);

} // namespace syn
