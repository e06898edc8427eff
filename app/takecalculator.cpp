#include "takecalculator.h"

#include <cmath>
#include <cstddef>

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

} // namespace

double TakeCalculator::computeTake(const std::vector<double> &binFlux, int downriverBinsCount,
                                   double binSize, double pressureLoad, double pressureDistance,
                                   double fishSpeed, double mortalityIntercept,
                                   double mortalitySlope) const
{
    const double a = binSize;
    const std::size_t crossRiverCount = binFlux.size();

    // The same in every row.
    const double kd = std::pow(pressureDistance, kDistanceExponent) * kDistanceCoefficient;
    const double kl = std::pow(pressureLoad / kLoadDivisor, kLoadExponent);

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
