#ifndef DEFAULTINPUTS_H
#define DEFAULTINPUTS_H

#include "ledger/analysisinputs.h"

// The inputs a new ledger's form hands out (one stratum of flux 5 fish/(ft*s) over every
// cross-river bin, blast 1 of 1 May 2009), for tests and benchmarks that need a valid run
// without a form. The grid's size may be changed; everything else is the form's default.
inline AnalysisInputs defaultInputs(int crossRiverBins = 100, int downriverBins = 1)
{
    AnalysisInputs in;
    in.valid = true;
    in.binFlux.assign(std::size_t(crossRiverBins), 5.0);
    in.blastDate = QDate(2009, 5, 1);
    in.blastNumber = 1;
    in.downriverBinsCount = downriverBins;
    in.binSize = 1;
    in.pressureLoad = 20;
    in.pressureDistance = 140;
    in.fishSpeed = 2.46;
    in.mortalityIntercept = -15.7897;
    in.mortalitySlope = 0.19488;
    in.speciesProportion = 0.005;
    return in;
}

#endif // DEFAULTINPUTS_H
