// The season simulation: every replicate's total against a reference written here with the
// exact kernel (computeTake) and the same random numbers, the same answer from any number of
// threads, one curve shared by the whole season (wider than a curve per blast), no uncertainty
// giving the stored total itself, and the spread of small coefficients of variation against the
// first-order (delta method) spread from finite differences of the take.
#include "ledger/seasonsimulation.h"
#include "ledger/takecalculator.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QTest>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One blast of a few bins: strata given as (start, end, flux).
AnalysisInputs blast(double load, std::vector<AnalysisInputs::Stratum> strata, int rows = 3,
                     double binSize = 10)
{
    AnalysisInputs in;
    in.valid = true;
    in.binSize = binSize;
    in.downriverBinsCount = rows;
    in.pressureDistance = 140;
    in.pressureLoad = load;
    in.fishSpeed = 2.46;
    in.mortalityIntercept = -15.7897;
    in.mortalitySlope = 0.19488;
    in.speciesProportion = 0.75;
    in.strata = std::move(strata);
    for (const AnalysisInputs::Stratum &s : in.strata)
        for (qint64 b = s.start; b <= s.end; ++b)
            in.binFlux.push_back(s.flux);
    return in;
}

QVector<AnalysisInputs> smallSeason()
{
    return {blast(20, {{1, 2, 0.8}, {3, 5, 1.6}}), blast(35, {{1, 3, 2.0}}),
            // Loud enough that the bins next to the blast site are certain death.
            blast(400, {{1, 1, 0.5}, {2, 2, 0.0}, {3, 4, 3.0}}, 4, 2)};
}

double takeOf(const AnalysisInputs &in)
{
    return TakeCalculator().computeTake(
               in.binFlux, in.downriverBinsCount, in.binSize, in.pressureLoad, in.pressureDistance,
               in.fishSpeed, in.mortalityIntercept, in.mortalitySlope, in.siteConstants) *
           in.speciesProportion;
}

double lognormal(double cv, double z)
{
    if (cv == 0)
        return 1;
    const double variance = std::log(1 + cv * cv);
    return std::exp(std::sqrt(variance) * z - variance / 2);
}

// The reference: each replicate drawn from the same streams, each blast's take by computeTake
// with the drawn curve, load and fluxes.
std::vector<double> referenceTotals(const QVector<AnalysisInputs> &blasts, const TakeUncertainty &u,
                                    int draws, quint64 seed)
{
    std::vector<double> totals;
    for (int r = 0; r < draws; ++r) {
        SeasonSimulation::Stream curve(seed, quint64(r), -1);
        const double z1 = curve.normal();
        const double z2 = curve.normal();
        const double rho = u.interceptSlopeCorrelation;
        const double interceptShift = u.interceptSe * z1;
        const double slopeShift = u.slopeSe * (rho * z1 + std::sqrt(1 - rho * rho) * z2);
        double total = 0;
        for (int b = 0; b < blasts.size(); ++b) {
            AnalysisInputs in = blasts[b];
            SeasonSimulation::Stream stream(seed, quint64(r), b);
            in.pressureLoad *= lognormal(u.pressureLoadCv, stream.normal());
            in.mortalityIntercept += interceptShift;
            in.mortalitySlope += slopeShift;
            for (std::size_t s = 0; s < in.strata.size(); ++s) {
                const double factor = lognormal(u.stratumCv(s), stream.normal());
                for (qint64 bin = in.strata[s].start; bin <= in.strata[s].end; ++bin)
                    in.binFlux[std::size_t(bin - 1)] *= factor;
            }
            total += takeOf(in);
        }
        totals.push_back(total);
    }
    return totals;
}

TakeUncertainty uncertainty(double fluxCv, double loadCv, double interceptSe, double slopeSe,
                            double correlation)
{
    TakeUncertainty u;
    u.fluxCv = fluxCv;
    u.pressureLoadCv = loadCv;
    u.interceptSe = interceptSe;
    u.slopeSe = slopeSe;
    u.interceptSlopeCorrelation = correlation;
    return u;
}

double standardDeviation(const std::vector<double> &values)
{
    double mean = 0;
    for (double v : values)
        mean += v;
    mean /= double(values.size());
    double squares = 0;
    for (double v : values)
        squares += (v - mean) * (v - mean);
    return std::sqrt(squares / double(values.size() - 1));
}

} // namespace

