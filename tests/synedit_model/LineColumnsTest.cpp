// The column engine against a plain walk from each line's start: conversions, widths and the
// tokenizer's modes at checkpoints, for long lines of every kind and across edits, undo and redo.
#include "LineColumns.h"
#include "Editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using syn::Document;
using syn::Line;
using syn::LineColumns;
using syn::TokenKind;

constexpr std::int64_t Step = 16; // small, so that short test lines have many checkpoints

std::vector<TokenKind> kindsOf(std::string_view line, syn::ScanMode mode)
{
    std::vector<TokenKind> kinds;
    syn::Tokenizer tokens(line, mode);
    while (const auto t = tokens.next())
        kinds.insert(kinds.end(), std::size_t(t->end - t->start), t->kind);
    return kinds;
}

// Every byte and column of every line, asked of the engine and walked from the line's start;
// and the tokens from every checkpoint the engine gives, against those of the whole line.
void expectAgreement(const Document &doc, const LineColumns &columns, const std::string &trace)
{
    for (Line y = 0; y < doc.lineCount(); ++y) {
        const std::string line = doc.lineText(y);
        SCOPED_TRACE(trace + " line " + std::to_string(y));
        ASSERT_EQ(columns.width(y), syn::lineWidth(line));
        const auto size = std::int64_t(line.size());
        for (std::int64_t b = 0; b <= size + 2; ++b)
            ASSERT_EQ(columns.columnOf(y, b), syn::byteToColumn(line, b)) << "byte " << b;
        const std::vector<TokenKind> whole = kindsOf(line, syn::ScanMode::BetweenTokens);
        for (std::int64_t c = 0; c <= columns.width(y) + 2; ++c) {
            const syn::ColumnHit expected = syn::hitColumn(line, c);
            const syn::ColumnHit hit = columns.hit(y, c);
            ASSERT_EQ(hit.byte, expected.byte) << "column " << c;
            ASSERT_EQ(hit.column, expected.column) << "column " << c;
            ASSERT_EQ(hit.cells, expected.cells) << "column " << c;
            const syn::LineCheckpoint cp = columns.checkpointAtColumn(y, c);
            ASSERT_LE(cp.column, std::max<std::int64_t>(c, 0));
            ASSERT_EQ(cp.column, syn::byteToColumn(line, cp.byte));
            const auto from = kindsOf(std::string_view(line).substr(std::size_t(cp.byte)), cp.mode);
            ASSERT_TRUE(std::equal(from.begin(), from.end(), whole.begin() + cp.byte))
                << "tokens from byte " << cp.byte;
        }
    }
    ASSERT_TRUE(columns.check()) << trace;
}

std::string repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(LineColumns, LongLinesOfEveryKindAgreeWithAWalkFromTheirStart)
{
    const std::string cases[] = {
        repeat("ab\tc", 20),                        // tabs
        repeat("\xE4\xB8\xAD", 40),                 // CJK without spaces
        repeat(std::string(1, '\0'), 100) + "x'y'", // NUL bytes
        repeat("\xE4\xB8\xFF\xC0\xAF", 15),         // invalid UTF-8
        repeat("identifier", 12) + " 12.5",         // one token over many steps
        repeat("0x1e.5", 10) + "..1",               // numbers and their dots
        repeat("'it''s' \xC3\xA4\t#13$ff ", 8),     // quotes, strings, hashes
        repeat("a\xF0\x9F\x98\x80 ", 20),           // wide characters beyond U+FFFF
    };
    for (const std::string &line : cases) {
        Document doc;
        doc.setText("short\n" + line + "\n" + line + line);
        const LineColumns columns(doc, 0, Step);
        expectAgreement(doc, columns, "");
    }
}

