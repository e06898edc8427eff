// The season simulation (TakeCalculator::simulateSeason) of 10,000 draws over 1,000 stored
// results of 100 bins each (10 across, 10 down, two strata), on every core, against one exact
// pass of computeTake over the same results. The two are timed in interleaved pairs
// (interleave.h). Besides the ratio it prints the cost of one draw against one exact pass (the
// ratio over the number of draws) and the simulation's own median time (goal: at most 2 s on
// two cores).
//
//   bench_seasonsimulation [--pairs=N] [--min-sample-ms=M] [--draws=D] [--results=R]
#include "interleave.h"
#include "ledger/takecalculator.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

QVector<AnalysisInputs> results(int count)
{
    QVector<AnalysisInputs> blasts;
    blasts.reserve(count);
    for (int k = 0; k < count; ++k) {
        AnalysisInputs in;
        in.valid = true;
        in.binSize = 10;
        in.downriverBinsCount = 10;
        in.pressureDistance = 140;
        in.pressureLoad = 15 + (k % 20);
        in.fishSpeed = 2.46;
        in.mortalityIntercept = -15.7897;
        in.mortalitySlope = 0.19488;
        in.speciesProportion = 0.8;
        in.strata = {{1, 4, 0.5 + 0.01 * (k % 7)}, {5, 10, 1.5}};
        for (const AnalysisInputs::Stratum &s : in.strata)
            for (qint64 b = s.start; b <= s.end; ++b)
                in.binFlux.push_back(s.flux);
        blasts.push_back(in);
    }
    return blasts;
}

[[gnu::noinline]] double exactPass(const QVector<AnalysisInputs> &blasts)
{
    const TakeCalculator calculator;
    double total = 0;
    for (const AnalysisInputs &in : blasts)
        total = calculator.computeTake(in.binFlux, in.downriverBinsCount, in.binSize,
                                       in.pressureLoad, in.pressureDistance, in.fishSpeed,
                                       in.mortalityIntercept, in.mortalitySlope, in.siteConstants) *
                    in.speciesProportion +
                total;
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    int draws = 10000;
    int count = 1000;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--draws=", 8) == 0)
            draws = std::stoi(argv[i] + 8);
        else if (std::strncmp(argv[i], "--results=", 10) == 0)
            count = std::stoi(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    skrbench::Options options;
    options.pairs = 5;
    if (!skrbench::parseOptions(int(rest.size()), rest.data(), options))
        return 2;

    const QVector<AnalysisInputs> blasts = results(count);
    TakeUncertainty uncertainty;
    uncertainty.fluxCv = 0.05;
    uncertainty.pressureLoadCv = 0.1;
    uncertainty.interceptSe = 1.2;
    uncertainty.slopeSe = 0.015;
    uncertainty.interceptSlopeCorrelation = -0.9;
    const TakeCalculator calculator;
    const skrbench::Side simulate{
        "Simulate", [&] {
            skrbench::doNotOptimize(
                calculator.simulateSeason(blasts, uncertainty, 1e6, draws, 20261216).median);
        }};
    const skrbench::Side exact{"ExactPass", [&] { skrbench::doNotOptimize(exactPass(blasts)); }};
    const skrbench::PairStats stats = skrbench::timeInterleaved(simulate, exact, options);

    char name[96];
    std::snprintf(name, sizeof name, "season (%d draws x %d results x 100 bins)", draws, count);
    skrbench::printRatio(name, simulate.name, exact.name, stats);
    std::printf("  one draw / one exact pass = %.3f   simulation median %s (goal: at most 2 s)\n",
                stats.medianRatio / draws, skrbench::formatSeconds(stats.medianA).c_str());
    return 0;
}
