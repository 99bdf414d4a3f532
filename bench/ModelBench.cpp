// Text model benchmarks: opening a large text, a keystroke in its middle and its undo, a
// replace-all and its undo, each beside a flat baseline on the same bytes; and the searches on
// a crafted near-match, which a naive matcher takes quadratic time for.
#include "BenchFiles.h"
#include "Document.h"
#include "Editor.h"
#include "MatchCount.h"
#include "Search.h"
#include "SynEditMarkup.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

constexpr std::int64_t Mb = 1'000'000;
// Spare capacity the loader leaves behind the text; it becomes the gap, so the first edit
// does not copy the whole text.
constexpr std::size_t LoadRoom = 1 << 20;

std::int64_t countLines(std::string_view text)
{
    std::int64_t lines = 1;
    const char *p = text.data();
    const char *end = p + text.size();
    while (const void *hit = std::memchr(p, '\n', std::size_t(end - p))) {
        ++lines;
        p = static_cast<const char *>(hit) + 1;
    }
    return lines;
}

std::string readWithRoom(const std::string &path)
{
    const auto size = std::size_t(std::filesystem::file_size(path));
    std::string data;
    data.reserve(size + LoadRoom);
    data.resize(size);
    std::ifstream in(path, std::ios::binary);
    if (!in.read(data.data(), std::streamsize(size)))
        throw std::runtime_error("cannot read " + path);
    return data;
}

std::int64_t residentBytes()
{
    long pages = 0;
    long resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return std::int64_t(resident) * sysconf(_SC_PAGESIZE);
}

// Baseline of opening: the file read into a fresh buffer and its lines counted.
void BM_ReadAndCountLines(benchmark::State &state)
{
    const std::string path = bench::webSourceFile(state.range(0) * Mb);
    bench::readFile(path); // page cache warm, untimed
    for (auto _ : state) {
        const std::string text = readWithRoom(path);
        benchmark::DoNotOptimize(countLines(text));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * Mb);
}

// Opening: the same read handed to the document, which indexes its lines.
void BM_ReadAndSetText(benchmark::State &state)
{
    const std::string path = bench::webSourceFile(state.range(0) * Mb);
    bench::readFile(path);
    for (auto _ : state) {
        syn::Document doc;
        doc.setText(readWithRoom(path));
        benchmark::DoNotOptimize(doc.lineCount());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * Mb);
    const std::int64_t before = residentBytes();
    syn::Document doc;
    doc.setText(readWithRoom(path));
    state.counters["resident/file"] = double(residentBytes() - before) / double(doc.length());
}

// One typed character, or Enter, in the middle of the text and its undo.
void BM_KeystrokeInMiddleAndUndo(benchmark::State &state)
{
    const std::string path = bench::webSourceFile(state.range(0) * Mb);
    syn::Document doc;
    doc.setText(readWithRoom(path));
    const syn::Pos middle = doc.lineStart(doc.lineCount() / 2) + 3;
    const std::string key = state.range(1) ? "\n" : "x";
    doc.insert(middle, key); // brings the gap here once, untimed
    doc.undo();
    for (auto _ : state) {
        doc.beginUndoGroup({});
        doc.insert(middle, key);
        doc.endUndoGroup({});
        doc.undo();
    }
}

// The first keystroke after opening moves the gap from the end of the text to the middle.
void BM_FirstKeystrokeInMiddle(benchmark::State &state)
{
    const std::string path = bench::webSourceFile(state.range(0) * Mb);
    syn::Document doc;
    for (auto _ : state) {
        state.PauseTiming();
        doc.setText(readWithRoom(path));
        const syn::Pos middle = doc.lineStart(doc.lineCount() / 2);
        state.ResumeTiming();
        doc.insert(middle, "x");
    }
}

// Baseline of replace-all: one pass copying the text with "div" replaced by "span".
std::string replaceWord(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    std::size_t from = 0;
    for (std::size_t hit; (hit = text.find("div", from)) != std::string_view::npos; from = hit + 3)
        out.append(text.substr(from, hit - from)).append("span");
    out.append(text.substr(from));
    return out;
}

// The input of the replace-all rows: range(0) MB of web source, or with range(1) set that many
// MiB in one single line.
std::string replaceInput(const benchmark::State &state)
{
    return readWithRoom(state.range(1) ? bench::singleLineFile(state.range(0) << 20)
                                       : bench::webSourceFile(state.range(0) * Mb));
}

