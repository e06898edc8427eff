#include "ledger/seasonsimulation.h"

#include "ledger/takecalculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kCentreOffset = 0.5;
constexpr double kQuadrants = 4.0;
constexpr double kTwoPi = 6.283185307179586;
// Bins are summed eight at a time (two vectors of four); each stratum's bins are padded to a
// multiple of it with bins of no fish.
constexpr std::size_t kBlock = 8;

// The finaliser of splitmix64: a bijection of 64-bit words that mixes every input bit into
// every output bit.
quint64 mix(quint64 z)
{
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

constexpr quint64 kGolden = 0x9E3779B97F4A7C15ULL;

// The log of a lognormal factor of mean 1: sigma * z - sigma^2 / 2, sigma^2 = ln(1 + CV^2).
struct Lognormal
{
    double sigma = 0;
    double halfVariance = 0;
    explicit Lognormal(double cv)
    {
        const double variance = std::log1p(cv * cv);
        sigma = std::sqrt(variance);
        halfVariance = 0.5 * variance;
    }
    double logFactor(double z) const { return sigma == 0.0 ? 0.0 : sigma * z - halfVariance; }
};

// One blast's grid, set up once for every replicate: the bins of non-zero density grouped by
// stratum, with their exposure at the stored pressure load.
struct BlastGrid
{
    std::vector<double> exposure;  // at the stored load, per bin, stratum after stratum
    std::vector<double> density;   // fish per square foot per second of passage: F / S
    std::vector<std::size_t> ends; // one past the last bin of each stratum in the arrays
    std::vector<Lognormal> flux;   // the lognormal law of each stratum's flux factor
    double loadExponent = 0;       // (1 + a_E) / a_P: exposure grows as load^loadExponent
    Lognormal load{0.0};           // the law of the load's factor (its CV on the blast's route)
    double scale = 0;              // binSize^2 * 4 * species proportion
    double intercept = 0;
    double slope = 0;
    // The fixed take of each stratum, when neither the curve nor the load vary.
    std::vector<double> fixedStratumTake;
};

// The stratum (index in inputs.strata) of each cross-river bin; one stratum of every bin when
// the strata are not given.
std::vector<std::size_t> stratumOfBins(const AnalysisInputs &inputs, std::size_t *strataCount)
{
    const std::size_t bins = inputs.binFlux.size();
    std::vector<std::size_t> of(bins, 0);
    if (inputs.strata.empty()) {
        *strataCount = 1;
        return of;
    }
    *strataCount = inputs.strata.size();
    for (std::size_t s = 0; s < inputs.strata.size(); ++s) {
        const AnalysisInputs::Stratum &stratum = inputs.strata[s];
        for (qint64 bin = std::max<qint64>(stratum.start, 1);
             bin <= stratum.end && bin <= qint64(bins); ++bin)
            of[std::size_t(bin - 1)] = s;
    }
    return of;
}

BlastGrid setUp(const AnalysisInputs &inputs, const TakeUncertainty &uncertainty)
{
    BlastGrid grid;
    const SiteConstants &c = inputs.siteConstants;
    const double a = inputs.binSize;
    // The model's exposure law (TakeCalculator::computeTake), term for term.
    const double distanceExponent = 1.0 + c.exposureExponent;
    grid.loadExponent = (1.0 + c.exposureExponent) / c.pressureExponent;
    const double kd = std::pow(inputs.pressureDistance, distanceExponent) * c.exposureCoefficient;
    const double kl = std::pow(inputs.pressureLoad / c.pressureCoefficient, grid.loadExponent);
    grid.scale = ((a * a) * kQuadrants) * inputs.speciesProportion;
    grid.intercept = inputs.mortalityIntercept;
    grid.slope = inputs.mortalitySlope;
    // On the charge route the CV given is the charge weight's, as for the take's interval.
    grid.load = Lognormal(TakeCalculator::loadCv(inputs, uncertainty));

    std::size_t strataCount = 0;
    const std::vector<std::size_t> stratumOf = stratumOfBins(inputs, &strataCount);
    const std::size_t cross = inputs.binFlux.size();
    const std::size_t rows =
        inputs.downriverBinsCount > 0 ? std::size_t(inputs.downriverBinsCount) : 0;
    for (std::size_t s = 0; s < strataCount; ++s)
        grid.flux.emplace_back(inputs.strata.empty() ? uncertainty.stratumCv(0)
                                                     : uncertainty.stratumCv(s));
    for (std::size_t s = 0; s < strataCount; ++s) {
        for (std::size_t j = 0; j < cross; ++j) {
            if (stratumOf[j] != s)
                continue;
            const double density = inputs.binFlux[j] / inputs.fishSpeed;
            if (density == 0.0)
                continue;
            const double x = static_cast<double>(j) * a + kCentreOffset * a;
            for (std::size_t i = 0; i < rows; ++i) {
                const double y = static_cast<double>(i) * a + kCentreOffset * a;
                const double r = std::sqrt(x * x + y * y);
                grid.exposure.push_back((kd / std::pow(r, c.exposureExponent)) * kl);
                grid.density.push_back(density);
            }
        }
        while (grid.exposure.size() % kBlock != 0) {
            grid.exposure.push_back(0.0);
            grid.density.push_back(0.0);
        }
        grid.ends.push_back(grid.exposure.size());
    }
    return grid;
}

// Four doubles handled as one value: GCC's vector extension, written once for every target.
// On x86-64 the kernel below is built twice, for AVX2 and for the base instruction set, and
// the one the processor can run is picked at start; both do the same operations lane by lane,
// in the same order, so they give the same bits. The vectors never cross a call that is not
// inlined, so the ABI note about passing them is moot.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
typedef double Lanes __attribute__((vector_size(32)));
typedef quint64 LaneBits __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;

// exp(x) lane by lane, for x clamped to [-708, 709] (within 1 ulp or so of std::exp there):
// x = k ln 2 + r with |r| <= ln 2 / 2 (k rounded to the nearest by the 1.5 * 2^52 shifter,
// ln 2 in two parts so that r is exact), e^r by its Taylor polynomial of degree 13 (error below
// 2e-16), and 2^k written into the exponent's bits. Outside the range the result stays finite
// (about 1e-308 to 8e307), which the logistic below turns into the same 0 or 1 as std::exp.
[[gnu::always_inline]] inline Lanes expLanes(Lanes x)
{
    const Lanes lowest = {-708.0, -708.0, -708.0, -708.0};
    const Lanes highest = {709.0, 709.0, 709.0, 709.0};
    x = x < lowest ? lowest : x;
    x = x > highest ? highest : x;
    const double shifter = 6755399441055744.0;
    const Lanes t = x * 1.4426950408889634 + shifter;
    const Lanes k = t - shifter;
    const Lanes r = (x - k * 0.693147180369123816490) - k * 1.90821492927058770002e-10;
    Lanes p = r * (1.0 / 6227020800.0) + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;
    // The low bits of t hold k + 2^51; shifted into the exponent, the rest falls off the top.
    // (A vector cast keeps the bits.)
    const LaneBits scale = ((LaneBits)t + 1023u) << 52;
    return p * (Lanes)scale;
}

// The sum of P * density over bins [begin, end) of a grid (a multiple of kBlock) for one curve,
// P = 1 / (1 + exp(-z)), z = exposure * slope + intercept (the drawn load folded into slope).
// Eight partial sums, added in a fixed order at the end.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
double
stratumSum(const double *exposure, const double *density, std::size_t begin, std::size_t end,
           double intercept, double slope)
{
    Lanes first = {};
    Lanes second = {};
    for (std::size_t k = begin; k < end; k += kBlock) {
        Lanes e0;
        Lanes e1;
        Lanes d0;
        Lanes d1;
        std::memcpy(&e0, exposure + k, sizeof e0);
        std::memcpy(&e1, exposure + k + kLanes, sizeof e1);
        std::memcpy(&d0, density + k, sizeof d0);
        std::memcpy(&d1, density + k + kLanes, sizeof d1);
        first += d0 / (1.0 + expLanes(-(e0 * slope + intercept)));
        second += d1 / (1.0 + expLanes(-(e1 * slope + intercept)));
    }
    return ((first[0] + first[1]) + (first[2] + first[3])) +
           ((second[0] + second[1]) + (second[2] + second[3]));
}

double stratumSum(const BlastGrid &grid, std::size_t begin, std::size_t end, double intercept,
                  double slope)
{
    return stratumSum(grid.exposure.data(), grid.density.data(), begin, end, intercept, slope);
}

// The total of the takes as the ledger sums them: each computeTake times the species
// proportion, added in the blasts' order to the running sum.
double pointTotal(const QVector<AnalysisInputs> &blasts)
{
    const TakeCalculator calculator;
    double running = 0;
    for (const AnalysisInputs &in : blasts) {
        const double take =
            calculator.computeTake(in.binFlux, in.downriverBinsCount, in.binSize, in.pressureLoad,
                                   in.pressureDistance, in.fishSpeed, in.mortalityIntercept,
                                   in.mortalitySlope, in.siteConstants) *
            in.speciesProportion;
        running = take + running;
    }
    return running;
}

} // namespace

