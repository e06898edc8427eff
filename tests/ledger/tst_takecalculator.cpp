#include "ledger/takecalculator.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QTest>
#include <cmath>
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
            Inputs in;
            const int bins = 1 + int(random() % 40);
            for (int j = 0; j < bins; ++j)
                in.flux.push_back(uniform(0.1, 10));
            in.downriver = 1 + int(random() % 4);
            in.binSize = uniform(0.5, 3);
            in.distance = uniform(5, 60);
            in.speed = uniform(0.5, 5);
            in.intercept = uniform(-20, -8);
            in.slope = uniform(0.0005, 0.01);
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
};

SKR_CORE_TEST_MAIN(TestTakeCalculator)
#include "tst_takecalculator.moc"
