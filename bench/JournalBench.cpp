// The journal of unsaved edits: a keystroke, a replace-all over 10 MB and a paste of 100 MB with
// the journal off and on, in one run. With the journal on, the editor's thread only queues each
// edit; the writer's thread appends and syncs it.
#include "BenchFiles.h"
#include "DocumentJournal.h"
#include "Editor.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t Mb = 1'000'000;

// A private state folder for the benchmark's journals, gone at the end.
struct StateFolder
{
    StateFolder()
    {
        path = std::filesystem::temp_directory_path() / "lumevara-journal-bench";
        std::filesystem::create_directories(path);
        ::setenv("XDG_STATE_HOME", path.c_str(), 1);
    }
    ~StateFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

// An editor on 10 MB of web source, opened from its file and journaled. The runs with the
// journal off and on share it, so that they differ only in whether the document tells the
// journal its edits: the text's memory and the writer's thread are the same for both.
struct Session
{
    Session()
    {
        const std::string file = bench::webSourceFile(10 * Mb);
        editor.setText(bench::readFile(file));
        journaled = std::make_unique<DocumentJournal>(editor.document(), nullptr);
        journaled->opened(file, document::fileIdentity(file));
        editor.setCaret({editor.document().lineCount() / 2 - 1, 0});
    }
    void journal(bool on) { editor.document().setEditObserver(on ? journaled.get() : nullptr); }

    StateFolder folder;
    syn::Editor editor;
    std::unique_ptr<DocumentJournal> journaled;
};

Session &session()
{
    static Session shared;
    return shared;
}

// One typed character in the middle of the text; each range of 64 is undone as one step.
void BM_Keystroke(benchmark::State &state)
{
    Session &session = ::session();
    session.journal(state.range(0) != 0);
    int typed = 0;
    for (auto _ : state) {
        session.editor.typeText("x");
        if (++typed % 64 == 0) {
            state.PauseTiming();
            session.editor.executeCommand(syn::Command::ecUndo);
            state.ResumeTiming();
        }
    }
    if (typed % 64 != 0) // after the timed loop: the next run starts on the same text
        session.editor.executeCommand(syn::Command::ecUndo);
    state.SetLabel(state.range(0) ? "journal on" : "journal off");
}

// Replace-all of "div" by "span" through the editor's search, and its undo (untimed).
void BM_ReplaceAll(benchmark::State &state)
{
    Session &session = ::session();
    session.journal(state.range(0) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.editor.searchReplace("div", "span", syn::ssoReplaceAll));
        state.PauseTiming();
        session.editor.executeCommand(syn::Command::ecUndo);
        state.ResumeTiming();
    }
    state.SetLabel(state.range(0) ? "journal on" : "journal off");
}

// A paste of 100 MB of web source in the middle of the text, and its undo (untimed): with the
// journal off (0) and on (1), and on with the next change right after the paste (2), which then
// copies the pasted bytes itself unless the writer's thread has already (the worst case: a real
// key comes tens of milliseconds later).
void BM_Paste(benchmark::State &state)
{
    Session &session = ::session();
    session.journal(state.range(0) != 0);
    static const std::string pasted = bench::readFile(bench::webSourceFile(100 * Mb));
    for (auto _ : state) {
        session.editor.paste(pasted, false);
        if (state.range(0) == 2)
            session.journaled->beforeChange();
        state.PauseTiming();
        session.editor.executeCommand(syn::Command::ecUndo);
        state.ResumeTiming();
    }
    static const char *const labels[] = {"journal off", "journal on",
                                         "journal on, next change at once"};
    state.SetLabel(labels[state.range(0)]);
    state.SetBytesProcessed(std::int64_t(pasted.size()) * state.iterations());
}

} // namespace

BENCHMARK(BM_Keystroke)->Arg(0)->Arg(1);
BENCHMARK(BM_ReplaceAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paste)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Off and on take turns, twenty times each unless told otherwise, so that the machine's drift
// (a neighbour's load, where the text's memory lands) falls on both alike: compare the medians.
int main(int argc, char **argv)
{
    // The journal's timer needs an application; no event loop runs, as none runs while a key
    // is handled, so staged keys reach the writer every few hundred.
    QCoreApplication app(argc, argv);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char repetitions[] = "--benchmark_repetitions=20";
    std::vector<char *> args{argv[0], interleave, repetitions};
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
