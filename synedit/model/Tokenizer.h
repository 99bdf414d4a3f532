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

// Where the scanner stands: between tokens, or inside a token whose first bytes lie before the
// scanned text (a scanner started there in that mode gives the rest of that token first, then
// the same tokens as one that scanned from the line's start).
enum class ScanMode : std::uint8_t
{
    BetweenTokens,
    InQuotedString,
    InBlank,
    InIdentifier,
    InNumber,    // decimal digits so far: '.', 'e', 'E' and 'x' may follow
    InHexNumber, // after 'x' in a number, or after '$'
    InHashDigits // '#' and digits: a string token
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
    // line ends) gives correct tokens up to MaxCharBytes bytes before the cut. A token that
    // continues the one open at the start of the text may be empty: it is skipped.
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

// The scanner's mode at byte `at` of `text` when it starts at byte 0 in `mode`: a Tokenizer
// started at `at` in the returned mode gives the same tokens from there on. `text` must reach
// past `at` by one byte where it goes on (a number's '.' looks at the byte after it).
// Cost: O(at), a few byte tests a byte; no allocation.
ScanMode scanModeAt(std::string_view text, ScanMode mode, std::int64_t at);

// The scanner's mode at a character start outside a quoted string when the byte `before` it
// alone decides it (as scanModeAt would find it): InBlank after a blank; BetweenTokens after a
// control character, an ASCII punctuation character other than # $ . and the quote, a closing
// quote, or a byte >= 0x80 (which belongs to a symbol). Nothing after letters, digits, # $ .
std::optional<ScanMode> modeAfter(char before);

} // namespace syn
