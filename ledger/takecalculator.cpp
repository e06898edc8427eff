#include "ledger/takecalculator.h"

#include "ledger/seasonsimulation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace {

constexpr double kCentreOffset = 0.5;
constexpr double kQuadrants = 4.0;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The exposure law written in the load and distance it is given:
//     E(r) = K_E * W^(1/3) * (W^(1/3) / r)^a_E,  W^(1/3) = PD * (PL / K_P)^(1 / a_P)
//          = (PD^(1 + a_E) * K_E) / r^a_E * (PL / K_P)^((1 + a_E) / a_P).
// With the default constants, 1 + 1.05 and 2.05 / 1.13 are exactly the doubles 2.05 and
// 1.8141592920353982 the model has always used, so the bits do not change.
struct ExposureLaw
{
    double distanceExponent;
    double distanceCoefficient;
    double loadDivisor;
    double loadExponent;
    double rangeExponent;

    explicit ExposureLaw(const SiteConstants &c)
        : distanceExponent(1.0 + c.exposureExponent), distanceCoefficient(c.exposureCoefficient),
          loadDivisor(c.pressureCoefficient),
          loadExponent((1.0 + c.exposureExponent) / c.pressureExponent),
          rangeExponent(c.exposureExponent)
    {
    }

    double distanceTerm(double pressureDistance) const
    {
        return std::pow(pressureDistance, distanceExponent) * distanceCoefficient;
    }

    double loadTerm(double pressureLoad) const
    {
        return std::pow(pressureLoad / loadDivisor, loadExponent);
    }
};

bool positiveFinite(double v)
{
    return v > 0.0 && std::isfinite(v);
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
                                   double mortalitySlope, const SiteConstants &constants) const
{
    const double a = binSize;
    const std::size_t crossRiverCount = binFlux.size();
    const ExposureLaw law(constants);

    // The same in every row.
    const double kd = law.distanceTerm(pressureDistance);
    const double kl = law.loadTerm(pressureLoad);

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
            const double exposure = (kd / std::pow(r, law.rangeExponent)) * kl;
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
                                         double probability, const SiteConstants &constants)
{
    const double nan = kNaN;
    const ExposureLaw law(constants);
    if (!(probability > 0.0 && probability < 1.0) || mortalitySlope == 0.0)
        return nan;
    // exposure(r) = (kd / r^a_E) * kl falls from infinity next to the blast site to 0 far
    // away, so each exposure above 0 is met at exactly one distance.
    const double kd = law.distanceTerm(pressureDistance);
    const double kl = law.loadTerm(pressureLoad);
    const double z = std::log(probability / (1.0 - probability));
    const double exposure = (z - mortalityIntercept) / mortalitySlope;
    if (!(exposure > 0.0) || !std::isfinite(exposure) || !(kd * kl > 0.0) ||
        !std::isfinite(kd * kl))
        return nan;
    return std::pow((kd / exposure) * kl, 1.0 / law.rangeExponent);
}

double TakeCalculator::mortalityProbability(double pressureLoad, double pressureDistance,
                                            double mortalityIntercept, double mortalitySlope,
                                            double r, const SiteConstants &constants)
{
    const ExposureLaw law(constants);
    const double exposure = (law.distanceTerm(pressureDistance) / std::pow(r, law.rangeExponent)) *
                            law.loadTerm(pressureLoad);
    return logistic(exposure * mortalitySlope + mortalityIntercept);
}

std::vector<double> TakeCalculator::binTerms(const std::vector<double> &binFlux,
                                             int downriverBinsCount, double binSize,
                                             double pressureLoad, double pressureDistance,
                                             double fishSpeed, double mortalityIntercept,
                                             double mortalitySlope,
                                             const SiteConstants &constants) const
{
    // The operations of computeTake's loops, one term per bin instead of their sum.
    const double a = binSize;
    const std::size_t crossRiverCount = binFlux.size();
    const std::size_t rows = downriverBinsCount > 0 ? std::size_t(downriverBinsCount) : 0;
    const ExposureLaw law(constants);
    const double kd = law.distanceTerm(pressureDistance);
    const double kl = law.loadTerm(pressureLoad);
    std::vector<double> terms;
    terms.reserve(rows * crossRiverCount);
    for (std::size_t i = 0; i < rows; ++i) {
        const double y = static_cast<double>(i) * a + kCentreOffset * a;
        const double y2 = y * y;
        for (std::size_t j = 0; j < crossRiverCount; ++j) {
            const double x = static_cast<double>(j) * a + kCentreOffset * a;
            const double r = std::sqrt(x * x + y2);
            const double exposure = (kd / std::pow(r, law.rangeExponent)) * kl;
            const double p = logistic(exposure * mortalitySlope + mortalityIntercept);
            terms.push_back(p * (binFlux[j] / fishSpeed));
        }
    }
    return terms;
}

double TakeCalculator::maxPressureLoad(const std::vector<double> &binFlux, int downriverBinsCount,
                                       double binSize, double pressureDistance, double fishSpeed,
                                       double mortalityIntercept, double mortalitySlope,
                                       double speciesProportion, double takeBudget,
                                       const SiteConstants &constants) const
{
    const auto withinBudget = [&](double load) {
        const double take =
            computeTake(binFlux, downriverBinsCount, binSize, load, pressureDistance, fishSpeed,
                        mortalityIntercept, mortalitySlope, constants) *
            speciesProportion;
        return take <= takeBudget; // false for NaN
    };
    return largestWithin(withinBudget, maxSearchedLoad);
}

