#include "ledger/takecalculator.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace {

// Constants of the exposure model. Two of them are deliberately not the doubles nearest
// their short decimal forms; all are written with 17 significant digits so that each reads
// back as exactly the double the model has always used.
constexpr double kDistanceExponent = 2.05;
constexpr double kDistanceCoefficient = 305.20000000000005; // one ulp above 305.2
constexpr double kLoadDivisor = 3150.0000000000005;         // one ulp above 3150
constexpr double kLoadExponent = 1.8141592920353982;        // 2.05 / 1.13
constexpr double kRangeExponent = 1.05;
constexpr double kCentreOffset = 0.5;
constexpr double kQuadrants = 4.0;

double distanceTerm(double pressureDistance)
{
    return std::pow(pressureDistance, kDistanceExponent) * kDistanceCoefficient;
}

double loadTerm(double pressureLoad)
{
    return std::pow(pressureLoad / kLoadDivisor, kLoadExponent);
}

// The logistic curve of computeTake, with its rule for an overflowing exp.
double logistic(double z)
{
    const double v = std::exp(z);
    return (v == HUGE_VAL) ? 1.0 : v / (v + 1.0);
}

} // namespace

double TakeCalculator::computeTake(const std::vector<double> &binFlux, int downriverBinsCount,
                                   double binSize, double pressureLoad, double pressureDistance,
                                   double fishSpeed, double mortalityIntercept,
                                   double mortalitySlope) const
{
    const double a = binSize;
    const std::size_t crossRiverCount = binFlux.size();

    // The same in every row.
    const double kd = distanceTerm(pressureDistance);
    const double kl = loadTerm(pressureLoad);

    // Per cross-river bin values that do not change from row to row. Each is computed by
    // exactly the operations the row loop would use, so the bits are unchanged.
    std::vector<double> xSquared(crossRiverCount);
    std::vector<double> density(crossRiverCount);
    for (std::size_t j = 0; j < crossRiverCount; ++j) {
        const double x = static_cast<double>(j) * a + kCentreOffset * a;
        xSquared[j] = x * x;
        density[j] = binFlux[j] / fishSpeed;
    }

    // Rows down the river outside, bins across the river inside: the summation order is
    // part of the result.
    double sum = 0.0;
    for (int i = 0; i < downriverBinsCount; ++i) {
        const double y = static_cast<double>(i) * a + kCentreOffset * a;
        const double y2 = y * y;
        for (std::size_t j = 0; j < crossRiverCount; ++j) {
            const double r = std::sqrt(xSquared[j] + y2);
            const double exposure = (kd / std::pow(r, kRangeExponent)) * kl;
            const double z = exposure * mortalitySlope + mortalityIntercept;
            const double v = std::exp(z);
            // exp overflowing to infinity means certain death, not inf/inf.
            const double p = (v == HUGE_VAL) ? 1.0 : v / (v + 1.0);
            sum = sum + p * density[j];
        }
    }
    return (sum * (a * a)) * kQuadrants;
}

double TakeCalculator::mortalityDistance(double pressureLoad, double pressureDistance,
                                         double mortalityIntercept, double mortalitySlope,
                                         double probability)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!(probability > 0.0 && probability < 1.0) || mortalitySlope == 0.0)
        return nan;
    // exposure(r) = (kd / r^1.05) * kl falls from infinity next to the blast site to 0 far
    // away, so each exposure above 0 is met at exactly one distance.
    const double kd = distanceTerm(pressureDistance);
    const double kl = loadTerm(pressureLoad);
    const double z = std::log(probability / (1.0 - probability));
    const double exposure = (z - mortalityIntercept) / mortalitySlope;
    if (!(exposure > 0.0) || !std::isfinite(exposure) || !(kd * kl > 0.0) ||
        !std::isfinite(kd * kl))
        return nan;
    return std::pow((kd / exposure) * kl, 1.0 / kRangeExponent);
}

double TakeCalculator::mortalityProbability(double pressureLoad, double pressureDistance,
                                            double mortalityIntercept, double mortalitySlope,
                                            double r)
{
    const double exposure =
        (distanceTerm(pressureDistance) / std::pow(r, kRangeExponent)) * loadTerm(pressureLoad);
    return logistic(exposure * mortalitySlope + mortalityIntercept);
}

std::vector<double> TakeCalculator::binTerms(const std::vector<double> &binFlux,
                                             int downriverBinsCount, double binSize,
                                             double pressureLoad, double pressureDistance,
                                             double fishSpeed, double mortalityIntercept,
                                             double mortalitySlope) const
{
    // The operations of computeTake's loops, one term per bin instead of their sum.
    const double a = binSize;
    const std::size_t crossRiverCount = binFlux.size();
    const std::size_t rows = downriverBinsCount > 0 ? std::size_t(downriverBinsCount) : 0;
    const double kd = distanceTerm(pressureDistance);
    const double kl = loadTerm(pressureLoad);
    std::vector<double> terms;
    terms.reserve(rows * crossRiverCount);
    for (std::size_t i = 0; i < rows; ++i) {
        const double y = static_cast<double>(i) * a + kCentreOffset * a;
        const double y2 = y * y;
        for (std::size_t j = 0; j < crossRiverCount; ++j) {
            const double x = static_cast<double>(j) * a + kCentreOffset * a;
            const double r = std::sqrt(x * x + y2);
            const double exposure = (kd / std::pow(r, kRangeExponent)) * kl;
            const double p = logistic(exposure * mortalitySlope + mortalityIntercept);
            terms.push_back(p * (binFlux[j] / fishSpeed));
        }
    }
    return terms;
}

double TakeCalculator::maxPressureLoad(const std::vector<double> &binFlux, int downriverBinsCount,
                                       double binSize, double pressureDistance, double fishSpeed,
                                       double mortalityIntercept, double mortalitySlope,
                                       double speciesProportion, double takeBudget) const
{
    const auto withinBudget = [&](double load) {
        const double take =
            computeTake(binFlux, downriverBinsCount, binSize, load, pressureDistance, fishSpeed,
                        mortalityIntercept, mortalitySlope) *
            speciesProportion;
        return take <= takeBudget; // false for NaN
    };
    if (!withinBudget(0.0))
        return std::numeric_limits<double>::quiet_NaN();
    if (withinBudget(maxSearchedLoad))
        return maxSearchedLoad;
    // low stays within the budget and high exceeds it; the take need not grow with the load
    // everywhere (a negative slope), but the answer is always a load within the budget with
    // one just above it that is not.
    double low = 0.0;
    double high = maxSearchedLoad;
    for (int step = 0; step < 200 && high - low > 1e-12 * high; ++step) {
        const double middle = low + (high - low) / 2.0;
        if (middle <= low || middle >= high)
            break;
        if (withinBudget(middle))
            low = middle;
        else
            high = middle;
    }
    return low;
}
