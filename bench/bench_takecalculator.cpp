// Time per bin of the take model, beside the floor that its sqrt, pow and exp calls set. The
// two are timed in interleaved pairs (interleave.h), so their ratio repeats from run to run.
//
//   bench_takecalculator [--pairs=N] [--min-sample-ms=M]
#include "interleave.h"
#include "ledger/takecalculator.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double kBinSize = 1;
constexpr double kLoad = 20;
constexpr double kDistance = 140;
constexpr double kSpeed = 2.46;
constexpr double kIntercept = -15.7897;
constexpr double kSlope = 0.19488;

// The bare loop: the same sqrt, pow and exp calls on the same values, nothing else kept.
// Not inlined, so that it is one opaque call like computeTake.
[[gnu::noinline]] double mathFloor(int columns, int rows)
{
    const double kd = std::pow(kDistance, 2.05) * 305.20000000000005;
    const double kl = std::pow(kLoad / 3150.0000000000005, 1.8141592920353982);
    double acc = 0;
    for (int i = 0; i < rows; ++i) {
        const double y = i * kBinSize + 0.5 * kBinSize;
        for (int j = 0; j < columns; ++j) {
            const double x = j * kBinSize + 0.5 * kBinSize;
            const double r = std::sqrt(x * x + y * y);
            acc += std::exp((kd / std::pow(r, 1.05)) * kl * kSlope + kIntercept);
        }
    }
    return acc;
}

// computeTake over columns x rows bins against the floor over the same bins.
void compare(const char *label, int columns, int rows, const skrbench::Options &options)
{
    const std::vector<double> flux(columns, 5.0);
    const TakeCalculator calculator;
    const skrbench::Side take{"ComputeTake", [&] {
                                  skrbench::doNotOptimize(
                                      calculator.computeTake(flux, rows, kBinSize, kLoad, kDistance,
                                                             kSpeed, kIntercept, kSlope));
                              }};
    const skrbench::Side floor{"MathFloor",
                               [&] { skrbench::doNotOptimize(mathFloor(columns, rows)); }};
    const skrbench::PairStats stats = skrbench::timeInterleaved(take, floor, options);

    char name[64];
    std::snprintf(name, sizeof name, "%s (%d x %d bins)", label, columns, rows);
    skrbench::printRatio(name, take.name, floor.name, stats);
    const double bins = double(columns) * rows;
    std::printf("  time per bin: %s  floor %s\n",
                skrbench::formatSeconds(stats.medianA / bins).c_str(),
                skrbench::formatSeconds(stats.medianB / bins).c_str());
}

} // namespace

int main(int argc, char **argv)
{
    skrbench::Options options;
    options.pairs = 21;
    if (!skrbench::parseOptions(argc, argv, options))
        return 2;
    compare("one row", 100, 1, options);
    compare("kernel", 1000, 1000, options);
    return 0;
}
