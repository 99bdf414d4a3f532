// Bounded partner search for brackets and quotes, by single-quote parity per line.
#include "BracketMatch.h"

#include "Tokenizer.h"

namespace syn {
namespace {

struct Search
{
    const Document &doc;
    SplitView text;
    Pos budget = BracketSearchBudget;

    // Spends `bytes` of the budget; false when it is used up.
    bool spend(Pos bytes)
    {
        budget -= bytes;
        return budget >= 0;
    }

    std::optional<Pos> bracketForward(Pos pos, char open, char close, int kind);
    std::optional<Pos> bracketBackward(Pos pos, Line line, char open, char close, int kind);
    std::optional<Pos> quote(Pos pos, Line line, Pos lineStart, char q, int parity);
};

// `kind` is the quote parity of the starting bracket: 1 inside a string, 0 outside.
std::optional<Pos> Search::bracketForward(Pos pos, char open, char close, int kind)
{
    const Pos end = std::min(text.size(), pos + 1 + budget);
    int parity = kind;
    std::int64_t depth = 1;
    for (Pos p = pos + 1; p < end; ++p) {
        const char c = text[p];
        if (c == '\n') {
            parity = 0;
        } else if (c == '\'') {
            parity ^= 1;
        } else if (parity == kind) {
            if (c == open)
                ++depth;
            else if (c == close && --depth == 0)
                return p;
        }
    }
    return std::nullopt;
}

std::optional<Pos> Search::bracketBackward(Pos pos, Line line, char open, char close, int kind)
{
    Pos lineStart = doc.lineStart(line);
    if (!spend(pos - lineStart))
        return std::nullopt;
    int parity = kind;
    std::int64_t depth = 1;
    for (Pos p = pos - 1; p >= 0; --p) {
        if (p < lineStart) {
            // p is the line end of the line above: learn its parity at its end first.
            --line;
            lineStart = doc.lineStart(line);
            if (!spend(2 * (p - lineStart) + 1))
                return std::nullopt;
            parity = int(countQuotes(text, lineStart, p) & 1);
            continue;
        }
        const char c = text[p];
        if (c == '\'') {
            parity ^= 1;
        } else if (parity == kind) {
            if (c == close)
                ++depth;
            else if (c == open && --depth == 0)
                return p;
        }
    }
    return std::nullopt;
}

// Quotes: count the equal quotes of the same kind before `pos` on the line to learn whether
// this one opens or closes. `parity` is the single-quote parity at `pos`.
std::optional<Pos> Search::quote(Pos pos, Line line, Pos lineStart, char q, int parity)
{
    const Pos lineEnd = lineStart + doc.lineLength(line);
    const int kind = q == '\'' ? 1 : parity;
    auto kindAt = [q](int parityBefore) { return q == '\'' ? 1 : parityBefore; };
    std::int64_t before = parity;
    int par = 0;
    if (q == '"') {
        if (!spend(pos - lineStart))
            return std::nullopt;
        before = 0;
        for (Pos p = lineStart; p < pos; ++p) {
            const char c = text[p];
            if (c == q && par == kind)
                ++before;
            else if (c == '\'')
                par ^= 1;
        }
    }
    if (before % 2 == 0) {
        if (!spend(lineEnd - pos))
            return std::nullopt;
        par = parity;
        for (Pos p = pos; p < lineEnd; ++p) {
            const char c = text[p];
            if (p > pos && c == q && kindAt(par) == kind)
                return p;
            if (c == '\'')
                par ^= 1;
        }
        return std::nullopt;
    }
    par = parity;
    for (Pos p = pos - 1; p >= lineStart; --p) {
        const char c = text[p];
        if (c == '\'')
            par ^= 1;
        if (c == q && kindAt(par) == kind)
            return p;
    }
    return std::nullopt;
}

} // namespace

std::optional<Pos> findMatchingBracket(const Document &document, Pos pos)
{
    Search s{document, document.view()};
    if (pos < 0 || pos >= s.text.size())
        return std::nullopt;
    const char c = s.text[pos];
    const Line line = document.lineOfPos(pos);
    const Pos lineStart = document.lineStart(line);
    if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}' && c != '\'' &&
        c != '"')
        return std::nullopt;
    if (!s.spend(pos - lineStart))
        return std::nullopt;
    const int parity = int(countQuotes(s.text, lineStart, pos) & 1);
    switch (c) {
    case '(':
        return s.bracketForward(pos, '(', ')', parity);
    case '[':
        return s.bracketForward(pos, '[', ']', parity);
    case '{':
        return s.bracketForward(pos, '{', '}', parity);
    case ')':
        return s.bracketBackward(pos, line, '(', ')', parity);
    case ']':
        return s.bracketBackward(pos, line, '[', ']', parity);
    case '}':
        return s.bracketBackward(pos, line, '{', '}', parity);
    default:
        return s.quote(pos, line, lineStart, c, parity);
    }
}

std::optional<BracketPair> bracketHighlight(const Document &document, Line line,
                                            std::int64_t byteInLine)
{
    if (line < 0 || line >= document.lineCount())
        return std::nullopt;
    const Pos length = document.lineLength(line);
    const Pos start = document.lineStart(line);
    for (const std::int64_t b : {byteInLine - 1, byteInLine}) {
        if (b < 0 || b >= length)
            continue;
        if (const auto partner = findMatchingBracket(document, start + b))
            return BracketPair{start + b, *partner};
    }
    return std::nullopt;
}

} // namespace syn
