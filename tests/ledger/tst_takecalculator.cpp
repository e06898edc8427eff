#include "ledger/takecalculator.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

// The defaults of the input form: 20 psi at 140 ft, fish at 2.46 ft/s, the logistic curve
// -15.7897 + 0.19488 * exposure, one downriver row of 1 ft bins.
struct Inputs
{
    std::vector<double> flux;
    int downriver = 1;
    double binSize = 1;
    double load = 20;
    double distance = 140;
    double speed = 2.46;
    double intercept = -15.7897;
    double slope = 0.19488;
};

// A blast drawn from the generator for the planners' searches: 1 to maxBins cross-river bins
// of 0.1 to 10 fish/(ft*s), 1 to 4 rows, and a steep curve, so that the take moves with the
// load.
Inputs randomBlast(std::mt19937_64 &random, int maxBins)
{
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    Inputs in;
    const int bins = 1 + int(random() % std::uint64_t(maxBins));
    for (int j = 0; j < bins; ++j)
        in.flux.push_back(uniform(0.1, 10));
    in.downriver = 1 + int(random() % 4);
    in.binSize = uniform(0.5, 3);
    in.distance = uniform(5, 60);
    in.speed = uniform(0.5, 5);
    in.intercept = uniform(-20, -8);
    in.slope = uniform(0.0005, 0.01);
    return in;
}

double compute(const Inputs &in)
{
    return TakeCalculator().computeTake(in.flux, in.downriver, in.binSize, in.load, in.distance,
                                        in.speed, in.intercept, in.slope);
}

// The model written out step by step, nothing hoisted: the implementation may reorganise
// its loops only as far as the bits stay the same.
double literalModel(const Inputs &in)
{
    const double a = in.binSize;
    double sum = 0;
    for (int i = 0; i < in.downriver; ++i) {
        const double kd = std::pow(in.distance, 2.05) * 305.20000000000005;
        const double kl = std::pow(in.load / 3150.0000000000005, 1.8141592920353982);
        const double y = i * a + 0.5 * a;
        const double y2 = y * y;
        for (std::size_t j = 0; j < in.flux.size(); ++j) {
            const double x = double(j) * a + 0.5 * a;
            const double r = std::sqrt(x * x + y2);
            const double exposure = (kd / std::pow(r, 1.05)) * kl;
            const double z = exposure * in.slope + in.intercept;
            const double v = std::exp(z);
            const double p = std::isinf(v) && v > 0 ? 1.0 : v / (v + 1);
            sum = sum + p * (in.flux[j] / in.speed);
        }
    }
    return (sum * (a * a)) * 4;
}

Inputs defaults()
{
    Inputs in;
    in.flux.assign(100, 5.0);
    return in;
}

} // namespace

Q_DECLARE_METATYPE(Inputs)
Q_DECLARE_METATYPE(PressureSample)

class TestTakeCalculator : public QObject
{
    Q_OBJECT

private slots:
    void defaultBlastGivesTheRecordedTake()
    {
        // 100 bins of flux 5 and a species proportion of 0.005: the take every stored
        // ledger of the default inputs holds.
        const double raw = compute(defaults());
        SKR_COMPARE_BITS(raw * 0.005, 0.3599183325926112);
        QVERIFY(std::fabs(raw - 71.98367) < 1e-4);
    }

    void singleBinIsCertainDeath_data()
    {
        QTest::addColumn<double>("slope");
        QTest::newRow("exp finite, P rounds to 1") << 0.19488;
        QTest::newRow("exp overflows, P is 1 by rule") << 1.0;
    }

    void singleBinIsCertainDeath()
    {
        QFETCH(double, slope);
        Inputs in;
        in.flux = {1};
        in.slope = slope;
        SKR_COMPARE_BITS(compute(in), 1.6260162601626016);
    }

    void edgeInputs_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<double>("expected");

