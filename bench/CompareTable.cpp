// Prints the side-by-side runs as one table: per input and operation each engine's median time,
// Lumevara's ratio to each, the budget and whether it is met.
#include "CompareTable.h"

#include "CompareEngine.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace bench {
namespace {

// Collects the benchmark's runs and prints them as one table at the end. ReportRuns splits each
// run name into input, operation and engine, stores the time in the matching cell and logs a
// progress line to stderr. Finalize then walks inputs in order of first appearance and operations
// in enum order, and writes to stdout. It needs the rounds to be in by then, because it takes
// medians over them and one budget refers to another row. The strings here are the engine keys and
// must equal what kindName returns.
const std::vector<std::string> kColumns = {"lumevara", "limit", "qscintilla", "qscintilla-nomod",
                                           "qplaintextedit"};
// Headings pair with kColumns by index, so both lists must change together.
const std::vector<std::string> kHeads = {"Lumevara", "limit", "QScintilla", "QSci nomod", "QPlainText"};

// Sorts its own copy. An even count averages the two middle values: 3, 1, 2, 10 gives (2 + 3) / 2
// = 2.5. The list must not be empty, which callers check first.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string formatMs(double seconds)
{
    char text[32];
    const double ms = seconds * 1000;
    // Fewer decimals for larger values: 0.25 s prints as "250 ms", 0.0123 s as "12.30 ms" and
    // 0.00002 s as "0.0200 ms".
    if (ms >= 100)
        std::snprintf(text, sizeof text, "%.0f ms", ms);
    else if (ms >= 1)
        std::snprintf(text, sizeof text, "%.2f ms", ms);
    else
        std::snprintf(text, sizeof text, "%.4f ms", ms);
    return text;
}

std::string formatRatio(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, ratio >= 10 ? "%.0fx" : "%.2fx", ratio);
    return text;
}

std::string pad(const std::string &text, std::size_t width)
{
    // Count UTF-8 characters, not bytes, so that the columns line up.
    std::size_t shown = 0;
    for (unsigned char c : text)
        shown += (c & 0xC0) != 0x80;
    // Text that fills or exceeds the width still gets one blank, so neighbouring columns do not
    // run together.
    return text + std::string(shown < width ? width - shown : 1, ' ');
}

} // namespace

bool CompareTable::ReportContext(const Context &)
{
    // Progress goes to stderr, which leaves stdout to the table.
    std::cerr << "Running the side-by-side benchmarks; each line is one round.\n";
    // Returning false would make the library skip the benchmarks.
    return true;
}

void CompareTable::ReportRuns(const std::vector<Run> &runs)
{
    for (const Run &run : runs) {
        // Skips the library's own aggregates, such as its mean, which would otherwise count as
        // further rounds in the median.
        if (run.run_type != Run::RT_Iteration)
            continue;
        const std::string name = run.run_name.function_name;
        // The first and last slash delimit the parts: in "a/open/limit" they are at 1 and 6, so
        // the operation is the 4 characters from 2. A name with fewer than two slashes is skipped.
        const std::size_t a = name.find('/');
        const std::size_t b = name.rfind('/');
        if (a == std::string::npos || a == b)
            continue;
        const std::string input = name.substr(0, a);
        const std::string op = name.substr(a + 1, b - a - 1);
        const std::string engine = name.substr(b + 1);
        if (std::find(m_inputs.begin(), m_inputs.end(), input) == m_inputs.end())
            m_inputs.push_back(input);
        // Creates the cell if needed, even for a failed run, so that Finalize can tell "failed"
        // from an engine that was not run.
        Cell &cell = m_cells[input][op][engine];
        if (run.error_occurred) {
            // An error is kept only while no round has succeeded; rounds that did succeed still
            // count.
            if (cell.seconds.empty())
                cell.error = run.error_message;
            std::cerr << name << ": " << run.error_message << "\n";
            continue;
        }
        // The accumulated time covers the run's iterations together, hence the division.
        const double perIteration = run.real_accumulated_time / double(run.iterations);
        cell.seconds.push_back(perIteration);
        const auto peak = run.counters.find("peak_MiB");
        if (peak != run.counters.end()) {
            cell.peakMiB = peak->second.value;
            // at() throws if the counter is absent, so a benchmark that sets peak_MiB must set
            // file_MiB as well. Later rounds overwrite both values.
            cell.fileMiB = run.counters.at("file_MiB").value;
        }
        std::cerr << name << ": " << formatMs(perIteration);
        if (cell.peakMiB >= 0)
            std::cerr << ", peak " << cell.peakMiB << " MiB";
        const auto result = run.counters.find("result");
        if (result != run.counters.end())
            std::cerr << ", result " << std::int64_t(result->second.value);
        std::cerr << "\n";
    }
}

