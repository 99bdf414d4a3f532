// The journal of unsaved edits: a keystroke and a replace-all with the journal off and on, in
// one run. With the journal on, the editor's thread only queues each edit; the writer's thread
// appends and syncs it.
#include "BenchFiles.h"
#include "DocumentJournal.h"
#include "Editor.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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

// An editor on `bytes` of web source, opened from its file, journaled when `journal` is set.
struct Session
{
    Session(std::int64_t bytes, bool journal)
    {
        const std::string file = bench::webSourceFile(bytes);
        editor.setText(bench::readFile(file));
        if (journal) {
            journaled = std::make_unique<DocumentJournal>(editor.document(), nullptr);
            journaled->opened(file, document::fileIdentity(file));
        }
        editor.setCaret({editor.document().lineCount() / 2 - 1, 0});
    }
    syn::Editor editor;
    std::unique_ptr<DocumentJournal> journaled;
};

// One typed character in the middle of the text; each range of 64 is undone as one step.
void BM_Keystroke(benchmark::State &state)
{
    StateFolder folder;
    Session session(state.range(0) * Mb, state.range(1) != 0);
    int typed = 0;
    for (auto _ : state) {
        session.editor.typeText("x");
        if (++typed % 64 == 0) {
            state.PauseTiming();
            session.editor.executeCommand(syn::Command::ecUndo);
            state.ResumeTiming();
        }
    }
    state.SetLabel(state.range(1) ? "journal on" : "journal off");
}

// Replace-all of "div" by "span" through the editor's search, and its undo (untimed).
void BM_ReplaceAll(benchmark::State &state)
{
    StateFolder folder;
    Session session(state.range(0) * Mb, state.range(1) != 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(session.editor.searchReplace("div", "span", syn::ssoReplaceAll));
        state.PauseTiming();
        session.editor.executeCommand(syn::Command::ecUndo);
        state.ResumeTiming();
    }
    state.SetLabel(state.range(1) ? "journal on" : "journal off");
}

} // namespace

BENCHMARK(BM_Keystroke)->Args({10, 0})->Args({10, 1});
BENCHMARK(BM_ReplaceAll)->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
