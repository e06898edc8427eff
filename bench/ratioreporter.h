#ifndef BENCH_RATIOREPORTER_H
#define BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace skrbench {

// A console reporter that also remembers each benchmark's time per iteration, so that
// the figures of one run can be printed as ratios against a baseline of the same run.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &reports) override
    {
        ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    // Prints "name / baseline = ratio" for each pair whose two benchmarks ran.
    void printRatios(const std::vector<std::pair<std::string, std::string>> &pairs) const
    {
        std::printf("\nRatios (time per iteration, same run):\n");
        for (const auto &[name, baseline] : pairs) {
            const auto a = times_.find(name);
            const auto b = times_.find(baseline);
            if (a == times_.end() || b == times_.end() || b->second <= 0)
                continue;
            std::printf("  %-50s / %-40s = %.3f\n", name.c_str(), baseline.c_str(),
                        a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

// Runs every registered benchmark, then prints the ratios of the given pairs.
inline int runWithRatios(int argc, char **argv,
                         const std::vector<std::pair<std::string, std::string>> &pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(pairs);
    benchmark::Shutdown();
    return 0;
}

} // namespace skrbench

#endif // BENCH_RATIOREPORTER_H
