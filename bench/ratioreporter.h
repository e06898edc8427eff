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
        // With repetitions, the median of the repetitions stands for the benchmark.
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    medians_[name] = run.GetAdjustedRealTime();
            } else if (!medians_.count(name)) {
                times_[name] = run.GetAdjustedRealTime();
            }
        }
    }

    // Prints "name / baseline = ratio" for each pair whose two benchmarks ran.
    void printRatios(const std::vector<std::pair<std::string, std::string>> &pairs) const
    {
        std::printf("\nRatios (time per iteration, same run):\n");
        for (const auto &[name, baseline] : pairs) {
            const double a = timeOf(name);
            const double b = timeOf(baseline);
            if (a <= 0 || b <= 0)
                continue;
            std::printf("  %-45s / %-45s = %.3f\n", name.c_str(), baseline.c_str(), a / b);
        }
    }

private:
    double timeOf(const std::string &name) const
    {
        const auto median = medians_.find(name);
        if (median != medians_.end())
            return median->second;
        const auto single = times_.find(name);
        return single != times_.end() ? single->second : 0.0;
    }

    std::map<std::string, double> times_;
    std::map<std::string, double> medians_;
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
