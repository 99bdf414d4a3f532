// Editor widget benchmarks: one screen painted at the top, middle and end of a large web source
// and of one very long line, beside a screen of short lines; the bracket search next to a
// bracket without a partner, beside a flat pass over the bytes it may read.
#include "BenchFiles.h"
#include "BracketMatch.h"
#include "LineSlicer.h"
#include "TSynEdit.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

namespace {

constexpr std::int64_t Mb = 1'000'000;
enum Where : int
{
    Top,
    Middle,
    End
};

// Mean milliseconds per paint of the short-line screen, measured first in the same run.
double g_shortPaintMs = 0;

// One shown editor per input file, loaded once (loading is the model benchmark's business).
TSynEdit &editorFor(const std::string &path)
{
    static std::map<std::string, std::unique_ptr<TSynEdit>> editors;
    auto &slot = editors[path];
    if (!slot) {
        slot = std::make_unique<TSynEdit>();
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPointSize(11);
        slot->setFont(font);
        slot->resize(1015, 630);
        slot->show();
        slot->setText(bench::readFile(path));
    }
    return *slot;
}

void scrollTo(TSynEdit &ed, Where where)
{
    syn::Editor &editor = ed.editor();
    const syn::Line lines = editor.document().lineCount();
    if (lines > 1) {
        editor.setLeftChar(0);
        editor.setTopLine(where == Top ? 0 : where == Middle ? lines / 2 - 1 : lines - 1);
        return;
    }
    const std::int64_t width = editor.columns().width(0);
    editor.setTopLine(0);
    editor.setLeftChar(where == Top ? 0 : where == Middle ? width / 2 - 1 : width - 101);
}

// Paints the viewport into an image; returns mean milliseconds per paint.
double paintLoop(benchmark::State &state, TSynEdit &ed)
{
    QImage image(ed.viewport()->size(), QImage::Format_RGB32);
    ed.viewport()->render(&image); // first paint untimed: checkpoints, caches
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ed.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Baseline: a screen of short lines (a small web source).
void BM_PaintShortLines(benchmark::State &state)
{
    TSynEdit &ed = editorFor(bench::webSourceFile(1 * Mb));
    scrollTo(ed, Top);
    g_shortPaintMs = paintLoop(state, ed);
}

void reportPaint(benchmark::State &state, double ms)
{
    state.counters["ms/paint"] = ms;
    if (g_shortPaintMs > 0)
        state.counters["x_short"] = ms / g_shortPaintMs;
}

// Args: size in MB, then Top, Middle or End.
void BM_PaintWebSource(benchmark::State &state)
{
    TSynEdit &ed = editorFor(bench::webSourceFile(state.range(0) * Mb));
    scrollTo(ed, Where(state.range(1)));
    reportPaint(state, paintLoop(state, ed));
}

// The screen shows the one line in its first row; the rest is empty. Arg: Top, Middle or End.
void BM_PaintSingleLine50MB(benchmark::State &state)
{
    TSynEdit &ed = editorFor(bench::singleLineFile(50 * Mb));
    scrollTo(ed, Where(state.range(0)));
    reportPaint(state, paintLoop(state, ed));
}

// The first screen at a place of the long line that no paint has visited: the column engine
// builds its checkpoints up to there (once per line).
void BM_FirstSliceSingleLine50MB(benchmark::State &state)
{
    TSynEdit &ed = editorFor(bench::singleLineFile(50 * Mb));
    syn::Document &doc = ed.editor().document();
    std::vector<synview::Unit> units;
    std::int64_t column = 0;
    column = state.range(0) == Top ? 0 : ed.editor().columns().width(0) - 100;
    for (auto _ : state) {
        const syn::LineColumns columns(doc, 0);
        synview::LineSlicer slicer(columns);
        slicer.slice(0, column, 120, units);
        benchmark::DoNotOptimize(units.data());
    }
}

// Text of 100 MB whose first line starts with two unmatched brackets: the caret between them
// makes the highlight search from both, each until its budget is spent.
syn::Document &bracketDocument()
{
    static std::unique_ptr<syn::Document> doc;
    if (!doc) {
        doc = std::make_unique<syn::Document>();
        std::string text = "((";
        text += bench::readFile(bench::webSourceFile(100 * Mb));
        text += "))";
        doc->setText(std::move(text));
    }
    return *doc;
}

// Baseline: one flat pass over as many bytes as one search may read.
void BM_FlatPassOverBudget(benchmark::State &state)
{
    const syn::SplitView view = bracketDocument().view();
    const std::string_view bytes =
        view.first.size() >= std::size_t(syn::BracketSearchBudget) ? view.first : view.second;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            std::count(bytes.begin(), bytes.begin() + syn::BracketSearchBudget, '('));
}

// Arg 0: caret at the top between "((" (forward searches); 1: at the end between "))"
// (backward searches).
void BM_BracketSearchNoPartner(benchmark::State &state)
{
    const syn::Document &doc = bracketDocument();
    const syn::Line line = state.range(0) == 0 ? 0 : doc.lineCount() - 1;
    const std::int64_t byte = state.range(0) == 0 ? 1 : doc.lineLength(line) - 1;
    for (auto _ : state) {
        const auto pair = syn::bracketHighlight(doc, line, byte);
        if (pair)
            state.SkipWithError("a partner was found");
        benchmark::DoNotOptimize(pair);
    }
}

// The whole step in the widget: the caret moves between the two unmatched brackets at the top of
// the 100 MB text and back, and the screen is painted (bracket search included).
void BM_CaretMoveAndPaintBesideUnmatchedBrackets(benchmark::State &state)
{
    static std::unique_ptr<TSynEdit> ed;
    if (!ed) {
        ed = std::make_unique<TSynEdit>();
        ed->resize(1015, 630);
        ed->show();
        std::string text = "((";
        text += bench::readFile(bench::webSourceFile(100 * Mb));
        ed->setText(std::move(text));
    }
    QImage image(ed->viewport()->size(), QImage::Format_RGB32);
    std::int64_t column = 2;
    for (auto _ : state) {
        column = column == 2 ? 3 : 2;
        ed->setCaretXY({column, 1});
        ed->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

BENCHMARK(BM_PaintShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintWebSource)
    ->ArgsProduct({{100, 1000}, {Top, Middle, End}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintSingleLine50MB)->Arg(Top)->Arg(Middle)->Arg(End)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSliceSingleLine50MB)->Arg(Top)->Arg(End)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPassOverBudget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BracketSearchNoPartner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaretMoveAndPaintBesideUnmatchedBrackets)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
