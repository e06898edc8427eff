// The units of a ledger without a window: the exact factors, US customary units as the values
// themselves, metric values typed and shown back as typed, the names and the labels.
#include "ledger/pressureunits.h"
#include "ledger/unitsystem.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QTest>

#include <cmath>

class TestUnitSystem : public QObject
{
    Q_OBJECT

private slots:
    void keys();
    void exactFactors_data();
    void exactFactors();
    void usIsIdentity_data();
    void usIsIdentity();
    void typedMetricShowsBack_data();
    void typedMetricShowsBack();
    void namesAndLabels_data();
    void namesAndLabels();
};

void TestUnitSystem::keys()
{
    QCOMPARE(UnitSystem::key(UnitSystem::UsCustomary), QStringLiteral("us"));
    QCOMPARE(UnitSystem::key(UnitSystem::Metric), QStringLiteral("metric"));
    QCOMPARE(UnitSystem::fromKey(QStringLiteral("metric")), UnitSystem::Metric);
    for (const char *other : {"us", "", "Metric", "si", "kPa"})
        QCOMPARE(UnitSystem::fromKey(QString::fromLatin1(other)), UnitSystem::UsCustomary);
}

void TestUnitSystem::exactFactors_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("metricOfOne");
    QTest::newRow("psi") << int(UnitSystem::Pressure) << 6.894757293168361;
    QTest::newRow("ft") << int(UnitSystem::Length) << 0.3048;
    QTest::newRow("ft/s") << int(UnitSystem::Speed) << 0.3048;
    QTest::newRow("lb") << int(UnitSystem::Mass) << 0.45359237;
    QTest::newRow("fish/(ft*s)") << int(UnitSystem::Flux) << 1.0 / 0.3048;
}

void TestUnitSystem::exactFactors()
{
    QFETCH(int, quantity);
    QFETCH(double, metricOfOne);
    const auto q = UnitSystem::Quantity(quantity);
    SKR_COMPARE_BITS(UnitSystem::fromUs(1.0, q, UnitSystem::Metric), metricOfOne);
    // Back by the one factor: a flux per metre is 0.3048 times as many per foot.
    if (q == UnitSystem::Flux)
        SKR_COMPARE_BITS(UnitSystem::toUs(2.0, q, UnitSystem::Metric), 2.0 * 0.3048);
    else
        SKR_COMPARE_BITS(UnitSystem::toUs(metricOfOne, q, UnitSystem::Metric), 1.0);
    // A value of many units is the value times the factor, one rounding, no more.
    SKR_COMPARE_BITS(UnitSystem::fromUs(250.0, q, UnitSystem::Metric),
                     q == UnitSystem::Flux ? 250.0 / 0.3048 : 250.0 * metricOfOne);
    if (q == UnitSystem::Pressure) {
        SKR_COMPARE_BITS(UnitSystem::fromUs(3.5, q, UnitSystem::Metric),
                         PressureUnits::kiloPascalsFromPsi(3.5));
        SKR_COMPARE_BITS(UnitSystem::toUs(100.0, q, UnitSystem::Metric),
                         PressureUnits::psiFromKiloPascals(100.0));
    }
}

void TestUnitSystem::usIsIdentity_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("default load") << 7.25;
    QTest::newRow("tenth") << 0.1;
    QTest::newRow("third") << 1.0 / 3.0;
    QTest::newRow("large") << 123456.789012345;
    QTest::newRow("tiny") << 4.9e-324;
}

