#ifndef TAKECALCULATOR_H
#define TAKECALCULATOR_H

#include <vector>

// The take model: the expected number of fish killed by one blast in the four quadrants
// around the blast site. A pure function of its arguments; the order of the floating-point
// operations is fixed so that the result is the same to the last bit on every run.
class TakeCalculator
{
public:
    // binFlux: fish/(ft*s) of each cross-river bin, Bin 1 (next to the blast site) first.
    // downriverBinsCount: rows of bins down the river. binSize: bin edge in ft.
    // pressureLoad (psi) applies at pressureDistance (ft). fishSpeed in ft/s.
    // mortalityIntercept and mortalitySlope: the logistic probability-of-mortality curve.
    double computeTake(const std::vector<double> &binFlux, int downriverBinsCount, double binSize,
                       double pressureLoad, double pressureDistance, double fishSpeed,
                       double mortalityIntercept, double mortalitySlope) const;
};

#endif // TAKECALCULATOR_H
