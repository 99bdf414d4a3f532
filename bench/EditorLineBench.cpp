// Editor operations in the middle of a very long line and of a large text, each beside the same
// operation on a short line of a small text: caret right, caret left, one typed character, and
// one typed character with its undo.
#include "BenchFiles.h"
#include "Editor.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t Mb = 1'000'000;

enum Text
{
    ShortLine,    // a line in the middle of a 20 KB web source
    SingleLine50, // the middle of a 50 MB single line
    WebSource100, // a line in the middle of a 100 MB web source
};

struct Loaded
{
    syn::Editor editor;
    syn::Point middle;
};

// Each text is opened once per run; the caret goes to its middle before each benchmark.
Loaded &open(int text)
{
    static std::map<int, std::unique_ptr<Loaded>> cache;
    auto &slot = cache[text];
    if (!slot) {
        slot = std::make_unique<Loaded>();
        syn::Editor &editor = slot->editor;
        if (text == SingleLine50) {
            std::string bytes = bench::readFile(bench::singleLineFile(50 * Mb));
            const auto half = std::int64_t(bytes.size() / 2);
            editor.setText(std::move(bytes));
            slot->middle = {0, editor.byteToColumn(0, half)};
        } else {
            const std::int64_t size = text == ShortLine ? 20'000 : 100 * Mb;
            editor.setText(bench::readFile(bench::webSourceFile(size)));
            const syn::Line y = editor.document().lineCount() / 2;
            // A line long enough to move 16 columns within it, and short enough that 16 typed
            // characters do not make it the longest line (whose shrinking costs a rescan).
            syn::Line line = y;
            while (editor.document().lineLength(line) < 40 ||
                   editor.document().lineLength(line) > 60)
                ++line;
            slot->middle = {line, 19};
        }
        // Untimed: the longest line is measured once and the gap moves to the middle.
        benchmark::DoNotOptimize(editor.maxColumn());
        editor.setCaret(slot->middle);
        editor.typeText("x");
        editor.executeCommand(syn::Command::ecUndo);
    }
    slot->editor.setCaret(slot->middle);
    return *slot;
}

// Moves the caret by `command`, back to the middle every 16 moves (to stay inside the line).
void caretMoves(benchmark::State &state, syn::Command command)
{
    Loaded &text = open(int(state.range(0)));
    int moves = 0;
    for (auto _ : state) {
        text.editor.executeCommand(command);
        if (++moves == 16) {
            text.editor.setCaret(text.middle);
            moves = 0;
        }
    }
    benchmark::DoNotOptimize(text.editor.caret().column);
}

void BM_CaretRight(benchmark::State &state)
{
    caretMoves(state, syn::Command::ecRight);
}

void BM_CaretLeft(benchmark::State &state)
{
    caretMoves(state, syn::Command::ecLeft);
}

// One typed character; every 16 characters the run is undone (one undo step).
void BM_TypeChar(benchmark::State &state)
{
    Loaded &text = open(int(state.range(0)));
    int typed = 0;
    for (auto _ : state) {
        text.editor.typeText("x");
        if (++typed == 16) {
            text.editor.executeCommand(syn::Command::ecUndo);
            typed = 0;
        }
    }
    if (typed > 0)
        text.editor.executeCommand(syn::Command::ecUndo);
}

void BM_TypeCharAndUndo(benchmark::State &state)
{
    Loaded &text = open(int(state.range(0)));
    for (auto _ : state) {
        text.editor.typeText("x");
        text.editor.executeCommand(syn::Command::ecUndo);
    }
}

// A line break in the middle of the line and its undo: the line splits in two and joins again.
void BM_EnterAndUndo(benchmark::State &state)
{
    Loaded &text = open(int(state.range(0)));
    for (auto _ : state) {
        text.editor.executeCommand(syn::Command::ecLineBreak);
        text.editor.executeCommand(syn::Command::ecUndo);
    }
}

void texts(benchmark::internal::Benchmark *b)
{
    b->ArgName("text")->Arg(ShortLine)->Arg(SingleLine50)->Arg(WebSource100);
    b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_CaretRight)->Apply(texts);
BENCHMARK(BM_CaretLeft)->Apply(texts);
BENCHMARK(BM_TypeChar)->Apply(texts);
BENCHMARK(BM_TypeCharAndUndo)->Apply(texts);
BENCHMARK(BM_EnterAndUndo)->Apply(texts);

} // namespace

BENCHMARK_MAIN();
