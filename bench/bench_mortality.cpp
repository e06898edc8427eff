// What the user waits for after a keystroke in the mortality window: the whole redraw for the
// new inputs (marked distances, the curve, the quadrant map of expected deaths, painted into
// an image), on a grid of 1000 x 1000 bins, against one take computation of the same grid.
// The answer for a take budget is not part of it: it follows when the typing stops.
//
//   bench_mortality [--pairs=N] [--min-sample-ms=M]
#include "app/mortalitywidget.h"
#include "defaultinputs.h"
#include "interleave.h"
#include "ledger/takecalculator.h"

#include <QApplication>
#include <QPixmap>

#include <cstdlib>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    skrbench::Options options;
    options.pairs = 7;
    options.minSampleSeconds = 0.2;
    if (!skrbench::parseOptions(argc, argv, options))
        return 2;
    QApplication app(argc, argv);

    // The form's inputs on a 1000 x 1000 grid.
    AnalysisInputs inputs = defaultInputs(1000, 1000);

    MortalityWidget widget;
    widget.resize(900, 500);
    const TakeCalculator calculator;
    // Each keystroke changes an input: alternate two loads so nothing can be reused.
    bool odd = false;
    skrbench::Side redraw{"Redraw", [&] {
                              odd = !odd;
                              inputs.pressureLoad = odd ? 20.5 : 20;
                              widget.setInputs(inputs);
                              skrbench::doNotOptimize(widget.grab().cacheKey());
                          }};
    skrbench::Side take{"ComputeTake", [&] {
                            skrbench::doNotOptimize(calculator.computeTake(
                                inputs.binFlux, inputs.downriverBinsCount, inputs.binSize,
                                inputs.pressureLoad, inputs.pressureDistance, inputs.fishSpeed,
                                inputs.mortalityIntercept, inputs.mortalitySlope));
                        }};
    const skrbench::PairStats stats = skrbench::timeInterleaved(redraw, take, options);
    skrbench::printRatio("mortality window, 1000 x 1000 bins", redraw.name, take.name, stats);
    return 0;
}