SeasonSimulation::Stream::Stream(quint64 seed, quint64 replicate, qint64 blast)
    : state_(mix(mix(seed + kGolden * (replicate + 1)) ^ (quint64(blast + 2) * kGolden)))
{
}

quint64 SeasonSimulation::Stream::next()
{
    state_ += kGolden;
    return mix(state_);
}

double SeasonSimulation::Stream::uniform()
{
    // 53 random bits, 1 to 2^53, over 2^53.
    return double((next() >> 11) + 1) * (1.0 / 9007199254740992.0);
}

double SeasonSimulation::Stream::normal()
{
    if (hasSpare_) {
        hasSpare_ = false;
        return spare_;
    }
    // Marsaglia's polar method: a point drawn uniformly in the unit disc gives two independent
    // standard normal numbers, with a logarithm and a square root but no sine or cosine.
    for (;;) {
        const double u = 2.0 * uniform() - 1.0;
        const double v = 2.0 * uniform() - 1.0;
        const double s = u * u + v * v;
        if (s >= 1.0 || s == 0.0)
            continue;
        const double factor = std::sqrt(-2.0 * std::log(s) / s);
        spare_ = v * factor;
        hasSpare_ = true;
        return u * factor;
    }
}

double SeasonSimulation::lognormalFactor(double cv, double z)
{
    const double logFactor = Lognormal(cv).logFactor(z);
    return logFactor == 0.0 ? 1.0 : std::exp(logFactor);
}