        const double inf = std::numeric_limits<double>::infinity();
        Inputs in = defaults();
        in.downriver = 0;
        QTest::newRow("no downriver rows") << in << 0.0;
        in.downriver = -3;
        QTest::newRow("negative downriver rows") << in << 0.0;
        in = defaults();
        in.flux.clear();
        QTest::newRow("no cross-river bins") << in << 0.0;
        in = defaults();
        in.speed = 0;
        QTest::newRow("fish speed 0") << in << inf;
        in = defaults();
        in.binSize = 0;
        QTest::newRow("bin size 0: infinite exposure, zero area") << in << 0.0;
    }

    void edgeInputs()
    {
        QFETCH(Inputs, inputs);
        QFETCH(double, expected);
        SKR_COMPARE_BITS(compute(inputs), expected);
    }

    void negativePressureLoadIsNaN()
    {
        Inputs in = defaults();
        in.load = -1;
        QVERIFY(std::isnan(compute(in)));
    }

    void zeroPressureLoadLeavesTheBaseRate()
    {
        // No exposure anywhere: every bin dies at the curve's base rate e^b0 / (e^b0 + 1).
        Inputs in;
        in.flux = {2.46};
        in.load = 0;
        const double v = std::exp(-15.7897);
        SKR_COMPARE_BITS(compute(in), ((v / (v + 1)) * (2.46 / 2.46)) * 1.0 * 4);
        QVERIFY(std::fabs(v / (v + 1) - 1.39e-7) < 0.01e-7);
    }

    void agreesWithTheLiteralSteps_data()
    {
        QTest::addColumn<Inputs>("inputs");

        Inputs in = defaults();
        in.downriver = 7;
        QTest::newRow("defaults, 7 rows") << in;

        in = Inputs();
        in.flux = {0.5, 3, 3, 3, 12.25, 0, 7};
        in.downriver = 13;
        in.binSize = 2.75;
        in.load = 123.4567;
        in.distance = 33.3;
        in.speed = 1.7;
        in.intercept = -4.25;
        in.slope = 0.0371;
        QTest::newRow("uneven strata, large bins") << in;

        in = Inputs();
        for (int j = 0; j < 250; ++j)
            in.flux.push_back(0.1 * (j % 17) + 0.03);
        in.downriver = 40;
        in.binSize = 0.3;
        in.load = 999.9999;
        in.distance = 999.9999;
        in.speed = 99.5;
        in.intercept = 3.5;
        in.slope = -0.002;
        QTest::newRow("large grid, negative slope") << in;

        in = Inputs();
        in.flux = {1e-9, 1e9};
        in.downriver = 3;
        in.binSize = 1000;
        in.intercept = -100;
        in.slope = 100;
        QTest::newRow("extreme curve") << in;
    }

    void agreesWithTheLiteralSteps()
    {
        QFETCH(Inputs, inputs);
        SKR_COMPARE_BITS(compute(inputs), literalModel(inputs));
    }

    // The per-bin terms summed in the model's order give the take to the last bit.
    void binTermsSumToTheTake_data() { agreesWithTheLiteralSteps_data(); }

    void binTermsSumToTheTake()
    {
        QFETCH(Inputs, inputs);
        const std::vector<double> terms = TakeCalculator().binTerms(
            inputs.flux, inputs.downriver, inputs.binSize, inputs.load, inputs.distance,
            inputs.speed, inputs.intercept, inputs.slope);
        QCOMPARE(terms.size(), inputs.flux.size() * std::size_t(inputs.downriver));
        double sum = 0;
        for (const double term : terms)
            sum = sum + term;
        const double a = inputs.binSize;
        SKR_COMPARE_BITS((sum * (a * a)) * 4, compute(inputs));
        // And times the species proportion, the take a run stores.
        SKR_COMPARE_BITS(((sum * (a * a)) * 4) * 0.005, compute(inputs) * 0.005);
    }

    void mortalityDistance_data()
    {
        QTest::addColumn<double>("load");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("intercept");
        QTest::addColumn<double>("slope");
        QTest::addColumn<double>("probability");
        QTest::addColumn<bool>("exists");
        const double b0 = -15.7897;
        const double b1 = 0.19488;
        QTest::newRow("defaults, 50 %") << 20.0 << 140.0 << b0 << b1 << 0.5 << true;
        QTest::newRow("defaults, 10 %") << 20.0 << 140.0 << b0 << b1 << 0.1 << true;
        QTest::newRow("defaults, 1 %") << 20.0 << 140.0 << b0 << b1 << 0.01 << true;
        QTest::newRow("heavy charge, 5 %") << 950.0 << 12.5 << -4.0 << 0.002 << 0.05 << true;
        QTest::newRow("light charge, 99 %") << 0.5 << 300.0 << -2.0 << 0.3 << 0.99 << true;
        // A curve that rises with distance (a negative slope) still meets 20 % once.
        QTest::newRow("negative slope") << 20.0 << 140.0 << 0.0 << -0.01 << 0.2 << true;
        QTest::newRow("slope 0") << 20.0 << 140.0 << b0 << 0.0 << 0.5 << false;
        QTest::newRow("probability 0") << 20.0 << 140.0 << b0 << b1 << 0.0 << false;
        QTest::newRow("probability 1") << 20.0 << 140.0 << b0 << b1 << 1.0 << false;
        // Below the curve's floor far away, e^b0 / (e^b0 + 1), about 1.39e-7.
        QTest::newRow("never that low") << 20.0 << 140.0 << b0 << b1 << 1e-8 << false;
        QTest::newRow("no load") << 0.0 << 140.0 << b0 << b1 << 0.5 << false;
        QTest::newRow("no pressure distance") << 20.0 << 0.0 << b0 << b1 << 0.5 << false;
        QTest::newRow("negative load") << -20.0 << 140.0 << b0 << b1 << 0.5 << false;
    }

    void mortalityDistance()
    {
        QFETCH(double, load);
        QFETCH(double, distance);
        QFETCH(double, intercept);
        QFETCH(double, slope);
        QFETCH(double, probability);
        QFETCH(bool, exists);
        const double r =
            TakeCalculator::mortalityDistance(load, distance, intercept, slope, probability);
        if (!exists) {
            QVERIFY2(std::isnan(r), qPrintable(QString::number(r)));
            return;
        }
        // The closed form: 305.2 PD^2.05 (PL / 3150)^(2.05 / 1.13) / r^1.05 = (logit p - b0) / b1.
        const long double exposure =
            (std::log((long double)probability / (1.0L - probability)) - intercept) / slope;
        const long double closed =
            std::pow(305.2L * std::pow((long double)distance, 2.05L) *
                         std::pow((long double)load / 3150.0L, 2.05L / 1.13L) / exposure,
                     1.0L / 1.05L);
        QVERIFY2(std::fabs(double((r - closed) / closed)) < 1e-12,
                 qPrintable(QStringLiteral("%1 against %2")
                                .arg(r, 0, 'g', 17)
                                .arg(double(closed), 0, 'g', 17)));
        const double p = TakeCalculator::mortalityProbability(load, distance, intercept, slope, r);
        QVERIFY2(std::fabs(p - probability) < 1e-12, qPrintable(QString::number(p, 'g', 17)));
    }

    // The probability at a bin centre is the one the take sums: a one-bin grid shows it.
    void mortalityProbabilityIsTheModels()
    {
        Inputs in = defaults();
        in.flux = {2.46};
        in.binSize = 7.0;
        const double r = std::sqrt(3.5 * 3.5 + 3.5 * 3.5);
        const double p =
            TakeCalculator::mortalityProbability(in.load, in.distance, in.intercept, in.slope, r);
        SKR_COMPARE_BITS((p * (2.46 / 2.46)) * (7.0 * 7.0) * 4, compute(in));
    }

    // The largest load within a take budget: the take there is within it and 1e-6 above it
    // is not, over seeded random blasts; and the two ends of the search.
    void maxPressureLoad()
    {
        std::mt19937_64 random(20261215);
        const auto uniform = [&random](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        const TakeCalculator calculator;
        int searched = 0;
        for (int round = 0; round < 40; ++round) {
            Inputs in = randomBlast(random, 40);
            const double proportion = uniform(0.001, 1);
            const auto take = [&](double load) {
                Inputs at = in;
                at.load = load;
                return compute(at) * proportion;
            };
            const double budget = take(uniform(1, 999));
            const double load =
                calculator.maxPressureLoad(in.flux, in.downriver, in.binSize, in.distance, in.speed,
                                           in.intercept, in.slope, proportion, budget);
            const QString where = QStringLiteral("round %1: load %2, budget %3")
                                      .arg(round)
                                      .arg(load, 0, 'g', 17)
                                      .arg(budget, 0, 'g', 17);
            if (take(TakeCalculator::maxSearchedLoad) <= budget) {
                // Every bin so close to certain death that more load adds nothing.
                QCOMPARE(load, TakeCalculator::maxSearchedLoad);
            } else {
                ++searched;
                QVERIFY2(load >= 0 && load < TakeCalculator::maxSearchedLoad, qPrintable(where));
                QVERIFY2(take(load) <= budget, qPrintable(where));
                QVERIFY2(take(load * (1 + 1e-6)) > budget, qPrintable(where));
            }

            // Nothing fits when even no load exceeds the budget; everything when 1000 fits.
            const double none = calculator.maxPressureLoad(
                in.flux, in.downriver, in.binSize, in.distance, in.speed, in.intercept, in.slope,
                proportion, take(0) * (1 - 1e-9));
            QVERIFY2(std::isnan(none), qPrintable(where));
            const double all =
                calculator.maxPressureLoad(in.flux, in.downriver, in.binSize, in.distance, in.speed,
                                           in.intercept, in.slope, proportion, take(1000));
            QCOMPARE(all, TakeCalculator::maxSearchedLoad);
        }
        // Most rounds need the bisection, or the table tests little.
        QVERIFY2(searched >= 35, qPrintable(QString::number(searched)));
    }

    // Passing the default site constants is the call without them, to the last bit.
    void defaultConstantsGiveTheSameBits_data() { agreesWithTheLiteralSteps_data(); }

    void defaultConstantsGiveTheSameBits()
    {
        QFETCH(Inputs, inputs);
        const double take = TakeCalculator().computeTake(
            inputs.flux, inputs.downriver, inputs.binSize, inputs.load, inputs.distance,
            inputs.speed, inputs.intercept, inputs.slope, SiteConstants::defaults());
        SKR_COMPARE_BITS(take, compute(inputs));
        SKR_COMPARE_BITS(take, literalModel(inputs));
    }

    // The exposures of the default inputs (20 psi at 140 ft) the model has always put at 1, 10
    // and 100 ft, read back as the distances at which a curve of slope 1 crosses 50 %.
    void defaultExposures_data()
    {
        QTest::addColumn<double>("exposure");
        QTest::addColumn<double>("distance");
        QTest::newRow("1 ft") << 790.55 << 1.0;
        QTest::newRow("10 ft") << 70.458 << 10.0;
        QTest::newRow("100 ft") << 6.2796 << 100.0;
    }

    void defaultExposures()
    {
        QFETCH(double, exposure);
        QFETCH(double, distance);
        const double r = TakeCalculator::mortalityDistance(20, 140, -exposure, 1.0, 0.5);
        // Five significant digits of the exposure give the distance to about 1e-5.
        QVERIFY2(std::fabs(r - distance) / distance < 2e-5,
                 qPrintable(QString::number(r, 'g', 17)));
        // The similitude form E(r) = K_E W^(1/3) (W^(1/3) / r)^a_E with the charge of 20 psi at
        // 140 ft gives the same exposure.
        const SiteConstants c = SiteConstants::defaults();
        const double w3 = std::cbrt(TakeCalculator::chargeWeightFor(20, 140, c));
        const double e = c.exposureCoefficient * w3 * std::pow(w3 / distance, c.exposureExponent);
        QVERIFY2(std::fabs(e - exposure) / exposure < 1e-4,
                 qPrintable(QString::number(e, 'g', 17)));
    }

    // Charges, pressures and distances for site constants of every kind.
    static QList<SiteConstants> someConstants()
    {
        return {SiteConstants::defaults(), SiteConstants{21600, 1.13, 305.2, 1.05},
                SiteConstants{1234.5, 1.6, 41.25, 0.8}, SiteConstants{98765, 0.9, 2000, 1.4}};
    }

    // pressureAtDistance and chargeWeightFor undo each other.
    void pressureAndChargeRoundTrip()
    {
        const double loads[] = {0.001, 1, 20, 123.4567, 999.9999};
        const double distances[] = {0.5, 12.5, 140, 3000};
        for (const SiteConstants &c : someConstants()) {
            for (const double load : loads) {
                for (const double distance : distances) {
                    const double w = TakeCalculator::chargeWeightFor(load, distance, c);
                    const double back = TakeCalculator::pressureAtDistance(w, distance, c);
                    QVERIFY2(std::fabs(back - load) / load < 1e-13,
                             qPrintable(QStringLiteral("%1 psi at %2 ft: %3 lb gives %4 psi")
                                            .arg(load)
                                            .arg(distance)
                                            .arg(w, 0, 'g', 17)
                                            .arg(back, 0, 'g', 17)));
                    const double again = TakeCalculator::chargeWeightFor(back, distance, c);
                    QVERIFY(std::fabs(again - w) / w < 1e-12);
                }
            }
        }
        // No charge, no pressure; values the law cannot take give NaN.
        QCOMPARE(TakeCalculator::pressureAtDistance(0, 140, SiteConstants::defaults()), 0.0);
        QCOMPARE(TakeCalculator::chargeWeightFor(0, 140, SiteConstants::defaults()), 0.0);
        const SiteConstants unusable{3150, 0, 305.2, 1.05};
        QVERIFY(std::isnan(TakeCalculator::pressureAtDistance(-1, 140, SiteConstants::defaults())));
        QVERIFY(std::isnan(TakeCalculator::pressureAtDistance(10, 0, SiteConstants::defaults())));
        QVERIFY(std::isnan(TakeCalculator::pressureAtDistance(10, 140, unusable)));
        QVERIFY(std::isnan(TakeCalculator::chargeWeightFor(-1, 140, SiteConstants::defaults())));
        QVERIFY(std::isnan(TakeCalculator::chargeWeightFor(20, 0, SiteConstants::defaults())));
        QVERIFY(std::isnan(TakeCalculator::chargeWeightFor(20, 140, unusable)));
    }

    // The site constants reach the exposure law: the distance of an exposure is the closed
    // form of the similitude law with the charge of the load.
    void exposureFollowsTheConstants()
    {
        for (const SiteConstants &c : someConstants()) {
            const double w3 = std::cbrt(TakeCalculator::chargeWeightFor(20, 140, c));
            const double exposure = 50;
            const double closed =
                w3 * std::pow(c.exposureCoefficient * w3 / exposure, 1 / c.exposureExponent);
            const double r = TakeCalculator::mortalityDistance(20, 140, -exposure, 1.0, 0.5, c);
            QVERIFY2(
                std::fabs(r - closed) / closed < 1e-12,
                qPrintable(
                    QStringLiteral("%1 against %2").arg(r, 0, 'g', 17).arg(closed, 0, 'g', 17)));
        }
    }

    void criterionDistance_data()
    {
        QTest::addColumn<double>("load");
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("criterion");
        QTest::addColumn<int>("constants");
        QTest::addColumn<bool>("exists");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("defaults, 100 kPa") << 20.0 << 140.0 << 14.503773773020923 << 0 << true;
        QTest::newRow("criterion above the load") << 20.0 << 140.0 << 200.0 << 0 << true;
        QTest::newRow("criterion equals the load") << 20.0 << 140.0 << 20.0 << 0 << true;
        QTest::newRow("fitted site") << 950.0 << 12.5 << 3.0 << 1 << true;
        QTest::newRow("steep law") << 0.5 << 300.0 << 0.01 << 2 << true;
        QTest::newRow("flat law") << 123.0 << 33.3 << 5.0 << 3 << true;
        QTest::newRow("load 0") << 0.0 << 140.0 << 14.5 << 0 << false;
        QTest::newRow("negative load") << -20.0 << 140.0 << 14.5 << 0 << false;
        QTest::newRow("distance 0") << 20.0 << 0.0 << 14.5 << 0 << false;
        QTest::newRow("criterion 0") << 20.0 << 140.0 << 0.0 << 0 << false;
        QTest::newRow("negative criterion") << 20.0 << 140.0 << -1.0 << 0 << false;
        QTest::newRow("NaN criterion") << 20.0 << 140.0 << nan << 0 << false;
        QTest::newRow("NaN load") << nan << 140.0 << 14.5 << 0 << false;
        QTest::newRow("infinite distance") << 20.0 << inf << 14.5 << 0 << false;
        QTest::newRow("unusable constants") << 20.0 << 140.0 << 14.5 << -1 << false;
    }

    void criterionDistance()
    {
        QFETCH(double, load);
        QFETCH(double, distance);
        QFETCH(double, criterion);
        QFETCH(int, constants);
        QFETCH(bool, exists);
        const SiteConstants c =
            constants < 0 ? SiteConstants{3150, -1.13, 305.2, 1.05} : someConstants().at(constants);
        const double r = TakeCalculator::criterionDistance(load, distance, criterion, c);
        if (!exists) {
            QVERIFY2(std::isnan(r), qPrintable(QString::number(r)));
            return;
        }
        const long double closed =
            distance * std::pow((long double)load / criterion, 1.0L / c.pressureExponent);
        QVERIFY2(std::fabs(double((r - closed) / closed)) < 1e-14,
                 qPrintable(QStringLiteral("%1 against %2")
                                .arg(r, 0, 'g', 17)
                                .arg(double(closed), 0, 'g', 17)));
        // The charge of the load gives the criterion's pressure there.
        const double w = TakeCalculator::chargeWeightFor(load, distance, c);
        const double p = TakeCalculator::pressureAtDistance(w, r, c);
        QVERIFY2(std::fabs(p - criterion) / criterion < 1e-12, qPrintable(QString::number(p)));
    }

    // A charge given as the weight whose law gives the load at the pressure distance takes
    // what the load takes.
    void chargeRouteTakesWhatThePressureRouteTakes_data() { agreesWithTheLiteralSteps_data(); }

    void chargeRouteTakesWhatThePressureRouteTakes()
    {
        QFETCH(Inputs, inputs);
        const TakeCalculator calculator;
        for (const SiteConstants &c : someConstants()) {
            const double byPressure = calculator.computeTake(
                inputs.flux, inputs.downriver, inputs.binSize, inputs.load, inputs.distance,
                inputs.speed, inputs.intercept, inputs.slope, c);
            const double weight = TakeCalculator::chargeWeightFor(inputs.load, inputs.distance, c);
            const double derived = TakeCalculator::pressureAtDistance(weight, inputs.distance, c);
            const double byCharge = calculator.computeTake(
                inputs.flux, inputs.downriver, inputs.binSize, derived, inputs.distance,
                inputs.speed, inputs.intercept, inputs.slope, c);
            QVERIFY2(std::fabs(byCharge - byPressure) <= 1e-12 * byPressure,
                     qPrintable(QStringLiteral("%1 against %2")
                                    .arg(byCharge, 0, 'g', 17)
                                    .arg(byPressure, 0, 'g', 17)));
        }
    }

    // The largest charge within a budget is the charge of the largest load within it.
    void maxChargeWeight()
    {
        std::mt19937_64 random(20261216);
        const auto uniform = [&random](double low, double high) {
            return std::uniform_real_distribution<double>(low, high)(random);
        };
        const TakeCalculator calculator;
        const QList<SiteConstants> constants = someConstants();
        int searched = 0;
        for (int round = 0; round < 24; ++round) {
            const SiteConstants c = constants.at(round % constants.size());
            Inputs in = randomBlast(random, 30);
            const double proportion = uniform(0.001, 1);
            const double budget =
                calculator.computeTake(in.flux, in.downriver, in.binSize, uniform(1, 999),
                                       in.distance, in.speed, in.intercept, in.slope, c) *
                proportion;
            const double load =
                calculator.maxPressureLoad(in.flux, in.downriver, in.binSize, in.distance, in.speed,
                                           in.intercept, in.slope, proportion, budget, c);
            const double weight =
                calculator.maxChargeWeight(in.flux, in.downriver, in.binSize, in.distance, in.speed,
                                           in.intercept, in.slope, proportion, budget, c);
            const double expected = TakeCalculator::chargeWeightFor(load, in.distance, c);
            const QString where = QStringLiteral("round %1: %2 lb against %3 lb")
                                      .arg(round)
                                      .arg(weight, 0, 'g', 17)
                                      .arg(expected, 0, 'g', 17);
            if (load < TakeCalculator::maxSearchedLoad)
                ++searched;
            QVERIFY2(std::fabs(weight - expected) / expected < 1e-9, qPrintable(where));

            // Nothing fits when even no charge exceeds the budget.
            const double floor =
                calculator.computeTake(in.flux, in.downriver, in.binSize, 0, in.distance, in.speed,
                                       in.intercept, in.slope, c) *
                proportion;
            QVERIFY2(std::isnan(calculator.maxChargeWeight(
                         in.flux, in.downriver, in.binSize, in.distance, in.speed, in.intercept,
                         in.slope, proportion, floor * (1 - 1e-9), c)),
                     qPrintable(where));
        }
        QVERIFY2(searched >= 20, qPrintable(QString::number(searched)));
    }

    // Samples of a known law, exactly on it: the fit gives its constants back.
    void fitRecoversExactConstants()
    {
        for (const SiteConstants &c : someConstants()) {
            QVector<PressureSample> samples;
            const double weights[] = {0.5, 2, 10, 55};
            const double distances[] = {7.5, 20, 80, 250, 1000};
            for (const double w : weights)
                for (const double r : distances)
                    samples.append({w, r, TakeCalculator::pressureAtDistance(w, r, c)});
            const PressureLawFit fit = TakeCalculator::fitPressureLaw(samples);
            QCOMPARE(fit.count, 20);
            QVERIFY(fit.isValid());
            QVERIFY2(std::fabs(fit.coefficient - c.pressureCoefficient) / c.pressureCoefficient <
                         1e-12,
                     qPrintable(QString::number(fit.coefficient, 'g', 17)));
            QVERIFY2(std::fabs(fit.exponent - c.pressureExponent) / c.pressureExponent < 1e-12,
                     qPrintable(QString::number(fit.exponent, 'g', 17)));
            QVERIFY2(fit.rSquared > 1 - 1e-12, qPrintable(QString::number(fit.rSquared)));
            QVERIFY2(fit.residualSd < 1e-12, qPrintable(QString::number(fit.residualSd)));
            QVERIFY(fit.exponentSe < 1e-12 && fit.logCoefficientSe < 1e-12);
            QCOMPARE(fit.minScaledDistance, std::cbrt(0.5) / 1000);
            QCOMPARE(fit.maxScaledDistance, std::cbrt(55.0) / 7.5);
        }
    }

    // Samples scattered about a known law by seeded lognormal noise: each fitted constant
    // lies within three of its standard errors of the truth.
    void fitRecoversNoisyConstants()
    {
        std::mt19937 random(24);
        std::uniform_real_distribution<double> weight(0.5, 100);
        std::uniform_real_distribution<double> distance(10, 1500);
        std::normal_distribution<double> noise(0.0, 0.15);
        for (const SiteConstants &c : someConstants()) {
            QVector<PressureSample> samples;
            for (int i = 0; i < 60; ++i) {
                const double w = weight(random);
                const double r = distance(random);
                samples.append(
                    {w, r, TakeCalculator::pressureAtDistance(w, r, c) * std::exp(noise(random))});
            }
            const PressureLawFit fit = TakeCalculator::fitPressureLaw(samples);
            QCOMPARE(fit.count, 60);
            const QString where = QStringLiteral("K %1 (ln se %2), a %3 (se %4), sd %5")
                                      .arg(fit.coefficient, 0, 'g', 17)
                                      .arg(fit.logCoefficientSe)
                                      .arg(fit.exponent, 0, 'g', 17)
                                      .arg(fit.exponentSe)
                                      .arg(fit.residualSd);
            QVERIFY2(fit.exponentSe > 0 && fit.logCoefficientSe > 0, qPrintable(where));
            QVERIFY2(std::fabs(fit.exponent - c.pressureExponent) < 3 * fit.exponentSe,
                     qPrintable(where));
            QVERIFY2(std::fabs(std::log(fit.coefficient / c.pressureCoefficient)) <
                         3 * fit.logCoefficientSe,
                     qPrintable(where));
            // The residuals show the noise that was put in.
            QVERIFY2(fit.residualSd > 0.1 && fit.residualSd < 0.2, qPrintable(where));
            QVERIFY2(fit.rSquared > 0.5 && fit.rSquared < 1, qPrintable(where));
        }
    }

    void fitFails_data()
    {
        QTest::addColumn<QVector<PressureSample>>("samples");
        QTest::newRow("no samples") << QVector<PressureSample>();
        QTest::newRow("one sample") << QVector<PressureSample>{{10, 100, 20}};
        // 27 lb at 30 ft and 1 lb at 10 ft: one scaled distance, however many samples.
        QTest::newRow("one scaled distance")
            << QVector<PressureSample>{{27, 30, 20}, {1, 10, 25}, {27, 30, 22}};
        QTest::newRow("one place, many pressures") << QVector<PressureSample>{
            {7, 123.4, 20}, {7, 123.4, 25}, {7, 123.4, 22}, {7, 123.4, 21},
            {7, 123.4, 19}, {7, 123.4, 23}, {7, 123.4, 24}};
        const QVector<PressureSample> good{{10, 100, 20}, {10, 200, 9}, {10, 400, 4.5}};
        QVector<PressureSample> bad = good;
        bad[1].pressure = 0;
        QTest::newRow("pressure 0") << bad;
        bad = good;
        bad[2].chargeWeight = -10;
        QTest::newRow("negative weight") << bad;
        bad = good;
        bad[0].distance = 0;
        QTest::newRow("distance 0") << bad;
        bad = good;
        bad[1].pressure = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("NaN pressure") << bad;
        bad = good;
        bad[1].distance = std::numeric_limits<double>::infinity();
        QTest::newRow("infinite distance") << bad;
    }

    void fitFails()
    {
        QFETCH(QVector<PressureSample>, samples);
        const PressureLawFit fit = TakeCalculator::fitPressureLaw(samples);
        QVERIFY(fit.count < 2);
        QVERIFY(!fit.isValid());
        const double fields[] = {fit.coefficient,       fit.exponent,          fit.rSquared,
                                 fit.residualSd,        fit.logCoefficientSe,  fit.exponentSe,
                                 fit.minScaledDistance, fit.maxScaledDistance, fit.minPressure,
                                 fit.maxPressure};
        for (const double field : fields)
            QVERIFY(std::isnan(field));
    }
};

SKR_CORE_TEST_MAIN(TestTakeCalculator)
#include "tst_takecalculator.moc"