// Random edits, each followed by questions that build checkpoints, so that the next edit finds
// them and has to move them; undo and redo bring back texts whose checkpoints moved twice.
TEST(LineColumns, CheckpointsMovedByEditsAgreeWithAWalkFromTheStart)
{
    const std::string alphabet[] = {
        "a",        "b",    "1",    ".", "'", " ", "\t", std::string(1, '\0'), "\xE4\xB8\xAD",
        "\xC3\xA4", "\xFF", "\x80", "#", "$", "x", "\n"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        Document doc;
        std::string text;
        for (int i = 0; i < 300; ++i)
            text += alphabet[rng() % (std::size(alphabet) - 1)]; // one long line
        doc.setText(text);
        const LineColumns columns(doc, 0, Step);
        for (int step = 0; step < 60; ++step) {
            const std::string trace =
                "seed " + std::to_string(seed) + " step " + std::to_string(step);
            const syn::Pos pos = syn::Pos(rng() % std::uint32_t(doc.length() + 1));
            switch (rng() % 5) {
            case 0:
            case 1: {
                std::string piece;
                for (int n = int(rng() % 4) + 1; n > 0; --n)
                    piece += alphabet[rng() % std::size(alphabet)];
                doc.insert(pos, piece);
                break;
            }
            case 2:
                doc.erase(pos, syn::Pos(rng() % 6));
                break;
            case 3:
                doc.undo();
                break;
            case 4:
                doc.redo();
                break;
            }
            // Build checkpoints along some lines, as paints and caret moves would.
            for (Line y = 0; y < doc.lineCount(); ++y)
                if (rng() % 2)
                    columns.checkpointAtColumn(y, std::int64_t(rng() % 400));
            ASSERT_TRUE(columns.check()) << trace;
            if (step % 10 == 9)
                expectAgreement(doc, columns, trace);
        }
    }
}

// Questions in the order carets ask them (one step right or left, back and forth, jumps, past
// the end) with edits of the same line in between, which move every place after them: each
// answer equals the plain walk, whatever the engine remembered from the question before.
TEST(LineColumns, QuestionsInAnyOrderAcrossEditsAgreeWithAWalk)
{
    const std::string lines[] = {
        "plain ascii words",
        "a\tb\t\tc\td",
        "\xC3\xA4\xE4\xB8\xAD x \xF0\x9F\x98\x80y\xFF\x80z",
        std::string(40, '\0') + "'q'",
        repeat("ab\tc\xE4\xB8\xAD'", 30), // crosses several checkpoints
        repeat("x", 200),
    };
    const std::string pieces[] = {"\t", "\xE4\xB8\xAD", "a", std::string(1, '\0'), "\xC3"};
    for (const std::string &line : lines) {
        std::mt19937 rng(7);
        Document doc;
        doc.setText("top\n" + line + "\nend");
        const LineColumns columns(doc, 0, Step);
        std::int64_t at = 0;
        for (int question = 0; question < 600; ++question) {
            const std::string text = doc.lineText(1);
            const auto size = std::int64_t(text.size());
            SCOPED_TRACE("line " + line.substr(0, 12) + " question " + std::to_string(question));
            if (question % 50 == 49) {
                // An edit before or after the last place asked; the line stays line 1.
                const std::int64_t where = std::int64_t(rng() % std::uint32_t(size + 1));
                if (rng() % 2 || size == 0)
                    doc.insert(doc.lineStart(1) + where, pieces[rng() % std::size(pieces)]);
                else
                    doc.erase(doc.lineStart(1) + std::min(where, size - 1), 1);
                continue;
            }
            const std::int64_t width = syn::lineWidth(text);
            switch (rng() % 4) {
            case 0:
                at += 1;
                break;
            case 1:
                at -= 1;
                break;
            case 2:
                at += std::int64_t(rng() % 9) - 4;
                break;
            default:
                at = std::int64_t(rng() % std::uint32_t(width + size + 4)) - 1;
                break;
            }
            at = std::clamp<std::int64_t>(at, 0, std::max(width, size) + 3);
            if (rng() % 2) {
                ASSERT_EQ(columns.columnOf(1, at), syn::byteToColumn(text, at)) << "byte " << at;
            } else {
                const syn::ColumnHit expected = syn::hitColumn(text, at);
                const syn::ColumnHit hit = columns.hit(1, at);
                ASSERT_EQ(hit.byte, expected.byte) << "column " << at;
                ASSERT_EQ(hit.column, expected.column) << "column " << at;
                ASSERT_EQ(hit.cells, expected.cells) << "column " << at;
            }
        }
        ASSERT_TRUE(columns.check());
    }
}

// The editor asks the same engine as the view: its conversions equal the plain walk.
TEST(LineColumns, EditorConversionsAreTheEngines)
{
    syn::Editor editor;
    const std::string line = repeat("x\t\xE4\xB8\xAD'", 3000);
    editor.setText(line);
    for (std::int64_t b = 0; b < std::int64_t(line.size()); b += 997) {
        const std::int64_t column = syn::byteToColumn(line, b);
        EXPECT_EQ(editor.byteToColumn(0, b), column);
        EXPECT_EQ(editor.columns().columnOf(0, b), column);
    }
    EXPECT_EQ(editor.maxColumn(), syn::lineWidth(line));
}

} // namespace
