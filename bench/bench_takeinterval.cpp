// The delta-method interval of one take (TakeCalculator::takeInterval: the take and its
// gradient in one pass) against one take (computeTake) on the same 1000 x 1000 bins, timed
// in interleaved pairs (interleave.h). Target: at most 3 times one take.
//
//   bench_takeinterval [--pairs=N] [--min-sample-ms=M]
#include "interleave.h"
#include "ledger/takecalculator.h"

#include <cstdio>

int main(int argc, char **argv)
{
    skrbench::Options options;
    options.pairs = 21;
    if (!skrbench::parseOptions(argc, argv, options))
        return 2;

    // The form's default blast on 1000 x 1000 bins of 1 ft, in ten strata of 100 bins.
    AnalysisInputs inputs;
    inputs.valid = true;
    for (int k = 0; k < 10; ++k) {
        const double flux = 1.0 + 0.5 * k;
        inputs.strata.push_back({100 * k + 1, 100 * k + 100, flux});
        inputs.binFlux.insert(inputs.binFlux.end(), 100, flux);
    }
    inputs.downriverBinsCount = 1000;
    inputs.binSize = 1;
    inputs.pressureLoad = 20;
    inputs.pressureDistance = 140;
    inputs.fishSpeed = 2.46;
    inputs.mortalityIntercept = -15.7897;
    inputs.mortalitySlope = 0.19488;
    inputs.speciesProportion = 0.005;

    TakeUncertainty uncertainty;
    uncertainty.fluxCv = 0.05;
    uncertainty.pressureLoadCv = 0.1;
    uncertainty.interceptSe = 1.2;
    uncertainty.slopeSe = 0.015;
    uncertainty.interceptSlopeCorrelation = -0.9;

    const TakeCalculator calculator;
    const skrbench::Side interval{
        "TakeInterval",
        [&] { skrbench::doNotOptimize(calculator.takeInterval(inputs, uncertainty).sd); }};
    const skrbench::Side take{"ComputeTake", [&] {
                                  skrbench::doNotOptimize(calculator.computeTake(
                                      inputs.binFlux, inputs.downriverBinsCount, inputs.binSize,
                                      inputs.pressureLoad, inputs.pressureDistance,
                                      inputs.fishSpeed, inputs.mortalityIntercept,
                                      inputs.mortalitySlope, inputs.siteConstants));
                              }};
    const skrbench::PairStats stats = skrbench::timeInterleaved(interval, take, options);
    skrbench::printRatio("interval (1000 x 1000 bins)", interval.name, take.name, stats);
    return 0;
}