Q_DECLARE_METATYPE(TakeUncertainty)

class TestSeasonSimulation : public QObject
{
    Q_OBJECT

private slots:
    void totalsMatchTheExactKernel_data();
    void totalsMatchTheExactKernel();
    void figuresAreTheTotalsQuantiles();
    void sameAnswerOnAnyNumberOfThreads();
    void sharedCurveIsWiderThanACurvePerBlast();
    void noUncertaintyGivesTheStoredTotal_data();
    void noUncertaintyGivesTheStoredTotal();
    void smallCvsAgreeWithTheDeltaMethod();
    void cancelStopsWithAnEmptyAnswer();
};

void TestSeasonSimulation::totalsMatchTheExactKernel_data()
{
    QTest::addColumn<TakeUncertainty>("u");
    QTest::newRow("flux only") << uncertainty(0.3, 0, 0, 0, 0);
    QTest::newRow("load only") << uncertainty(0, 0.4, 0, 0, 0);
    QTest::newRow("curve only") << uncertainty(0, 0, 1.5, 0.02, -0.8);
    QTest::newRow("all") << uncertainty(0.1, 0.2, 1.0, 0.01, -0.5);
    TakeUncertainty perStratum = uncertainty(0.9, 0.05, 0.5, 0.01, 0.3);
    perStratum.stratumFluxCv = {0.2, 0.0, 0.6};
    QTest::newRow("per stratum") << perStratum;
}

void TestSeasonSimulation::totalsMatchTheExactKernel()
{
    QFETCH(TakeUncertainty, u);
    const QVector<AnalysisInputs> season = smallSeason();
    const std::vector<double> expected = referenceTotals(season, u, 40, 7);
    const std::vector<double> actual = SeasonSimulation::totals(season, u, 40, 7);
    QCOMPARE(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        QVERIFY2(std::fabs(actual[r] - expected[r]) <= 1e-12 * expected[r],
                 qPrintable(QString("replicate %1: %2 against %3")
                                .arg(r)
                                .arg(actual[r], 0, 'g', 17)
                                .arg(expected[r], 0, 'g', 17)));
    }
    // The draws do vary the total.
    QVERIFY(*std::min_element(actual.begin(), actual.end()) <
            *std::max_element(actual.begin(), actual.end()));
}

void TestSeasonSimulation::figuresAreTheTotalsQuantiles()
{
    const QVector<AnalysisInputs> season = smallSeason();
    const TakeUncertainty u = uncertainty(0.2, 0.1, 1.0, 0.01, -0.5);
    std::vector<double> totals = SeasonSimulation::totals(season, u, 201, 11);
    std::sort(totals.begin(), totals.end());
    const double limit = totals[150];
    const SeasonInterval answer = TakeCalculator().simulateSeason(season, u, limit, 201, 11);
    // 201 draws: the quantiles fall on order statistics 100, 5 and 195.
    SKR_COMPARE_BITS(answer.median, totals[100]);
    SKR_COMPARE_BITS(answer.lower, totals[5]);
    SKR_COMPARE_BITS(answer.upper, totals[195]);
    SKR_COMPARE_BITS(answer.probabilityAbove, 50.0 / 201.0);
    QCOMPARE(answer.draws, 201);
    QCOMPARE(answer.seed, quint64(11));
    // Between order statistics: linear interpolation.
    const std::vector<double> four = {1, 2, 4, 8};
    SKR_COMPARE_BITS(SeasonSimulation::quantile(four, 0.5), 3.0);
    SKR_COMPARE_BITS(SeasonSimulation::quantile(four, 0.025), 1.075);
    SKR_COMPARE_BITS(SeasonSimulation::quantile(four, 1.0), 8.0);
}