void TestUnitSystem::usIsIdentity()
{
    QFETCH(double, value);
    for (int q = UnitSystem::Pressure; q <= UnitSystem::Flux; ++q) {
        const auto quantity = UnitSystem::Quantity(q);
        SKR_COMPARE_BITS(UnitSystem::fromUs(value, quantity, UnitSystem::UsCustomary), value);
        SKR_COMPARE_BITS(UnitSystem::toUs(value, quantity, UnitSystem::UsCustomary), value);
        // Shown as the shortest text that reads back as the very double.
        bool ok = false;
        const double shown =
            UnitSystem::text(value, quantity, UnitSystem::UsCustomary).toDouble(&ok);
        QVERIFY(ok);
        SKR_COMPARE_BITS(shown, value);
    }
    QCOMPARE(UnitSystem::text(0.1, UnitSystem::Length, UnitSystem::UsCustomary),
             QStringLiteral("0.1"));
}

void TestUnitSystem::typedMetricShowsBack_data()
{
    QTest::addColumn<QString>("typed");
    for (const char *text :
         {"100",       "206",       "0.3048", "12.5",  "0.1",      "1",         "3",
          "7",         "6894.7572", "304.8",  "30.48", "999.9999", "0.0001",    "45.359237",
          "1234.5678", "0.7",       "2.2",    "14.6",  "1500",     "99999.999", "123456789012345"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

void TestUnitSystem::typedMetricShowsBack()
{
    QFETCH(QString, typed);
    bool ok = false;
    const double metric = typed.toDouble(&ok);
    QVERIFY(ok);
    for (int q = UnitSystem::Pressure; q <= UnitSystem::Flux; ++q) {
        const auto quantity = UnitSystem::Quantity(q);
        const double stored = UnitSystem::toUs(metric, quantity, UnitSystem::Metric);
        QCOMPARE(UnitSystem::text(stored, quantity, UnitSystem::Metric), typed);
        QCOMPARE(UnitSystem::textWithUnit(stored, quantity, UnitSystem::Metric),
                 typed + QLatin1Char(' ') + UnitSystem::unitName(quantity, UnitSystem::Metric));
    }
}

void TestUnitSystem::namesAndLabels_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("us");
    QTest::addColumn<QString>("metric");
    QTest::addColumn<QString>("usLabel");
    QTest::addColumn<QString>("metricLabel");
    QTest::newRow("pressure") << int(UnitSystem::Pressure) << "psi"
                              << "kPa"
                              << "Pressure Load (psi):"
                              << "Pressure Load (kPa):";
    QTest::newRow("length") << int(UnitSystem::Length) << "ft"
                            << "m"
                            << "Pressure Distance (ft):"
                            << "Pressure Distance (m):";
    QTest::newRow("speed") << int(UnitSystem::Speed) << "ft/s"
                           << "m/s"
                           << "Fish Speed (ft/s):"
                           << "Fish Speed (m/s):";
    QTest::newRow("mass") << int(UnitSystem::Mass) << "lb"
                          << "kg"
                          << "Charge Weight per Delay (lb):"
                          << "Charge Weight per Delay (kg):";
    QTest::newRow("flux") << int(UnitSystem::Flux) << "fish/(ft*s)"
                          << "fish/(m*s)"
                          << "Fish Flux (fish/(ft*s))"
                          << "Fish Flux (fish/(m*s))";
    QTest::newRow("no unit") << int(UnitSystem::Length) << "ft"
                             << "m"
                             << "Species Proportion:"
                             << "Species Proportion:";
}

void TestUnitSystem::namesAndLabels()
{
    QFETCH(int, quantity);
    QFETCH(QString, us);
    QFETCH(QString, metric);
    QFETCH(QString, usLabel);
    QFETCH(QString, metricLabel);
    const auto q = UnitSystem::Quantity(quantity);
    QCOMPARE(UnitSystem::unitName(q, UnitSystem::UsCustomary), us);
    QCOMPARE(UnitSystem::unitName(q, UnitSystem::Metric), metric);
    QCOMPARE(UnitSystem::relabel(usLabel, q, UnitSystem::UsCustomary), usLabel);
    QCOMPARE(UnitSystem::relabel(usLabel, q, UnitSystem::Metric), metricLabel);
}

SKR_CORE_TEST_MAIN(TestUnitSystem)
#include "tst_unitsystem.moc"
