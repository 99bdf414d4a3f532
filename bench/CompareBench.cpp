// Lumevara side by side with QScintilla, QPlainTextEdit and the machine's limits, on the same
// generated files in one run; prints one table of times, ratios and budgets.
#include "BenchFiles.h"
#include "CompareEngine.h"
#include "CompareTable.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;

constexpr std::int64_t kMiB = std::int64_t(1) << 20;
// A round slower than this is not repeated, so the big inputs finish in reasonable time.
constexpr double kSlowSeconds = 60;

const std::string kCountNeedle = "div";
const std::string kReplaceFrom = "text";
const std::string kReplaceTo = "inhalt";

struct Input
{
    std::string label;
    std::int64_t bytes = 0;
    bool singleLine = false;
    int rounds = 3;
    // A smaller input measured earlier in the run, and how much bigger this one is: an engine
    // whose time there, scaled up, exceeds kSlowSeconds is not run here.
    std::string probe;
    double scale = 1;
    // A line no byte class breaks: measured for the screen at its end only. A sparse file of
    // NUL bytes: measured on opening alone.
    enum Fill
    {
        Web,
        Nul,
        Cjk,
        SparseNul
    } fill = Web;
    std::string path() const
    {
        if (fill == SparseNul)
            return sparseNulFile(bytes);
        if (fill != Web)
            return fill == Nul ? nulLineFile(bytes) : cjkLineFile(bytes);
        return singleLine ? singleLineFile(bytes) : webSourceFile(bytes);
    }
};

// The engines holding the current input's document, kept between the operations on it.
struct Live
{
    std::string input;
    std::map<Kind, std::unique_ptr<Engine>> engines;
    std::map<std::pair<Kind, Op>, int> paintSteps;
    std::set<Kind> replaced;
};
Live g_live;
std::set<std::string> g_slow;
// Seconds of the slowest round so far, by input/op/engine.
std::map<std::string, double> g_seconds;

