#include "app/takecalculator.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QApplication>
#include <QTest>
#include <cmath>
#include <limits>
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
};

SKR_TEST_MAIN(TestTakeCalculator)
#include "tst_takecalculator.moc"