double SeasonSimulation::quantile(const std::vector<double> &sorted, double q)
{
    if (sorted.empty())
        return kNaN;
    const double position = double(sorted.size() - 1) * q;
    const std::size_t below = std::size_t(std::floor(position));
    if (below + 1 >= sorted.size())
        return sorted.back();
    const double fraction = position - double(below);
    return sorted[below] + fraction * (sorted[below + 1] - sorted[below]);
}

std::vector<double> SeasonSimulation::totals(const QVector<AnalysisInputs> &blasts,
                                             const TakeUncertainty &uncertainty, int draws,
                                             quint64 seed, const SimulationControl &control)
{
    if (draws < 1)
        return {};
    const std::size_t n = std::size_t(draws);
    if (uncertainty.isNone()) {
        if (control.cancelled())
            return {};
        return std::vector<double>(n, pointTotal(blasts));
    }

    const bool curveVaries = uncertainty.interceptSe != 0.0 || uncertainty.slopeSe != 0.0;
    const double rho = std::clamp(uncertainty.interceptSlopeCorrelation, -1.0, 1.0);
    const double rhoComplement = std::sqrt(1.0 - rho * rho);

    // The curve of each replicate: a function of (seed, replicate) only.
    std::vector<double> interceptShift(n, 0.0);
    std::vector<double> slopeShift(n, 0.0);
    if (curveVaries) {
        for (std::size_t r = 0; r < n; ++r) {
            Stream stream(seed, r, -1);
            const double z1 = stream.normal();
            const double z2 = stream.normal();
            interceptShift[r] = uncertainty.interceptSe * z1;
            slopeShift[r] = uncertainty.slopeSe * (rho * z1 + rhoComplement * z2);
        }
    }

    int threads = control.threads > 0 ? control.threads : int(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, draws);
    std::vector<double> totals(n, 0.0);
    const long long work = (long long)(blasts.size()) * draws;
    std::atomic<long long> done{0};
    std::atomic<bool> stopped{false};

    // Each thread takes a contiguous range of replicates and goes through the blasts in order,
    // so every replicate's total is summed in the blasts' order whatever the thread count.
    const auto runRange = [&](std::size_t first, std::size_t last) {
        std::vector<double> strataTakes;
        for (int b = 0; b < blasts.size(); ++b) {
            if (control.cancelled()) {
                stopped = true;
                return;
            }
            const BlastGrid grid = setUp(blasts[b], uncertainty);
            const std::size_t strata = grid.ends.size();
            std::vector<double> fixed;
            if (!curveVaries && grid.load.sigma == 0.0) {
                std::size_t begin = 0;
                for (std::size_t s = 0; s < strata; ++s) {
                    fixed.push_back(
                        stratumSum(grid, begin, grid.ends[s], grid.intercept, grid.slope));
                    begin = grid.ends[s];
                }
            }
            for (std::size_t r = first; r < last; ++r) {
                Stream stream(seed, r, b);
                // The exposure grows as load^loadExponent: the drawn load's factor to that power.
                const double loadLog = grid.load.logFactor(stream.normal());
                double take = 0.0;
                const double intercept = grid.intercept + interceptShift[r];
                const double slope = (grid.slope + slopeShift[r]) *
                                     (loadLog == 0.0 ? 1.0 : std::exp(loadLog * grid.loadExponent));
                std::size_t begin = 0;
                for (std::size_t s = 0; s < strata; ++s) {
                    const double fluxLog = grid.flux[s].logFactor(stream.normal());
                    const double fluxFactor = fluxLog == 0.0 ? 1.0 : std::exp(fluxLog);
                    const double sum = fixed.empty()
                                           ? stratumSum(grid, begin, grid.ends[s], intercept, slope)
                                           : fixed[s];
                    take += fluxFactor * sum;
                    begin = grid.ends[s];
                }
                totals[r] = take * grid.scale + totals[r];
            }
            const long long now = (done += (long long)(last - first));
            if (control.progress)
                control.progress(now, work);
        }
    };

    std::vector<std::thread> workers;
    const std::size_t chunk = (n + std::size_t(threads) - 1) / std::size_t(threads);
    for (int t = 1; t < threads; ++t) {
        const std::size_t first = std::min(n, std::size_t(t) * chunk);
        const std::size_t last = std::min(n, first + chunk);
        if (first < last)
            workers.emplace_back(runRange, first, last);
    }
    runRange(0, std::min(n, chunk));
    for (std::thread &worker : workers)
        worker.join();
    if (stopped || control.cancelled())
        return {};
    return totals;
}

SeasonInterval SeasonSimulation::run(const QVector<AnalysisInputs> &blasts,
                                     const TakeUncertainty &uncertainty, double authorizedTake,
                                     int draws, quint64 seed, const SimulationControl &control)
{
    SeasonInterval answer;
    answer.seed = seed;
    std::vector<double> values = totals(blasts, uncertainty, draws, seed, control);
    if (values.empty())
        return answer;
    answer.draws = draws;
    const bool hasLimit = authorizedTake >= 0.0 && std::isfinite(authorizedTake);
    if (hasLimit) {
        const auto above = std::count_if(values.begin(), values.end(),
                                         [&](double total) { return total > authorizedTake; });
        answer.probabilityAbove = double(above) / double(values.size());
    }
    std::sort(values.begin(), values.end());
    answer.median = quantile(values, 0.5);
    answer.lower = quantile(values, 0.025);
    answer.upper = quantile(values, 0.975);
    return answer;
}
