#ifndef BENCH_INTERLEAVE_H
#define BENCH_INTERLEAVE_H

// Ratios of two timings that come out the same from one run to the next.
//
// The speed of the machine drifts while a benchmark runs (frequency scaling, other processes,
// heat). Timing every repetition of one side and then every repetition of the other puts that
// drift straight into their ratio. Here the two sides are sampled in pairs instead, one sample
// of each a moment apart, and the side that goes first alternates from pair to pair
// (A B, B A, A B, ...). Each pair gives one ratio; the median of those ratios is the figure
// reported, beside the median of each side and the spread of the per-pair ratios.
//
// Header only, no library needed (plain std::chrono::steady_clock).
//
// Timing two pieces of code
// -------------------------
//     #include "interleave.h"
//
//     int main(int argc, char **argv)
//     {
//         skrbench::Options options;            // 15 pairs, samples of at least 50 ms
//         if (!skrbench::parseOptions(argc, argv, options))
//             return 2;                          // --pairs=N (N >= 5), --min-sample-ms=M
//         skrbench::Side a{"ComputeTake", [&] { skrbench::doNotOptimize(work()); }};
//         skrbench::Side b{"MathFloor", [&] { skrbench::doNotOptimize(floor()); }};
//         const skrbench::PairStats stats = skrbench::timeInterleaved(a, b, options);
//         skrbench::printRatio("kernel", a.name, b.name, stats);
//     }
//
// Side::run is one call of the code under test. Before the pairs, each side is calibrated
// once: the number of calls per sample doubles until one sample lasts at least
// Options::minSampleSeconds. A sample is then that many calls timed together, and its figure
// is seconds per call. Side::reset, when given, runs after every sample and is not timed
// (for example to empty a table the sample filled). Options::warmupPairs pairs run first and
// are thrown away.
//
// Any other figure
// ----------------
// When a sample measures itself (a child process's wall time and peak memory, a timing that
// leaves out a reset step), use interleavePairs, which only does the ordering:
//
//     struct Figures { double seconds; double bytes; };
//     auto pairs = skrbench::interleavePairs<Figures>(options, sampleEmpty, sampleLarge);
//     // pairs[i].first from sampleEmpty, pairs[i].second from sampleLarge
//     std::vector<double> a, b;                  // pick one figure of each
//     ... a.push_back(p.second.seconds); b.push_back(p.first.seconds); ...
//     skrbench::PairStats seconds = skrbench::statsOf(a, b);
//
// statsOf(a, b) takes the two sides' figures in pair order and gives the per-pair ratios
// a[i] / b[i] and the medians. printRatio prints one PairStats as
//     kernel: ComputeTake / MathFloor = 1.012 (median of 15 pairs, 0.998 .. 1.031)
//       ComputeTake  median 24.3 ms   MathFloor  median 24.0 ms
// with the figures formatted as times; pass a FigureFormat to print another unit.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace skrbench {

struct Options
{
    // Pairs that count. Fewer than 5 is refused by parseOptions.
    int pairs = 15;
    // Pairs run before those that count and thrown away (caches, lazy loading, clock ramp).
    int warmupPairs = 1;
    // The shortest sample timeInterleaved calibrates for.
    double minSampleSeconds = 0.05;
};

// One side of a ratio for timeInterleaved.
struct Side
{
    std::string name;
    // One call of the code under test.
    std::function<void()> run;
    // Optional: after every sample, not timed.
    std::function<void()> reset = {};
};

// The figures of the pairs, in the order they ran, and their medians.
struct PairStats
{
    std::vector<double> a;
    std::vector<double> b;
    // a[i] / b[i]
    std::vector<double> ratios;
    double medianA = 0;
    double medianB = 0;
    double medianRatio = 0;
    double minRatio = 0;
    double maxRatio = 0;
};

