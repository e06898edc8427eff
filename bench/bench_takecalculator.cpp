// Time per bin of the take model, beside the floor that its sqrt, pow and exp calls set.
#include "app/takecalculator.h"
#include "ratioreporter.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kBinSize = 1;
constexpr double kLoad = 20;
constexpr double kDistance = 140;
constexpr double kSpeed = 2.46;
constexpr double kIntercept = -15.7897;
constexpr double kSlope = 0.19488;

void BM_ComputeTake(benchmark::State &state)
{
    const std::vector<double> flux(state.range(0), 5.0);
    const int rows = static_cast<int>(state.range(1));
    const TakeCalculator calculator;
    for (auto _ : state) {
        double take = calculator.computeTake(flux, rows, kBinSize, kLoad, kDistance, kSpeed,
                                             kIntercept, kSlope);
        benchmark::DoNotOptimize(take);
    }
    state.counters["time_per_bin"] = benchmark::Counter(
        double(flux.size()) * rows,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The bare loop: the same sqrt, pow and exp calls on the same values, nothing else kept.
void BM_MathFloor(benchmark::State &state)
{
    const int columns = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const double kd = std::pow(kDistance, 2.05) * 305.20000000000005;
    const double kl = std::pow(kLoad / 3150.0000000000005, 1.8141592920353982);
    for (auto _ : state) {
        double acc = 0;
        for (int i = 0; i < rows; ++i) {
            const double y = i * kBinSize + 0.5 * kBinSize;
            for (int j = 0; j < columns; ++j) {
                const double x = j * kBinSize + 0.5 * kBinSize;
                const double r = std::sqrt(x * x + y * y);
                acc += std::exp((kd / std::pow(r, 1.05)) * kl * kSlope + kIntercept);
            }
        }
        benchmark::DoNotOptimize(acc);
    }
    state.counters["time_per_bin"] =
        benchmark::Counter(double(columns) * rows, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

BENCHMARK(BM_ComputeTake)->Args({100, 1})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathFloor)->Args({100, 1})->Args({1000, 1000})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return skrbench::runWithRatios(argc, argv,
                                   {{"BM_ComputeTake/100/1", "BM_MathFloor/100/1"},
                                    {"BM_ComputeTake/1000/1000", "BM_MathFloor/1000/1000"}});
}
