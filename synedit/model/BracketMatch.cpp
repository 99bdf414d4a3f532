// Bounded partner search for brackets and quotes, by single-quote parity per line.
#include "BracketMatch.h"

#include "Tokenizer.h"

#include <array>
#include <initializer_list>

namespace syn {
namespace {

// The bytes a scan stops at.
using ByteSet = std::array<bool, 256>;

ByteSet byteSet(std::initializer_list<char> bytes)
{
    ByteSet set{};
    for (const char c : bytes)
        set[static_cast<unsigned char>(c)] = true;
    return set;
}

// Calls visit(pos, c) for each byte of [from, to) in `wanted`, forwards or backwards, until it
// returns true; returns that position, or nothing. Walks the two segments of the text as plain
// arrays (a table test per byte), several times faster than indexing through the gap.
template <class Visit>
std::optional<Pos> scan(const SplitView &text, Pos from, Pos to, bool forward,
                        const ByteSet &wanted, Visit &&visit)
{
    const auto split = static_cast<Pos>(text.first.size());
    auto run = [&](const char *base, Pos a, Pos b, Pos offset) -> std::optional<Pos> {
        if (forward) {
            for (Pos i = a; i < b; ++i)
                if (wanted[static_cast<unsigned char>(base[i])] && visit(offset + i, base[i]))
                    return offset + i;
        } else {
            for (Pos i = b - 1; i >= a; --i)
                if (wanted[static_cast<unsigned char>(base[i])] && visit(offset + i, base[i]))
                    return offset + i;
        }
        return std::nullopt;
    };
    const bool inFirst = from<split, inSecond = to> split;
    const Pos firstEnd = std::min(to, split), secondStart = std::max(from, split) - split;
    std::optional<Pos> hit;
    if (forward) {
        if (inFirst && (hit = run(text.first.data(), from, firstEnd, 0)))
            return hit;
        if (inSecond)
            hit = run(text.second.data(), secondStart, to - split, split);
    } else {
        if (inSecond && (hit = run(text.second.data(), secondStart, to - split, split)))
            return hit;
        if (inFirst)
            hit = run(text.first.data(), from, firstEnd, 0);
    }
    return hit;
}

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
    const Pos end = std::min(text.size(), pos + 1 + std::max<Pos>(budget, 0));
    int parity = kind;
    std::int64_t depth = 1;
    const auto hit =
        scan(text, pos + 1, end, true, byteSet({'\n', '\'', open, close}), [&](Pos, char c) {
            if (c == '\n')
                parity = 0;
            else if (c == '\'')
                parity ^= 1;
            else if (parity == kind)
                depth += c == open ? 1 : -1;
            return depth == 0;
        });
    spend((hit ? *hit + 1 : end) - pos - 1);
    return hit;
}

// Line by line towards the start: each line's quote parity at its end is counted first, then
// the line is walked backwards from there.
std::optional<Pos> Search::bracketBackward(Pos pos, Line line, char open, char close, int kind)
{
    const ByteSet wanted = byteSet({'\'', open, close});
    Pos lineStart = doc.lineStart(line);
    const Pos from = std::max(lineStart, pos - std::max<Pos>(budget, 0));
    spend(pos - from);
    int parity = kind;
    std::int64_t depth = 1;
    auto visit = [&](Pos, char c) {
        if (c == '\'')
            parity ^= 1;
        else if (parity == kind)
            depth += c == close ? 1 : -1;
        return depth == 0;
    };
    if (const auto hit = scan(text, from, pos, false, wanted, visit); hit || from > lineStart)
        return hit;
    while (line > 0) {
        --line;
        const Pos to = lineStart - 1; // the end of the line above
        lineStart = doc.lineStart(line);
        if (!spend(2 * (to - lineStart) + 1))
            return std::nullopt;
        parity = int(countQuotes(text, lineStart, to) & 1);
        if (const auto hit = scan(text, lineStart, to, false, wanted, visit))
            return hit;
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

namespace {

// The partner of the character at `pos`, reading at most what is left of s.budget.
std::optional<Pos> partnerOf(Search &s, Pos pos, std::optional<QuoteParity> known)
{
    if (pos < 0 || pos >= s.text.size())
        return std::nullopt;
    const char c = s.text[pos];
    if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}' && c != '\'' &&
        c != '"')
        return std::nullopt;
    const Line line = s.doc.lineOfPos(pos);
    const Pos lineStart = s.doc.lineStart(line);
    Pos countFrom = lineStart;
    int parity = 0;
    if (known && known->pos >= lineStart && known->pos <= pos) {
        countFrom = known->pos;
        parity = known->parity & 1;
    }
    if (!s.spend(pos - countFrom))
        return std::nullopt;
    parity ^= int(countQuotes(s.text, countFrom, pos) & 1);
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

} // namespace

std::optional<Pos> findMatchingBracket(const Document &document, Pos pos)
{
    Search s{document, document.view()};
    return partnerOf(s, pos, std::nullopt);
}

std::optional<BracketPair> bracketHighlight(const Document &document, Line line,
                                            std::int64_t byteInLine,
                                            std::optional<QuoteParity> known)
{
    if (line < 0 || line >= document.lineCount())
        return std::nullopt;
    const Pos length = document.lineLength(line);
    const Pos start = document.lineStart(line);
    Search s{document, document.view()}; // one budget for both tries
    for (const std::int64_t b : {byteInLine - 1, byteInLine}) {
        if (b < 0 || b >= length)
            continue;
        if (const auto partner = partnerOf(s, start + b, known))
            return BracketPair{start + b, *partner};
    }
    return std::nullopt;
}

} // namespace syn