void TestSeasonSimulation::sameAnswerOnAnyNumberOfThreads()
{
    QVector<AnalysisInputs> season;
    for (int k = 0; k < 30; ++k)
        season += smallSeason();
    const TakeUncertainty u = uncertainty(0.1, 0.2, 1.0, 0.01, -0.5);
    SimulationControl one;
    one.threads = 1;
    const std::vector<double> alone = SeasonSimulation::totals(season, u, 333, 99, one);
    for (int threads : {2, 3, 8}) {
        SimulationControl control;
        control.threads = threads;
        const std::vector<double> shared = SeasonSimulation::totals(season, u, 333, 99, control);
        QCOMPARE(shared.size(), alone.size());
        for (std::size_t r = 0; r < alone.size(); ++r)
            SKR_COMPARE_BITS(shared[r], alone[r]);
    }
    const SeasonInterval first = TakeCalculator().simulateSeason(season, u, 40, 333, 99);
    const SeasonInterval again = TakeCalculator().simulateSeason(season, u, 40, 333, 99);
    SKR_COMPARE_BITS(again.median, first.median);
    SKR_COMPARE_BITS(again.lower, first.lower);
    SKR_COMPARE_BITS(again.upper, first.upper);
    SKR_COMPARE_BITS(again.probabilityAbove, first.probabilityAbove);
    // Another seed, other draws.
    const SeasonInterval other = TakeCalculator().simulateSeason(season, u, 40, 333, 100);
    QVERIFY(other.median != first.median);
}

void TestSeasonSimulation::sharedCurveIsWiderThanACurvePerBlast()
{
    QVector<AnalysisInputs> season;
    for (int k = 0; k < 20; ++k)
        season.push_back(blast(25, {{1, 3, 1.0}, {4, 6, 2.0}}));
    const TakeUncertainty u = uncertainty(0.05, 0.05, 1.0, 0.01, -0.5);
    const int draws = 2000;
    const std::vector<double> shared = SeasonSimulation::totals(season, u, draws, 5);
    // The same blasts, each with a curve of its own: each blast simulated alone with a seed of
    // its own, the replicates' totals added.
    std::vector<double> independent(std::size_t(draws), 0.0);
    for (int b = 0; b < season.size(); ++b) {
        const std::vector<double> one =
            SeasonSimulation::totals({season[b]}, u, draws, 1000 + quint64(b));
        for (int r = 0; r < draws; ++r)
            independent[std::size_t(r)] += one[std::size_t(r)];
    }
    const auto width = [](std::vector<double> totals) {
        std::sort(totals.begin(), totals.end());
        return SeasonSimulation::quantile(totals, 0.975) -
               SeasonSimulation::quantile(totals, 0.025);
    };
    // One curve for the season does not average out: about sqrt(20) times wider.
    QVERIFY2(width(shared) > 2.5 * width(independent),
             qPrintable(QString("%1 against %2").arg(width(shared)).arg(width(independent))));
}

void TestSeasonSimulation::noUncertaintyGivesTheStoredTotal_data()
{
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("probability");
    const double total = takeOf(smallSeason()[0]) + takeOf(smallSeason()[1]);
    QTest::newRow("no limit (NaN)") << kNaN << kNaN;
    QTest::newRow("no limit (negative)") << -1.0 << kNaN;
    QTest::newRow("no limit (infinite)") << std::numeric_limits<double>::infinity() << kNaN;
    QTest::newRow("limit 0") << 0.0 << 1.0;
    QTest::newRow("limit below") << total / 2 << 1.0;
    QTest::newRow("limit the total") << total << 0.0;
    QTest::newRow("limit above") << total * 2 << 0.0;
}

void TestSeasonSimulation::noUncertaintyGivesTheStoredTotal()
{
    QFETCH(double, limit);
    QFETCH(double, probability);
    QVector<AnalysisInputs> season = smallSeason();
    season.removeLast();
    // The running sum as the ledger adds it.
    double running = 0;
    for (const AnalysisInputs &in : season)
        running = takeOf(in) + running;
    const SeasonInterval answer =
        TakeCalculator().simulateSeason(season, TakeUncertainty(), limit, 1000, 3);
    SKR_COMPARE_BITS(answer.median, running);
    SKR_COMPARE_BITS(answer.lower, running);
    SKR_COMPARE_BITS(answer.upper, running);
    if (std::isnan(probability))
        QVERIFY(std::isnan(answer.probabilityAbove));
    else
        SKR_COMPARE_BITS(answer.probabilityAbove, probability);
    QCOMPARE(answer.draws, 1000);
}

