// A paste of 100 MB from another program into the editor widget, as Ctrl+V and the context
// menu do it: from the clipboard into the document, one undo step. The owner offers the text
// either as UTF-8 bytes ("text/plain;charset=utf-8", as most programs do) or only as text
// (UTF-16 inside Qt).
//
// Besides the time, each row reports the peak resident memory the paste added, as a multiple of
// the pasted size (peak_x), measured by resetting the kernel's high-water mark before each paste.
// The clipboard's own copy is held here before the paste starts (with a real second program it
// lives there, and Qt's transfer adds one copy of the bytes, which this row does not see).
#include "BenchFiles.h"
#include "TSynEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr std::int64_t Mb = 1'000'000;

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
std::int64_t statusBytes(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

// Resets the high-water mark of resident memory to what is resident now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_PasteFromAnotherProgram(benchmark::State &state)
{
    const bool utf8Bytes = state.range(1) != 0;
    const std::string text = bench::readFile(bench::webSourceFile(state.range(0) * Mb));
    auto *data = new QMimeData;
    if (utf8Bytes)
        data->setData("text/plain;charset=utf-8", QByteArray::fromStdString(text));
    else
        data->setText(QString::fromStdString(text));
    QGuiApplication::clipboard()->setMimeData(data);

    TSynEdit ed;
    ed.resize(1015, 630);
    ed.show();
    double worstPeak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ed.setLines({QStringLiteral("<html>"), QStringLiteral("</html>")});
        ed.setCaretXY({1, 2});
        const std::int64_t before = statusBytes("VmRSS");
        resetPeak();
        state.ResumeTiming();
        ed.pasteFromClipboard();
        state.PauseTiming();
        const double peak = double(statusBytes("VmHWM") - before) / double(text.size());
        worstPeak = std::max(worstPeak, peak);
        if (ed.editor().document().length() < std::int64_t(text.size()))
            state.SkipWithError("the paste did not arrive");
        state.ResumeTiming();
    }
    state.counters["peak_x"] = worstPeak;
    state.SetBytesProcessed(std::int64_t(text.size()) * state.iterations());
}

} // namespace

BENCHMARK(BM_PasteFromAnotherProgram)
    ->ArgNames({"MB", "utf8bytes"})
    ->Args({100, 1})
    ->Args({100, 0})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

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
