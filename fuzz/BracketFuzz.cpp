// Fuzz target: bracket and quote partners against a brute-force reference, and their symmetry.
#include "BracketMatch.h"
#include "Document.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using syn::Pos;

// The partner as described in BracketMatch.h, computed the slow way from per-byte facts.
class Reference
{
public:
    explicit Reference(const std::string &text) : m_text(text), m_parity(text.size())
    {
        int parity = 0;
        Pos lineStart = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            m_parity[i] = parity;
            m_lineStart.push_back(lineStart);
            if (text[i] == '\'')
                parity ^= 1;
            if (text[i] == '\n') {
                parity = 0;
                lineStart = Pos(i) + 1;
            }
        }
    }

    std::optional<Pos> partner(Pos pos) const
    {
        const char c = m_text[pos];
        switch (c) {
        case '(':
        case '[':
        case '{':
            return bracket(pos, c, c == '(' ? ')' : c == '[' ? ']' : '}', +1);
        case ')':
        case ']':
        case '}':
            return bracket(pos, c, c == ')' ? '(' : c == ']' ? '[' : '{', -1);
        case '\'':
        case '"':
            return quote(pos, c);
        default:
            return std::nullopt;
        }
    }

private:
    std::optional<Pos> bracket(Pos pos, char self, char other, int direction) const
    {
        const int kind = m_parity[pos];
        int depth = 0;
        for (Pos p = pos; p >= 0 && p < Pos(m_text.size()); p += direction) {
            if (m_parity[p] != kind || m_text[p] == '\'' || m_text[p] == '\n')
                continue;
            if (m_text[p] == self)
                ++depth;
            else if (m_text[p] == other && --depth == 0)
                return p;
        }
        return std::nullopt;
    }

    // Equal quotes of the same kind on the line, paired off in order.
    std::optional<Pos> quote(Pos pos, char q) const
    {
        const int kind = q == '\'' ? 1 : m_parity[pos];
        std::vector<Pos> same;
        std::size_t index = 0;
        for (Pos p = m_lineStart[pos]; p < Pos(m_text.size()) && m_text[p] != '\n'; ++p) {
            if (m_text[p] == q && (q == '\'' || m_parity[p] == kind)) {
                if (p == pos)
                    index = same.size();
                same.push_back(p);
            }
        }
        if (index % 2 == 0)
            return index + 1 < same.size() ? std::optional<Pos>(same[index + 1]) : std::nullopt;
        return same[index - 1];
    }

    const std::string &m_text;
    std::vector<int> m_parity;
    std::vector<Pos> m_lineStart;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::size_t gapChoice = in.byte();
    const std::string text = in.bytes(2048);

    syn::Document doc;
    doc.setText(text);
    // Move the gap into the text so that the search meets both pieces.
    const Pos gap = Pos(gapChoice * (text.size() + 1) / 256);
    doc.insert(gap, "x");
    doc.erase(gap, 1);
    FUZZ_CHECK(doc.text() == text, "insert and erase changed the text");

    const Reference reference(text);
    for (Pos pos = -1; pos <= Pos(text.size()); ++pos) {
        const std::optional<Pos> got = syn::findMatchingBracket(doc, pos);
        const bool inside = pos >= 0 && pos < Pos(text.size());
        const std::optional<Pos> expected = inside ? reference.partner(pos) : std::nullopt;
        FUZZ_CHECK(got == expected, "partner of byte " + std::to_string(pos) + ": " +
                                        (got ? std::to_string(*got) : "none") + " instead of " +
                                        (expected ? std::to_string(*expected) : "none"));
        if (got)
            FUZZ_CHECK(syn::findMatchingBracket(doc, *got) == pos, "not symmetric");
    }

    for (syn::Line line = 0; line < doc.lineCount(); ++line) {
        const Pos length = doc.lineLength(line);
        for (std::int64_t b = 0; b <= length + 1; ++b) {
            const auto pair = syn::bracketHighlight(doc, line, b);
            if (!pair)
                continue;
            const Pos start = doc.lineStart(line);
            FUZZ_CHECK(pair->bracket == start + b - 1 || pair->bracket == start + b,
                       "highlight away from the caret");
            FUZZ_CHECK(syn::findMatchingBracket(doc, pair->bracket) == pair->partner,
                       "highlight partner");
        }
    }
    return 0;
}