void TestSeasonSimulation::smallCvsAgreeWithTheDeltaMethod()
{
    const QVector<AnalysisInputs> season = {blast(20, {{1, 2, 0.8}, {3, 5, 1.6}}),
                                            blast(30, {{1, 5, 1.2}}),
                                            blast(25, {{1, 1, 2.0}, {2, 5, 0.4}})};
    // Small enough for first order: a 1 % change of the load moves z by about a quarter.
    const TakeUncertainty u = uncertainty(0.02, 0.002, 0.02, 0.0002, -0.6);
    // First order: Var = sum over blasts of the flux and load terms, plus g' S g for the
    // season's curve gradient g (the blasts' gradients added: one curve). Derivatives by
    // central differences of computeTake.
    double variance = 0;
    double gIntercept = 0;
    double gSlope = 0;
    double total = 0;
    for (const AnalysisInputs &in : season) {
        total += takeOf(in);
        const auto derivative = [&](const std::function<void(AnalysisInputs &, double)> &shift,
                                    double h) {
            AnalysisInputs up = in;
            AnalysisInputs down = in;
            shift(up, h);
            shift(down, -h);
            return (takeOf(up) - takeOf(down)) / (2 * h);
        };
        for (const AnalysisInputs::Stratum &s : in.strata) {
            // The take is linear in each stratum's flux: its derivative times the flux is the
            // stratum's own take.
            const double dFlux = derivative(
                [&](AnalysisInputs &x, double h) {
                    for (qint64 b = s.start; b <= s.end; ++b)
                        x.binFlux[std::size_t(b - 1)] += h;
                },
                1e-4 * s.flux);
            variance += std::pow(dFlux * s.flux * u.fluxCv, 2);
        }
        const double dLoad = derivative([](AnalysisInputs &x, double h) { x.pressureLoad += h; },
                                        1e-4 * in.pressureLoad);
        variance += std::pow(dLoad * in.pressureLoad * u.pressureLoadCv, 2);
        gIntercept +=
            derivative([](AnalysisInputs &x, double h) { x.mortalityIntercept += h; }, 1e-4);
        gSlope += derivative([](AnalysisInputs &x, double h) { x.mortalitySlope += h; }, 1e-6);
    }
    variance += std::pow(gIntercept * u.interceptSe, 2) + std::pow(gSlope * u.slopeSe, 2) +
                2 * gIntercept * gSlope * u.interceptSe * u.slopeSe * u.interceptSlopeCorrelation;
    const double deltaSd = std::sqrt(variance);
    QVERIFY2(deltaSd > 0.01 * total, qPrintable(QString("%1 of %2").arg(deltaSd).arg(total)));

    const int draws = 20000;
    std::vector<double> totals = SeasonSimulation::totals(season, u, draws, 2026);
    const double sd = standardDeviation(totals);
    // The standard error of a sample standard deviation is about sd / sqrt(2 n) (0.5 % here);
    // 4 % leaves room for it and for the second-order terms of CVs of a few percent.
    QVERIFY2(std::fabs(sd - deltaSd) <= 0.04 * deltaSd,
             qPrintable(QString("simulated %1, delta method %2").arg(sd).arg(deltaSd)));
    std::sort(totals.begin(), totals.end());
    const double median = SeasonSimulation::quantile(totals, 0.5);
    QVERIFY2(std::fabs(median - total) <= 0.1 * deltaSd,
             qPrintable(QString("median %1, take %2").arg(median).arg(total)));
}

void TestSeasonSimulation::cancelStopsWithAnEmptyAnswer()
{
    QVector<AnalysisInputs> season;
    for (int k = 0; k < 10; ++k)
        season += smallSeason();
    const TakeUncertainty u = uncertainty(0.1, 0.1, 0.5, 0.01, 0);
    std::atomic<bool> cancel{false};
    std::atomic<long long> last{0};
    std::atomic<long long> whole{0};
    SimulationControl control;
    control.cancel = &cancel;
    control.progress = [&](long long done, long long total) {
        last = std::max(last.load(), done);
        whole = total;
    };
    const SeasonInterval full = TakeCalculator().simulateSeason(season, u, 1, 500, 4, control);
    QCOMPARE(full.draws, 500);
    QCOMPARE(last.load(), whole.load());
    QCOMPARE(whole.load(), 500LL * season.size());

    control.progress = [&](long long, long long) { cancel = true; };
    const SeasonInterval stopped = TakeCalculator().simulateSeason(season, u, 1, 500, 4, control);
    QCOMPARE(stopped.draws, 0);
    QVERIFY(std::isnan(stopped.median));
    QVERIFY(std::isnan(stopped.probabilityAbove));
}

SKR_CORE_TEST_MAIN(TestSeasonSimulation)
#include "tst_seasonsimulation.moc"