void BM_ReplaceAllCopy(benchmark::State &state)
{
    const std::string text = replaceInput(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(replaceWord(text).size());
}

// Replace-all as the editor does it (every match planned in one pass, then one replaceRanges
// step), and its undo; timed separately.
void BM_ReplaceAllInEditor(benchmark::State &state)
{
    const std::string text = replaceInput(state);
    syn::Editor editor;
    editor.setText(text);
    for (auto _ : state) {
        editor.setCaret({0, 0});
        benchmark::DoNotOptimize(editor.searchReplace("div", "span", syn::ssoReplaceAll));
        state.PauseTiming();
        editor.executeCommand(syn::Command::ecUndo);
        state.ResumeTiming();
    }
}

// The document's share of the editor's replace-all: the plan and the one replaceRanges step,
// without the editor's caret and column work.
void BM_ReplaceAllInDocument(benchmark::State &state)
{
    syn::Document doc;
    doc.setText(replaceInput(state));
    for (auto _ : state) {
        syn::LineMatcher matcher("div");
        const std::vector<syn::TextRange> matches = syn::planReplaceAll(doc, 0, matcher);
        doc.replaceRanges(matches, "span");
        state.PauseTiming();
        doc.undo();
        state.ResumeTiming();
    }
}

void BM_UndoReplaceAll(benchmark::State &state)
{
    const std::string text = replaceInput(state);
    syn::Editor editor;
    editor.setText(text);
    for (auto _ : state) {
        state.PauseTiming();
        editor.setCaret({0, 0});
        editor.searchReplace("div", "span", syn::ssoReplaceAll);
        state.ResumeTiming();
        editor.executeCommand(syn::Command::ecUndo);
    }
}

// A typed character (range(0) 0) or Enter (1) in the middle of a 50 MiB single line, as the
// editor does them, and their undo; range(1) says which of the two is timed.
void BM_EditInLongLine(benchmark::State &state)
{
    syn::Editor editor;
    editor.setText(readWithRoom(bench::singleLineFile(std::int64_t(50) << 20)));
    const std::int64_t middle = editor.byteToColumn(0, editor.document().length() / 2);
    const bool enter = state.range(0) != 0;
    const bool timeUndo = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.setCaret({0, middle});
        if (timeUndo) {
            enter ? editor.executeCommand(syn::Command::ecLineBreak) : editor.typeText("x");
            state.ResumeTiming();
            editor.executeCommand(syn::Command::ecUndo);
        } else {
            state.ResumeTiming();
            enter ? editor.executeCommand(syn::Command::ecLineBreak) : editor.typeText("x");
            state.PauseTiming();
            editor.executeCommand(syn::Command::ecUndo);
            state.ResumeTiming();
        }
    }
}

// Undo and redo of one replace-all, again and again: the steady cost of each.
void BM_UndoRedoReplaceAll(benchmark::State &state)
{
    const std::string text = replaceInput(state);
    syn::Editor editor;
    editor.setText(text);
    editor.setCaret({0, 0});
    editor.searchReplace("div", "span", syn::ssoReplaceAll);
    for (auto _ : state) {
        editor.executeCommand(syn::Command::ecUndo);
        editor.executeCommand(syn::Command::ecRedo);
    }
}

// The crafted near-match: 4,001 bytes that differ from a run of 'a' in their middle byte only,
// so that every position of the text begins a candidate.
const std::string &nearMatch()
{
    static const std::string pattern = std::string(2000, 'a') + "b" + std::string(2000, 'a');
    return pattern;
}

// The quick search's count of the near-match over 20 MB of 'a'.
void BM_CountNearMatch(benchmark::State &state)
{
    const std::string text(std::size_t(state.range(0) * Mb), 'a');
    const syn::SplitView view{text, {}};
    for (auto _ : state)
        benchmark::DoNotOptimize(search::countMatches(view, nearMatch()));
    state.SetBytesProcessed(state.iterations() * state.range(0) * Mb);
}

// The editor's search (a jump with Enter) for the near-match through one line of 20 MB of 'a'.
void BM_FindNearMatch(benchmark::State &state)
{
    syn::Editor editor;
    editor.setText(std::string(std::size_t(state.range(0) * Mb), 'a'));
    for (auto _ : state) {
        editor.setCaret({0, 0});
        benchmark::DoNotOptimize(editor.searchReplace(nearMatch(), "", 0));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * Mb);
}

// The highlight of the near-match on one screen: 40 lines of 64 KiB of 'a', each scanned whole.
void BM_HighlightNearMatch(benchmark::State &state)
{
    const std::string line(64 * 1024, 'a');
    SynByteRanges ranges;
    for (auto _ : state) {
        for (int y = 0; y < 40; ++y)
            TSynEditMarkupHighlightAll::findAll(line, nearMatch(), ranges);
        benchmark::DoNotOptimize(ranges.size());
    }
}

} // namespace

BENCHMARK(BM_ReadAndCountLines)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndSetText)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokeInMiddleAndUndo)->Args({100, 0})->Args({100, 1});
BENCHMARK(BM_FirstKeystrokeInMiddle)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllCopy)->Args({100, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllInEditor)
    ->Args({100, 0})
    ->Args({50, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllInDocument)
    ->Args({100, 0})
    ->Args({50, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoReplaceAll)
    ->Args({100, 0})
    ->Args({50, 1})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditInLongLine)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoReplaceAll)->Args({100, 0})->Args({50, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountNearMatch)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNearMatch)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlightNearMatch)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