double seconds(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Reads the input once, so it comes from the page cache when measured.
void warmFile(const std::string &path)
{
    readFresh(path);
}

void switchInput(const Input &input)
{
    if (g_live.input == input.label)
        return;
    g_live = Live();
    g_live.input = input.label;
}

Engine &live(Kind kind, const Input &input)
{
    switchInput(input);
    auto &slot = g_live.engines[kind];
    if (!slot) {
        const std::string path = input.path();
        warmFile(path);
        slot = makeEngine(kind);
        slot->open(path);
    }
    QApplication::processEvents();
    return *slot;
}

std::string slowKey(const Input &input, Op op, Kind kind)
{
    return input.label + "/" + opName(op) + "/" + kindName(kind);
}

// Skips the benchmark when the same work on the probe input, scaled up, took too long.
bool skipSlow(benchmark::State &state, const Input &input, Op op, Kind kind)
{
    std::string why;
    if (g_slow.count(slowKey(input, op, kind)))
        why = "not repeated: an earlier round took, or was estimated to take, over a minute";
    if (!input.probe.empty()) {
        Input probe;
        probe.label = input.probe;
        const auto it = g_seconds.find(slowKey(probe, op, kind));
        // A replace-all over a single line grows faster than the line in the peers
        // (QPlainTextEdit's ran for over ten minutes on the 50 MB line, against 1.2 s at 1 MB).
        const bool peer = kind != Kind::Lumevara && kind != Kind::Limit;
        const bool squared =
            peer && input.singleLine && (op == Op::Replace || op == Op::ReplaceUndo);
        const double growth = squared ? input.scale * input.scale : input.scale;
        const double estimate = it == g_seconds.end() ? 0 : it->second * growth;
        if (it != g_seconds.end() && estimate > kSlowSeconds)
            why = "estimated " + std::to_string(int(estimate)) + " s from " + input.probe;
        else if (peer && g_slow.count(slowKey(probe, op, kind)))
            why = "estimated over a minute from " + input.probe;
    }
    if (why.empty())
        return false;
    // A skipped run counts as slow, so that the next bigger input skips it too.
    g_slow.insert(slowKey(input, op, kind));
    state.SkipWithError(why.c_str());
    for (auto _ : state) {
    }
    return true;
}

void noteSeconds(const Input &input, Op op, Kind kind, double total)
{
    double &slowest = g_seconds[slowKey(input, op, kind)];
    slowest = std::max(slowest, total);
    if (total > kSlowSeconds)
        g_slow.insert(slowKey(input, op, kind));
}

void runOpen(benchmark::State &state, Kind kind, const Input &input)
{
    if (skipSlow(state, input, Op::Open, kind))
        return;
    switchInput(input);
    double total = 0;
    for (auto _ : state) {
        g_live.engines.erase(kind);
        const std::string path = input.path();
        warmFile(path);
        auto engine = makeEngine(kind);
        const double took = seconds([&] { engine->open(path); });
        state.SetIterationTime(took);
        total += took;
        g_live.engines[kind] = std::move(engine);
    }
    noteSeconds(input, Op::Open, kind, total);
}

// Opens the file in a fresh child process and reads its peak resident memory.
void runPeakMemory(benchmark::State &state, Kind kind, const Input &input)
{
    const std::string path = input.path();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    for (auto _ : state) {
        warmFile(path);
        double baseKib = 0;
        double peakKib = 0;
        const double took = seconds([&] {
            const std::string command =
                "'" + self + "' --peak-child " + kindName(kind) + " '" + path + "'";
            FILE *child = ::popen(command.c_str(), "r");
            if (!child || std::fscanf(child, "%lf %lf", &baseKib, &peakKib) != 2)
                state.SkipWithError("the child process reported nothing");
            if (child)
                ::pclose(child);
        });
        state.SetIterationTime(took);
        state.counters["peak_MiB"] = (peakKib - baseKib) / 1024;
        state.counters["file_MiB"] = double(input.bytes) / double(kMiB);
    }
}

// The moment a user rests between moving the caret and typing: each editor does its idle work.
void restAfterCaretMove()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void runOp(benchmark::State &state, Op op, Kind kind, const Input &input)
{
    if (skipSlow(state, input, op, kind))
        return;
    Engine &engine = live(kind, input);
    std::int64_t result = 0;
    double total = 0;
    if (op == Op::Key || op == Op::KeyUndo || op == Op::Enter) {
        engine.moveToMiddle();
        restAfterCaretMove();
    }
    if (op == Op::KeyAtEnd || op == Op::Blink)
        engine.moveToEnd();
    if (op == Op::Count || op == Op::Replace || op == Op::Save || op == Op::Bracket)
        engine.touch();
    if (op == Op::Save)
        engine.prepareSave();
    for (auto _ : state) {
        double took = 0;
        switch (op) {
        case Op::Count:
            took = seconds([&] { result = engine.count(kCountNeedle); });
            break;
        case Op::Bracket:
            engine.prepareBracket();
            took = seconds([&] { result = engine.matchBracket(); });
            engine.undo();
            break;
        case Op::PaintTop:
        case Op::PaintMiddle:
        case Op::PaintEnd: {
            QImage image(kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
            const double fraction = op == Op::PaintTop ? 0 : op == Op::PaintMiddle ? 0.5 : 1;
            const int step = g_live.paintSteps[{kind, op}]++;
            took = seconds([&] { engine.paint(fraction, step, image); });
            break;
        }
        case Op::KeyAtEnd: {
            QImage image(kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
            took = seconds([&] { engine.typeKeyAndPaint(image); });
            engine.undo();
            break;
        }
        case Op::Blink: {
            QImage image(kScreenWidth, kScreenHeight, QImage::Format_ARGB32_Premultiplied);
            took = seconds([&] { engine.blink(image); });
            break;
        }
        case Op::Key: {
            took = seconds([&] { engine.typeKey(); });
            engine.undo();
            break;
        }
        case Op::KeyUndo:
            engine.typeKey();
            took = seconds([&] { engine.undo(); });
            break;
        case Op::Enter:
            took = seconds([&] { engine.typeEnter(); });
            engine.undo();
            break;
        case Op::Replace:
            if (g_live.replaced.count(kind))
                engine.undo();
            took = seconds([&] { result = engine.replaceAll(kReplaceFrom, kReplaceTo); });
            g_live.replaced.insert(kind);
            break;
        case Op::ReplaceUndo:
            if (!g_live.replaced.count(kind))
                engine.replaceAll(kReplaceFrom, kReplaceTo);
            took = seconds([&] { engine.undo(); });
            g_live.replaced.erase(kind);
            break;
        case Op::Save: {
            const std::string target = std::filesystem::path(input.path()).parent_path() /
                                       ("saved-" + std::string(kindName(kind)) + ".txt");
            took = seconds([&] { engine.save(target); });
            std::filesystem::remove(target);
            break;
        }
        case Op::Open:
        case Op::PeakMemory:
            break;
        }
        state.SetIterationTime(took);
        total += took;
        QApplication::processEvents();
    }
    if (op == Op::Count || op == Op::Replace || op == Op::Bracket)
        state.counters["result"] = double(result);
    noteSeconds(input, op, kind, total);
}

int iterationsFor(Op op, const Input &input)
{
    switch (op) {
    case Op::PaintTop:
    case Op::PaintMiddle:
    case Op::PaintEnd:
        return input.singleLine ? 3 : 5;
    case Op::KeyAtEnd:
        return 3;
    case Op::Blink:
        return 10;
    case Op::Key:
    case Op::KeyUndo:
    case Op::Enter:
        return input.singleLine ? 1 : 50;
    default:
        return 1;
    }
}

bool envSet(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value && std::string(value) != "0";
}

std::vector<Input> inputs()
{
    if (envSet("LUMEVARA_BENCH_SMALL"))
        return {{"1MB", kMiB, false, 2, "", 1}, {"1MB-one-line", kMiB, true, 1, "", 1}};
    // The 1 MB inputs go first: they are the probes that keep hopeless runs off the big ones.
    std::vector<Input> list = {{"1MB", kMiB, false, 1, "", 1},
                               {"10MB", 10 * kMiB, false, 3, "1MB", 10},
                               {"100MB", 100 * kMiB, false, 2, "10MB", 10},
                               {"1MB-one-line", kMiB, true, 1, "", 1},
                               {"50MB-one-line", 50 * kMiB, true, 1, "1MB-one-line", 50}};
    // Lines no byte class breaks, the screen at their end (Lumevara only).
    list.push_back({"20MB-NUL-line", 20 * kMiB, true, 2, "", 1, Input::Nul});
    list.push_back({"200MB-NUL-line", 200 * kMiB, true, 1, "20MB-NUL-line", 10, Input::Nul});
    list.push_back({"60MB-CJK-line", 60 * kMiB, true, 2, "", 1, Input::Cjk});
    if (envSet("LUMEVARA_BENCH_HUGE")) {
        list.push_back({"1GB", 1024 * kMiB, false, 1, "100MB", 10});
        list.push_back({"2GB-NUL", 2048 * kMiB, true, 1, "", 1, Input::SparseNul});
    }
    return list;
}

void registerAll()
{
    const std::vector<Kind> kinds = {Kind::Limit, Kind::Lumevara, Kind::Scintilla,
                                     Kind::ScintillaQuiet, Kind::PlainText};
    std::map<Kind, std::unique_ptr<Engine>> probes;
    for (Kind kind : kinds)
        probes[kind] = makeEngine(kind);
    for (const Input &input : inputs()) {
        for (int o = int(Op::Open); o <= int(Op::Save); ++o) {
            const Op op = Op(o);
            const int rounds = op == Op::PeakMemory ? 1 : input.rounds;
            // The other engines take minutes on one line of gigabytes, and the other operations
            // belong to the rows of long lines.
            if (input.fill == Input::SparseNul && op != Op::Open && op != Op::PeakMemory)
                continue;
            for (int round = 0; round < rounds; ++round) {
                for (Kind kind : kinds) {
                    if (!probes[kind]->supports(op) ||
                        (input.fill == Input::SparseNul && kind != Kind::Lumevara &&
                         kind != Kind::Limit))
                        continue;
                    const bool endOnly = op == Op::Open || op == Op::PaintEnd ||
                                         op == Op::KeyAtEnd || op == Op::Blink;
                    if ((input.fill == Input::Nul || input.fill == Input::Cjk) &&
                        (kind != Kind::Lumevara || !endOnly))
                        continue;
                    if (input.fill == Input::Web && (op == Op::KeyAtEnd || op == Op::Blink))
                        continue;
                    const std::string name = input.label + "/" + opName(op) + "/" + kindName(kind);
                    benchmark::internal::Benchmark *b = nullptr;
                    if (op == Op::Open)
                        b = benchmark::RegisterBenchmark(name.c_str(), runOpen, kind, input);
                    else if (op == Op::PeakMemory)
                        b = benchmark::RegisterBenchmark(name.c_str(), runPeakMemory, kind, input);
                    else
                        b = benchmark::RegisterBenchmark(name.c_str(), runOp, op, kind, input);
                    b->UseManualTime()
                        ->Iterations(iterationsFor(op, input))
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
}

// Child process for the peak memory: prints the peak before and after opening, in KiB.
int peakChild(int argc, char **argv, const std::string &kindText, const std::string &path)
{
    QApplication app(argc, argv);
    const std::int64_t base = peakRssKib();
    for (Kind kind :
         {Kind::Limit, Kind::Lumevara, Kind::Scintilla, Kind::ScintillaQuiet, Kind::PlainText}) {
        if (kindText != kindName(kind))
            continue;
        auto engine = makeEngine(kind);
        engine->open(path);
        QApplication::processEvents();
        std::printf("%lld %lld\n", static_cast<long long>(base),
                    static_cast<long long>(peakRssKib()));
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::string(argv[1]) == "--make-files") {
        // Makes the inputs up front, so that no measured run waits for a file to be written.
        for (const Input &input : inputs())
            std::printf("%s\n", input.path().c_str());
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--peak-child") {
        int childArgc = 1;
        return peakChild(childArgc, argv, argv[2], argv[3]);
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    CompareTable table;
    benchmark::RunSpecifiedBenchmarks(&table);
    // The engines hold widgets: they must go before the application object.
    g_live = Live();
    benchmark::Shutdown();
    return 0;
}
