// Token rules of the generic highlighter, and restart points inside long lines.
#include "Document.h"
#include "Tokenizer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using syn::ScanMode;
using syn::TokenKind;

namespace {

constexpr TokenKind B = TokenKind::Blank, I = TokenKind::Identifier, N = TokenKind::Number,
                    S = TokenKind::String, Y = TokenKind::Symbol;

struct Piece
{
    std::string text;
    TokenKind kind;
    bool operator==(const Piece &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Piece &p)
{
    return os << '"' << p.text << "\":" << int(p.kind);
}

std::vector<Piece> cut(std::string_view line, ScanMode mode = ScanMode::BetweenTokens)
{
    std::vector<Piece> out;
    syn::Tokenizer t(line, mode);
    while (auto tok = t.next())
        out.push_back({std::string(line.substr(size_t(tok->start), size_t(tok->end - tok->start))),
                       tok->kind});
    return out;
}

struct Case
{
    const char *line;
    std::vector<Piece> tokens;
};

TEST(Tokenizer, CutsLinesByTheHighlighterRules)
{
    const std::vector<Case> cases = {
        {"für", {{"f", I}, {"ü", Y}, {"r", I}}},
        {"'abc'", {{"'abc'", S}}},
        {"'abc", {{"'abc", S}}},
        {"x 'a''b'", {{"x", I}, {" ", B}, {"'a'", S}, {"'b'", S}}},
        {"12.5", {{"12.5", N}}},
        {"$FF", {{"$FF", N}}},
        {"$", {{"$", N}}},
        {"$FG", {{"$F", N}, {"G", I}}},
        {"1..5", {{"1", N}, {".", Y}, {".", Y}, {"5", N}}},
        {"1.5e3x", {{"1.5e3x", N}}},
        {"0x1Fg", {{"0x1F", N}, {"g", I}}},
        {"12ab", {{"12", N}, {"ab", I}}},
        {"_a1 b_2", {{"_a1", I}, {" ", B}, {"b_2", I}}},
        {"#13#10x", {{"#13", S}, {"#10", S}, {"x", I}}},
        {"# 1", {{"#", S}, {" ", B}, {"1", N}}},
        {"// --", {{"/", Y}, {"/", Y}, {" ", B}, {"-", Y}, {"-", Y}}},
        {" \t\x01x", {{" \t\x01", B}, {"x", I}}},
        {"a\xC3(", {{"a", I}, {"\xC3", Y}, {"(", Y}}},
        {"€\xFF.", {{"€", Y}, {"\xFF", Y}, {".", Y}}},
        {"<a&b>", {{"<", Y}, {"a", I}, {"&", Y}, {"b", I}, {">", Y}}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(cut(c.line), c.tokens) << "line: " << c.line;
}

TEST(Tokenizer, StartsInsideAQuotedString)
{
    EXPECT_EQ(cut("bc' d", ScanMode::InQuotedString),
              (std::vector<Piece>{{"bc'", S}, {" ", B}, {"d", I}}));
}

// Tokens from a restart point must equal the tokens of the whole line, at every position and
// with the document's gap in every place the edits leave it.
TEST(Tokenizer, RestartPointGivesTheSameTokensAsTheWholeLine)
{
    std::mt19937 rng(7);
    const std::string alphabet = "ab1.$#' x(\xC3\xBC\x80"
                                "e";
    for (int round = 0; round < 40; ++round) {
        std::string line;
        for (int i = 0; i < 60; ++i)
            line += alphabet[rng() % alphabet.size()];
        syn::Document doc;
        doc.setText("first\n" + line);
        // Move the gap into the line.
        doc.insert(6 + syn::Pos(rng() % 60), "");
        doc.insert(6 + 30, "z");
        doc.erase(6 + 30, 1);
        const std::vector<Piece> whole = cut(line);
        // Which token kind covers each byte.
        std::vector<TokenKind> kindOf;
        for (const Piece &p : whole)
            kindOf.insert(kindOf.end(), p.text.size(), p.kind);
        for (syn::Pos pos = 0; pos <= syn::Pos(line.size()); ++pos) {
            const auto r = syn::restartPoint(doc.view(), 6, 6 + pos);
            ASSERT_LE(r.pos, 6 + pos);
            const std::string tail = line.substr(size_t(r.pos - 6));
            std::size_t offset = size_t(r.pos - 6);
            for (const Piece &p : cut(tail, r.mode)) {
                for (std::size_t k = 0; k < p.text.size(); ++k)
                    ASSERT_EQ(p.kind, kindOf[offset + k])
                        << "line " << line << " restart for " << pos << " at " << r.pos;
                offset += p.text.size();
            }
        }
    }
}

} // namespace
