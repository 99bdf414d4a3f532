// Collects the side-by-side benchmark runs and prints them as one table with ratios and budgets.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class CompareTable : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context &context) override;
    void ReportRuns(const std::vector<Run> &runs) override;
    void Finalize() override;

private:
    struct Cell
    {
        std::vector<double> seconds; // per round: seconds per iteration
        double peakMiB = -1;
        double fileMiB = -1;
        std::string error;
    };
    // Input label -> operation -> engine -> measurements.
    std::map<std::string, std::map<std::string, std::map<std::string, Cell>>> m_cells;
    std::vector<std::string> m_inputs;
};

} // namespace bench
