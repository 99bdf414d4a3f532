// Partners of brackets and quotes: nesting, token kinds, the caret rule and the search budget.
#include "BracketMatch.h"
#include "Document.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Each case marks the starting character with '@' placed before it and the expected partner
// with '^' placed before it (no '^': no partner). The markers are removed from the text.
TEST(BracketMatch, FindsThePartnerByNestingKindAndLine)
{
    const std::vector<const char *> cases = {
        "@( Schön ^)",
        "^( Schön @)",
        "@(a(b)c\n[x] (y)\n^)",
        "^{ { } \n @}",
        "@[ ']' ^]",
        "'@( ^)'",
        "'@(' )",
        "@( ')'",
        "(a) @)",
        "@(\n'x\n^)",
        "@'abc^'",
        "'abc' x @'def^'",
        "^'abc@' x 'def'",
        "'abc' @'def",
        "@\"a ^\" \"b\"",
        "\"a\" @\"b ^\"",
        "\"a\" \"b\" ^\"c @\"",
        "@\"a '\"' ^\"",
        "@\"a\n\"",
        "x@ y",
    };
    for (const char *c : cases) {
        std::string text = c;
        auto at = text.find('@');
        text.erase(at, 1);
        const auto hat = text.find('^');
        if (hat != std::string::npos) {
            text.erase(hat, 1);
            if (hat < at)
                --at;
        }
        syn::Document doc;
        doc.setText(text);
        const auto found = syn::findMatchingBracket(doc, syn::Pos(at));
        const auto expected =
            hat == std::string::npos ? std::nullopt : std::optional<syn::Pos>(syn::Pos(hat));
        EXPECT_EQ(found, expected) << c;
        // The partner leads back to the start.
        if (found) {
            EXPECT_EQ(syn::findMatchingBracket(doc, *found), std::optional<syn::Pos>(at)) << c;
        }
    }
}

TEST(BracketMatch, HighlightTriesTheLeftCharacterFirstThenTheRight)
{
    syn::Document doc;
    doc.setText("x\n   ( Schön )(q)");
    const syn::Pos open = 5, close = 14, open2 = 15, close2 = 17;
    using P = syn::BracketPair;
    EXPECT_EQ(syn::bracketHighlight(doc, 1, 3), (P{open, close}));    // before "("
    EXPECT_EQ(syn::bracketHighlight(doc, 1, 4), (P{open, close}));    // after "("
    EXPECT_EQ(syn::bracketHighlight(doc, 1, 13), (P{close, open}));   // between ")("
    EXPECT_EQ(syn::bracketHighlight(doc, 1, 16), (P{close2, open2})); // after "q": right
    EXPECT_EQ(syn::bracketHighlight(doc, 1, 8), std::nullopt);
    EXPECT_EQ(syn::bracketHighlight(doc, 1, 40), std::nullopt); // virtual space
}

TEST(BracketMatch, StopsAtTheBudgetOnAnUnmatchedBracketInAHugeText)
{
    std::string text = "(\n";
    const std::string line(99, 'a');
    while (text.size() < std::size_t(syn::BracketSearchBudget) * 2)
        text += line + '\n';
    text += ")";
    syn::Document doc;
    doc.setText(text);
    EXPECT_EQ(syn::findMatchingBracket(doc, 0), std::nullopt);
    EXPECT_EQ(syn::findMatchingBracket(doc, doc.length() - 1), std::nullopt);
}

TEST(BracketMatch, FarIntoALongLineOnlyAKnownQuoteParityFindsThePair)
{
    const auto far = std::size_t(syn::BracketSearchBudget) + 10;
    syn::Document doc;
    doc.setText("z\n'" + std::string(far, 'a') + "' (x ')' )");
    const syn::Pos start = doc.lineStart(1);
    const syn::Pos open = start + syn::Pos(far) + 3;
    using P = syn::BracketPair;
    EXPECT_EQ(syn::bracketHighlight(doc, 1, open - start + 1), std::nullopt);
    const syn::QuoteParity afterString{start + syn::Pos(far) + 2, 0};
    EXPECT_EQ(syn::bracketHighlight(doc, 1, open - start + 1, afterString), (P{open, open + 7}));
    // A known place on another line or behind the bracket is not used.
    EXPECT_EQ(syn::bracketHighlight(doc, 1, open - start + 1, syn::QuoteParity{0, 0}),
              std::nullopt);
}

} // namespace
