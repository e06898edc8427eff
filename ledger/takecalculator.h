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

    // The distance from the blast site (ft) at which the probability of mortality falls to
    // `probability`, by the model's own exposure law (same constants and pow calls as
    // computeTake). NaN where no such distance exists: a probability outside (0, 1), a slope
    // of 0, no exposure at all (a load or distance of 0), or a probability the curve never
    // reaches at any distance.
    static double mortalityDistance(double pressureLoad, double pressureDistance,
                                    double mortalityIntercept, double mortalitySlope,
                                    double probability);

    // The probability of mortality at a distance r (ft) from the blast site, exactly as
    // computeTake evaluates it for a bin whose centre lies there.
    static double mortalityProbability(double pressureLoad, double pressureDistance,
                                       double mortalityIntercept, double mortalitySlope, double r);

    // The terms that computeTake sums for one quadrant, row by row down the river and bin by
    // bin across it (index i * binFlux.size() + j): the probability of mortality of the bin
    // times its fish density, P * (F / S), in fish per square foot. A bin's expected deaths
    // are its term times binSize squared; the terms summed in this order, times binSize
    // squared, times 4, give computeTake's result to the last bit.
    std::vector<double> binTerms(const std::vector<double> &binFlux, int downriverBinsCount,
                                 double binSize, double pressureLoad, double pressureDistance,
                                 double fishSpeed, double mortalityIntercept,
                                 double mortalitySlope) const;

    // The largest pressure load from 0 to 1000 psi whose take (computeTake times the species
    // proportion, as a run computes it) does not exceed takeBudget, found by bisection to a
    // relative precision of 1e-12. NaN when even 0 psi exceeds the budget (or the take is
    // not a number); 1000 when 1000 psi stays within it.
    double maxPressureLoad(const std::vector<double> &binFlux, int downriverBinsCount,
                           double binSize, double pressureDistance, double fishSpeed,
                           double mortalityIntercept, double mortalitySlope,
                           double speciesProportion, double takeBudget) const;

    // The range of pressure loads that maxPressureLoad searches, in psi.
    static constexpr double maxSearchedLoad = 1000.0;
};

#endif // TAKECALCULATOR_H
