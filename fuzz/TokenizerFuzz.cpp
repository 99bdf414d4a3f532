// Fuzz target: the tokenizer covers every line exactly, and a restart point gives the same tokens.
#include "Document.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "Tokenizer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using syn::Token;
using syn::TokenKind;

std::vector<Token> tokenize(std::string_view text, syn::ScanMode mode, std::int64_t offset)
{
    std::vector<Token> tokens;
    syn::Tokenizer tokenizer(text, mode);
    while (const auto token = tokenizer.next())
        tokens.push_back({token->start + offset, token->end + offset, token->kind});
    return tokens;
}

bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

void checkCover(std::string_view line, const std::vector<Token> &tokens)
{
    std::int64_t at = 0;
    for (const Token &t : tokens) {
        FUZZ_CHECK(t.start == at && t.end > t.start, "gap or empty token at " + std::to_string(at));
        const auto first = static_cast<unsigned char>(line[t.start]);
        for (std::int64_t i = t.start; i < t.end; ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (t.kind == TokenKind::Blank)
                FUZZ_CHECK(c >= 1 && c <= 32, "non-blank byte in a blank");
            if (t.kind == TokenKind::Identifier)
                FUZZ_CHECK(isLetter(c) || (i > t.start && c >= '0' && c <= '9'), "identifier");
            if (c >= 0x80)
                FUZZ_CHECK(t.kind == TokenKind::Symbol || t.kind == TokenKind::String,
                           "byte >= 0x80 outside a symbol or string");
        }
        if (t.kind == TokenKind::Number)
            FUZZ_CHECK((first >= '0' && first <= '9') || first == '$', "number start");
        at = t.end;
    }
    FUZZ_CHECK(at == std::int64_t(line.size()), "tokens end before the line does");
}

// The token of `tokens` that holds byte `pos`.
const Token *tokenAt(const std::vector<Token> &tokens, std::int64_t pos)
{
    auto it = std::upper_bound(tokens.begin(), tokens.end(), pos,
                               [](std::int64_t p, const Token &t) { return p < t.end; });
    return it == tokens.end() ? nullptr : &*it;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::size_t prefixLength = in.below(4);
    const std::size_t splitChoice = in.byte();
    const std::string line = in.bytes(1024);
    const std::int64_t n = std::int64_t(line.size());

    const std::vector<Token> full = tokenize(line, syn::ScanMode::BetweenTokens, 0);
    checkCover(line, full);

    // Starting inside a string: one string token up to and including the next quote.
    const std::vector<Token> quoted = tokenize(line, syn::ScanMode::InQuotedString, 0);
    if (n > 0) {
        const std::size_t quote = line.find('\'');
        FUZZ_CHECK(quoted[0].kind == TokenKind::String &&
                       quoted[0].end == (quote == std::string::npos ? n : std::int64_t(quote) + 1),
                   "string continued from before the text");
    }

    // The line behind a short previous line, the whole text split into two separately
    // allocated pieces, as the document's gap splits it.
    const std::string text = std::string(prefixLength, 'p') + (prefixLength ? "\n" : "") + line;
    const std::int64_t lineStart = std::int64_t(text.size()) - n;
    const std::size_t split = splitChoice * (text.size() + 1) / 256;
    const std::string firstPiece = text.substr(0, split);
    const std::string secondPiece = text.substr(split);
    const syn::SplitView view{firstPiece, secondPiece};

    const std::int64_t step = n <= 128 ? 1 : n / 64;
    for (std::int64_t pos = 0; pos <= n; pos += step) {
        std::int64_t quotes = 0;
        for (std::int64_t i = 0; i < pos; ++i)
            quotes += line[i] == '\'';
        FUZZ_CHECK(syn::countQuotes(view, lineStart, lineStart + pos) == quotes, "countQuotes");

        const syn::RestartPoint rp = syn::restartPoint(view, lineStart, lineStart + pos);
        const std::int64_t countFrom = pos / 2;
        const syn::RestartPoint again =
            syn::restartPoint(view, lineStart, lineStart + pos, lineStart + countFrom,
                              int(std::count(line.begin(), line.begin() + countFrom, '\'') % 2));
        FUZZ_CHECK(rp.pos == again.pos && rp.mode == again.mode, "restart with known parity");

        const std::int64_t r = rp.pos - lineStart;
        FUZZ_CHECK(r >= 0 && r <= pos, "restart point after the position");
        if (r == n)
            continue;
        const std::vector<Token> part =
            tokenize(std::string_view(line).substr(std::size_t(r)), rp.mode, r);
        const Token *holder = tokenAt(full, r);
        FUZZ_CHECK(holder != nullptr, "no token at the restart point");
        const Token &head = part.front();
        const bool sameFirst = head == *holder;
        const bool tailOfRun = head.end == holder->end && head.kind == holder->kind &&
                               (head.kind == TokenKind::Blank || head.kind == TokenKind::String);
        FUZZ_CHECK(sameFirst || tailOfRun, "first token after restart at " + std::to_string(r) +
                                               " for position " + std::to_string(pos));
        const auto rest = std::find(full.begin(), full.end(), *holder) + 1;
        FUZZ_CHECK(std::equal(part.begin() + 1, part.end(), rest, full.end()),
                   "tokens after restart at " + std::to_string(r));
    }

    // A text cut short keeps its tokens up to 4 bytes before the cut.
    for (std::int64_t cut = 0; cut <= n; cut += step) {
        const std::vector<Token> shortTokens = tokenize(
            std::string_view(line).substr(0, std::size_t(cut)), syn::ScanMode::BetweenTokens, 0);
        for (std::size_t i = 0; i < shortTokens.size() && shortTokens[i].end <= cut - 4; ++i)
            FUZZ_CHECK(shortTokens[i] == full[i],
                       "token " + std::to_string(i) + " with cut " + std::to_string(cut));
    }
    return 0;
}