// Keeps the compiler from dropping a computation whose result is otherwise unused.
template <typename T> inline void doNotOptimize(const T &value)
{
#if defined(__GNUC__)
    asm volatile("" : : "r,m"(value) : "memory");
#else
    static volatile const void *sink;
    sink = &value;
#endif
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline PairStats statsOf(std::vector<double> a, std::vector<double> b)
{
    PairStats stats;
    const std::size_t count = std::min(a.size(), b.size());
    a.resize(count);
    b.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        stats.ratios.push_back(b[i] != 0 ? a[i] / b[i] : 0);
    stats.medianA = median(a);
    stats.medianB = median(b);
    stats.medianRatio = median(stats.ratios);
    if (count) {
        const auto [low, high] = std::minmax_element(stats.ratios.begin(), stats.ratios.end());
        stats.minRatio = *low;
        stats.maxRatio = *high;
    }
    stats.a = std::move(a);
    stats.b = std::move(b);
    return stats;
}

// Runs options.warmupPairs + options.pairs pairs of one sampleA() and one sampleB(), the
// first of each pair alternating: A B, B A, A B, ... Returns the counted pairs as
// {figure of A, figure of B}.
template <typename Figure, typename SampleA, typename SampleB>
std::vector<std::pair<Figure, Figure>> interleavePairs(const Options &options, SampleA &&sampleA,
                                                       SampleB &&sampleB)
{
    std::vector<std::pair<Figure, Figure>> pairs;
    const int total = options.warmupPairs + options.pairs;
    for (int i = 0; i < total; ++i) {
        std::pair<Figure, Figure> pair;
        if (i % 2 == 0) {
            pair.first = sampleA();
            pair.second = sampleB();
        } else {
            pair.second = sampleB();
            pair.first = sampleA();
        }
        if (i >= options.warmupPairs)
            pairs.push_back(std::move(pair));
    }
    return pairs;
}

// Seconds that `calls` calls of the side take together.
inline double timeCalls(const Side &side, long calls)
{
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i)
        side.run();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

// The number of calls of the side that lasts at least minSeconds, doubling from one.
inline long callsPerSample(const Side &side, double minSeconds)
{
    long calls = 1;
    for (;;) {
        const double seconds = timeCalls(side, calls);
        if (side.reset)
            side.reset();
        if (seconds >= minSeconds || calls >= (1L << 40))
            return calls;
        // Jump close to the target when the first guess is far off, then double.
        const double scale = seconds > 0 ? minSeconds / seconds : 1024;
        calls = std::max(calls * 2, static_cast<long>(calls * std::min(scale * 1.2, 1024.0)));
    }
}

// Times the two sides in interleaved pairs; the figures are seconds per call of Side::run.
inline PairStats timeInterleaved(const Side &a, const Side &b, const Options &options)
{
    const long callsA = callsPerSample(a, options.minSampleSeconds);
    const long callsB = callsPerSample(b, options.minSampleSeconds);
    const auto sample = [](const Side &side, long calls) {
        const double seconds = timeCalls(side, calls);
        if (side.reset)
            side.reset();
        return seconds / calls;
    };
    const auto pairs = interleavePairs<double>(
        options, [&] { return sample(a, callsA); }, [&] { return sample(b, callsB); });
    std::vector<double> figuresA, figuresB;
    for (const auto &pair : pairs) {
        figuresA.push_back(pair.first);
        figuresB.push_back(pair.second);
    }
    return statsOf(std::move(figuresA), std::move(figuresB));
}

// How printRatio shows the two sides' medians.
using FigureFormat = std::function<std::string(double)>;

// "24.3 ms", "812 ns": seconds in the unit that keeps three digits before the point or fewer.
inline std::string formatSeconds(double seconds)
{
    const char *unit = "s";
    double value = seconds;
    if (seconds < 1e-6) {
        unit = "ns";
        value = seconds * 1e9;
    } else if (seconds < 1e-3) {
        unit = "us";
        value = seconds * 1e6;
    } else if (seconds < 1) {
        unit = "ms";
        value = seconds * 1e3;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4g %s", value, unit);
    return text;
}

// "8.1 MiB": bytes in binary units.
inline std::string formatBytes(double bytes)
{
    const char *units[] = {"B", "KiB", "MiB", "GiB"};
    int unit = 0;
    while (bytes >= 1024 && unit < 3) {
        bytes /= 1024;
        ++unit;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.4g %s", bytes, units[unit]);
    return text;
}

inline void printRatio(const std::string &label, const std::string &nameA, const std::string &nameB,
                       const PairStats &stats, const FigureFormat &format = formatSeconds)
{
    std::printf("%s: %s / %s = %.3f (median of %zu pairs, %.3f .. %.3f)\n", label.c_str(),
                nameA.c_str(), nameB.c_str(), stats.medianRatio, stats.ratios.size(),
                stats.minRatio, stats.maxRatio);
    std::printf("  %s  median %s   %s  median %s\n", nameA.c_str(), format(stats.medianA).c_str(),
                nameB.c_str(), format(stats.medianB).c_str());
    std::fflush(stdout);
}

// Reads --pairs=N and --min-sample-ms=M into the options; prints the usage and returns false
// for anything else or for fewer than 5 pairs.
inline bool parseOptions(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (std::strncmp(arg, "--pairs=", 8) == 0) {
            options.pairs = std::atoi(arg + 8);
        } else if (std::strncmp(arg, "--min-sample-ms=", 16) == 0) {
            options.minSampleSeconds = std::atof(arg + 16) / 1000.0;
        } else {
            std::fprintf(stderr, "usage: %s [--pairs=N] [--min-sample-ms=M]\n", argv[0]);
            return false;
        }
    }
    if (options.pairs < 5) {
        std::fprintf(stderr, "%s: at least 5 pairs are needed for a median\n", argv[0]);
        return false;
    }
    return true;
}

} // namespace skrbench

#endif // BENCH_INTERLEAVE_H