double TakeCalculator::maxChargeWeight(const std::vector<double> &binFlux, int downriverBinsCount,
                                       double binSize, double pressureDistance, double fishSpeed,
                                       double mortalityIntercept, double mortalitySlope,
                                       double speciesProportion, double takeBudget,
                                       const SiteConstants &constants) const
{
    const double largest = chargeWeightFor(maxSearchedLoad, pressureDistance, constants);
    if (!positiveFinite(largest))
        return kNaN;
    const auto withinBudget = [&](double weight) {
        const double load = pressureAtDistance(weight, pressureDistance, constants);
        const double take =
            computeTake(binFlux, downriverBinsCount, binSize, load, pressureDistance, fishSpeed,
                        mortalityIntercept, mortalitySlope, constants) *
            speciesProportion;
        return take <= takeBudget; // false for NaN
    };
    return largestWithin(withinBudget, largest);
}

double TakeCalculator::pressureAtDistance(double chargeWeight, double distance,
                                          const SiteConstants &constants)
{
    if (!(chargeWeight >= 0.0 && std::isfinite(chargeWeight)) || !positiveFinite(distance) ||
        !constants.isUsable())
        return kNaN;
    return constants.pressureCoefficient *
           std::pow(std::cbrt(chargeWeight) / distance, constants.pressureExponent);
}

double TakeCalculator::chargeWeightFor(double pressureLoad, double pressureDistance,
                                       const SiteConstants &constants)
{
    if (!(pressureLoad >= 0.0 && std::isfinite(pressureLoad)) ||
        !positiveFinite(pressureDistance) || !constants.isUsable())
        return kNaN;
    const double cubeRoot =
        pressureDistance *
        std::pow(pressureLoad / constants.pressureCoefficient, 1.0 / constants.pressureExponent);
    return cubeRoot * cubeRoot * cubeRoot;
}

double TakeCalculator::criterionDistance(double pressureLoad, double pressureDistance,
                                         double criterionPsi, const SiteConstants &constants)
{
    if (!positiveFinite(pressureLoad) || !positiveFinite(pressureDistance) ||
        !positiveFinite(criterionPsi) || !constants.isUsable())
        return kNaN;
    return pressureDistance *
           std::pow(pressureLoad / criterionPsi, 1.0 / constants.pressureExponent);
}

PressureLawFit TakeCalculator::fitPressureLaw(const QVector<PressureSample> &samples)
{
    PressureLawFit fit;
    const int n = int(samples.size());
    std::vector<double> xs;
    std::vector<double> ys;
    xs.reserve(std::size_t(n));
    ys.reserve(std::size_t(n));
    for (const PressureSample &s : samples) {
        if (!positiveFinite(s.chargeWeight) || !positiveFinite(s.distance) ||
            !positiveFinite(s.pressure))
            return PressureLawFit{};
        xs.push_back(std::log(std::cbrt(s.chargeWeight) / s.distance));
        ys.push_back(std::log(s.pressure));
    }
    if (n < 2)
        return PressureLawFit{};
    // One scaled distance only: no slope to fit. Checked on the values themselves, since
    // their centred sum of squares need not come out exactly 0.
    const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
    if (!(*minX < *maxX))
        return PressureLawFit{};
    // Centred sums: the scaled distances of one site lie close together, and raw sums of
    // squares would lose the digits the slope needs.
    double xMean = 0.0;
    double yMean = 0.0;
    for (int i = 0; i < n; ++i) {
        xMean += xs[std::size_t(i)];
        yMean += ys[std::size_t(i)];
    }
    xMean /= n;
    yMean /= n;
    double sxx = 0.0;
    double sxy = 0.0;
    double syy = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dx = xs[std::size_t(i)] - xMean;
        const double dy = ys[std::size_t(i)] - yMean;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
    }
    if (!(sxx > 0.0))
        return PressureLawFit{};
    const double slope = sxy / sxx;
    const double intercept = yMean - slope * xMean;
    double ssr = 0.0;
    for (int i = 0; i < n; ++i) {
        const double residual = ys[std::size_t(i)] - (intercept + slope * xs[std::size_t(i)]);
        ssr += residual * residual;
    }
    fit.coefficient = std::exp(intercept);
    fit.exponent = slope;
    fit.count = n;
    fit.rSquared = syy > 0.0 ? std::max(0.0, 1.0 - ssr / syy) : 1.0;
    if (n > 2) {
        const double s = std::sqrt(ssr / (n - 2));
        fit.residualSd = s;
        fit.exponentSe = s / std::sqrt(sxx);
        fit.logCoefficientSe = s * std::sqrt(1.0 / n + xMean * xMean / sxx);
    }
    fit.minScaledDistance = std::exp(*minX);
    fit.maxScaledDistance = std::exp(*maxX);
    double minP = samples.front().pressure;
    double maxP = minP;
    for (const PressureSample &s : samples) {
        minP = std::min(minP, s.pressure);
        maxP = std::max(maxP, s.pressure);
    }
    fit.minPressure = minP;
    fit.maxPressure = maxP;
    return fit;
}

SeasonInterval TakeCalculator::simulateSeason(const QVector<AnalysisInputs> &blasts,
                                              const TakeUncertainty &uncertainty,
                                              double authorizedTake, int draws, quint64 seed,
                                              const SimulationControl &control) const
{
    return SeasonSimulation::run(blasts, uncertainty, authorizedTake, draws, seed, control);
}

template <typename WithinBudget>
double TakeCalculator::largestWithin(const WithinBudget &withinBudget, double largest)
{
    if (!withinBudget(0.0))
        return kNaN;
    if (withinBudget(largest))
        return largest;
    // low stays within the budget and high exceeds it; the take need not grow with the load
    // everywhere (a negative slope), but the answer is always a value within the budget with
    // one just above it that is not.
    double low = 0.0;
    double high = largest;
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