void CompareTable::Finalize()
{
    std::ostringstream out;
    out << pad("input", 15) << pad("operation", 14);
    for (const std::string &head : kHeads)
        out << pad(head, 12);
    out << pad("L/limit", 9) << pad("L/QSci", 9) << pad("L/QSnm", 9) << pad("L/QPTE", 9)
        << pad("budget", 22) << pad("met", 6) << "fastest\n";
    for (const std::string &input : m_inputs) {
        // Walks the enum by number, so Open has to stay first and Save last; an operation added
        // after Save would not be printed.
        for (int o = int(Op::Open); o <= int(Op::Save); ++o) {
            const std::string op = opName(Op(o));
            const auto row = m_cells[input].find(op);
            if (row == m_cells[input].end())
                continue;
            const bool memory = Op(o) == Op::PeakMemory;
            // value < 0: not measured
            std::map<std::string, double> value;
            out << pad(input, 15) << pad(op, 14);
            for (const std::string &engine : kColumns) {
                const auto it = row->second.find(engine);
                if (it == row->second.end()) {
                    out << pad("-", 12);
                    continue;
                }
                const Cell &cell = it->second;
                if (cell.seconds.empty()) {
                    out << pad("failed", 12);
                    continue;
                }
                // Holds MiB in the memory row and seconds elsewhere. Ratios divide values of the
                // same row, so the unit cancels out.
                value[engine] = memory ? cell.peakMiB : median(cell.seconds);
                char text[32];
                if (memory)
                    std::snprintf(text, sizeof text, "%.0f MiB", cell.peakMiB);
                out << pad(memory ? std::string(text) : formatMs(value[engine]), 12);
            }
            const bool haveL = value.count("lumevara");
            const double l = haveL ? value["lumevara"] : 0;
            // Same order as the ratio headings above. A ratio over 1 means Lumevara needs more: 3
            // ms against 2 ms prints "1.50x".
            for (const char *other : {"limit", "qscintilla", "qscintilla-nomod", "qplaintextedit"}) {
                if (haveL && value.count(other) && value[other] > 0)
                    out << pad(formatRatio(l / value[other]), 9);
                else
                    out << pad("-", 9);
            }
            std::string budget = "-";
            int met = -1; // -1: no budget or nothing to judge
            // Writes the budget text in any case, but judges it only when Lumevara and the base
            // were both measured. With factor 1.5 and a base of 10 ms, 14 ms passes because the
            // bound is 15 ms.
            const auto ratioBudget = [&](double factor, const std::string &base, double baseValue) {
                char text[48];
                std::snprintf(text, sizeof text, "<= %.1f x %s", factor, base.c_str());
                budget = text;
                if (haveL && baseValue > 0)
                    met = l <= factor * baseValue;
            };
            const auto limitOf = [&](const std::string &engine) {
                // -1 stands for a base that was not measured and leaves the verdict at "-".
                return value.count(engine) ? value[engine] : -1.0;
            };
            switch (Op(o)) {
            case Op::Open:
            case Op::Replace:
            case Op::Save:
                ratioBudget(1.5, "limit", limitOf("limit"));
                break;
            case Op::Count:
                ratioBudget(2, "limit", limitOf("limit"));
                break;
            case Op::PeakMemory: {
                const auto it = row->second.find("lumevara");
                // Memory is judged against the size of the input file, not against the limit
                // engine's peak.
                ratioBudget(1.5, "file size", it == row->second.end() ? -1.0 : it->second.fileMiB);
                break;
            }
            case Op::ReplaceUndo: {
                // The base is Lumevara's own replace time, which lies in another row, so it is
                // read from the cells and not from `value`. A replace of 200 ms allows 20 ms for
                // its undo.
                const auto replace = m_cells[input].find(opName(Op::Replace));
                double base = -1;
                if (replace != m_cells[input].end() && replace->second.count("lumevara") &&
                    !replace->second.at("lumevara").seconds.empty())
                    base = median(replace->second.at("lumevara").seconds);
                ratioBudget(0.1, "L replace", base);
                break;
            }
            case Op::Key:
            case Op::KeyUndo:
            case Op::Enter:
                budget = "< 0.1 ms";
                // Values are in seconds, so 0.0001 is the 0.1 ms of the text.
                met = haveL ? l < 0.0001 : -1;
                break;
            case Op::PaintTop:
            case Op::PaintMiddle:
            case Op::PaintEnd:
            case Op::KeyAtEnd:
            case Op::Blink:
                budget = "< 16 ms";
                met = haveL ? l < 0.016 : -1;
                break;
            case Op::Bracket:
                break;
            }
            out << pad(budget, 22) << pad(met < 0 ? "-" : met ? "yes" : "NO", 6);
            std::string fastest = "-";
            if (haveL) {
                bool beats = true;
                bool any = false;
                // The limit engine is left out, since it is a lower bound and not an editor.
                // Lumevara must be strictly below each measured editor, so a tie gives "NO"; in
                // the memory row this compares peaks.
                for (const char *other : {"qscintilla", "qscintilla-nomod", "qplaintextedit"})
                    if (value.count(other)) {
                        any = true;
                        beats = beats && l < value[other];
                    }
                fastest = any ? (beats ? "yes" : "NO") : "-";
            }
            out << fastest << "\n";
        }
    }
    std::cout << out.str() << std::flush;
}

} // namespace bench
