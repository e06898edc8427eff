// Pressure criteria without a window: the line of criteria read and written back with a message
// for each bad entry, the exact conversions between psi, kPa and dB re 1 µPa, the distance to a
// criterion against its closed form, and the setback table of a site.
#include "ledger/pressurecriteria.h"
#include "ledger/pressureunits.h"
#include "ledger/setbacktable.h"
#include "ledger/takecalculator.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QTest>

#include <cmath>

namespace {

bool near(double actual, double expected, double relative)
{
    return std::abs(actual - expected) <= relative * std::abs(expected);
}

QString describe(const QList<PressureCriterion> &criteria)
{
    QStringList parts;
    for (const PressureCriterion &c : criteria)
        parts << QStringLiteral("%1 %2").arg(c.value, 0, 'g', 17).arg(PressureUnits::name(c.unit));
    return parts.join(QStringLiteral(" | "));
}

const SiteConstants kOther{1500.0, 1.2, 250.0, 1.1};

} // namespace

class TestPressureCriteria : public QObject
{
    Q_OBJECT

private slots:
    void parseGood_data();
    void parseGood();
    void parseErrors_data();
    void parseErrors();
    void conversions();
    void roundTrips_data();
    void roundTrips();
    void criterionDistance_data();
    void criterionDistance();
    void setbackRows_data();
    void setbackRows();
    void setbackText();
};

void TestPressureCriteria::parseGood_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("written");
    QTest::newRow("default") << "100 kPa; 206 dB"
                             << "100 kPa | 206 dB"
                             << "100 kPa; 206 dB";
    QTest::newRow("no spaces, any case") << "30psi;100KPA;180db"
                                         << "30 psi | 100 kPa | 180 dB"
                                         << "30 psi; 100 kPa; 180 dB";
    QTest::newRow("decimals and exponent") << " 14.5 psi ;1e2 kPa "
                                           << "14.5 psi | 100 kPa"
                                           << "14.5 psi; 100 kPa";
    QTest::newRow("empty entries ignored") << "; 5 psi;;"
                                           << "5 psi"
                                           << "5 psi";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestPressureCriteria::parseGood()
{
    QFETCH(QString, text);
    QFETCH(QString, criteria);
    QFETCH(QString, written);
    const PressureCriteria::Parsed parsed = PressureCriteria::parse(text);
    QVERIFY2(parsed.ok(), qPrintable(parsed.errors.join('\n')));
    QCOMPARE(describe(parsed.criteria), criteria);
    QCOMPARE(PressureCriteria::text(parsed.criteria), written);
    // Written back, the line reads as the same criteria to the last bit.
    const PressureCriteria::Parsed again = PressureCriteria::parse(written);
    QVERIFY(again.ok());
    QCOMPARE(again.criteria.size(), parsed.criteria.size());
    for (int i = 0; i < parsed.criteria.size(); ++i) {
        SKR_COMPARE_BITS(again.criteria.at(i).psi, parsed.criteria.at(i).psi);
        QCOMPARE(again.criteria.at(i).label, parsed.criteria.at(i).label);
    }
}

void TestPressureCriteria::parseErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QString>("kept");
    QTest::newRow("unit missing")
        << "100 kPa; 25"
        << QStringList{"Entry 2 (\"25\"): a unit is missing; write psi, kPa or dB after the value."}
        << "100 kPa";
    QTest::newRow("unknown unit") << "3 bar; 206 dB"
                                  << QStringList{"Entry 1 (\"3 bar\"): \"bar\" is not a unit; "
                                                 "write psi, kPa or dB."}
                                  << "206 dB";
    QTest::newRow("not a number")
        << "ten psi; x2 kPa; inf psi"
        << QStringList{"Entry 1 (\"ten psi\"): the value is not a number.",
                       "Entry 2 (\"x2 kPa\"): the value is not a number.",
                       "Entry 3 (\"inf psi\"): the value is not a number."}
        << "";
    QTest::newRow("unit alone") << "kPa"
                                << QStringList{"Entry 1 (\"kPa\"): the value is not a number."}
                                << "";
    QTest::newRow("not positive")
        << "0 psi; -5 kPa; 7 psi"
        << QStringList{"Entry 1 (\"0 psi\"): the value must be greater than 0.",
                       "Entry 2 (\"-5 kPa\"): the value must be greater than 0."}
        << "7 psi";
    QTest::newRow("too large") << "1e300 dB"
                               << QStringList{"Entry 1 (\"1e300 dB\"): the pressure is too large "
                                              "or too small to use."}
                               << "";
}

void TestPressureCriteria::parseErrors()
{
    QFETCH(QString, text);
    QFETCH(QStringList, errors);
    QFETCH(QString, kept);
    const PressureCriteria::Parsed parsed = PressureCriteria::parse(text);
    QVERIFY(!parsed.ok());
    QCOMPARE(parsed.errors, errors);
    QCOMPARE(PressureCriteria::text(parsed.criteria), kept);
}

void TestPressureCriteria::conversions()
{
    // psi and kPa: the exact factor both ways.
    SKR_COMPARE_BITS(PressureUnits::kiloPascalsFromPsi(1.0), 6.894757293168361);
    SKR_COMPARE_BITS(PressureUnits::psiFromKiloPascals(6.894757293168361), 1.0);
    SKR_COMPARE_BITS(PressureUnits::psiFromKiloPascals(100.0), 100.0 / 6.894757293168361);
    QVERIFY(near(PressureUnits::psiFromKiloPascals(100.0), 14.503773773020922224, 1e-15));
    // dB re 1 µPa: 206 dB is 10^10.3 µPa, computed to 20 digits elsewhere.
    QVERIFY(near(PressureUnits::psiFromDecibels(206.0), 2.8938833234142646598, 1e-14));
    // 160 dB is exactly 100 Pa = 0.1 kPa.
    QVERIFY(near(PressureUnits::psiFromDecibels(160.0), 0.014503773773020922224, 1e-14));
    QVERIFY(near(PressureUnits::decibelsFromPsi(1.0), 20 * std::log10(6894.757293168361e6), 1e-15));

    // The criteria carry their pressure in psi.
    const PressureCriteria::Parsed parsed = PressureCriteria::parse("100 kPa; 206 dB; 20 psi");
    QCOMPARE(parsed.criteria.size(), 3);
    SKR_COMPARE_BITS(parsed.criteria.at(0).psi, PressureUnits::psiFromKiloPascals(100.0));
    SKR_COMPARE_BITS(parsed.criteria.at(1).psi, PressureUnits::psiFromDecibels(206.0));
    SKR_COMPARE_BITS(parsed.criteria.at(2).psi, 20.0);
    QCOMPARE(PressureCriteria::caption(parsed.criteria.at(0)),
             QStringLiteral("100 kPa (14.5 psi)"));
    QCOMPARE(PressureCriteria::caption(parsed.criteria.at(1)),
             QStringLiteral("206 dB (2.894 psi)"));
    QCOMPARE(PressureCriteria::caption(parsed.criteria.at(2)), QStringLiteral("20 psi"));
    QCOMPARE(PressureCriteria::distanceLine(parsed.criteria.at(0), 117.25),
             QStringLiteral("Distance to 100 kPa (14.5 psi): 117.25 ft"));
    QCOMPARE(PressureCriteria::distanceLine(parsed.criteria.at(2), std::nan("")),
             QStringLiteral("Distance to 20 psi: not reached"));
}

void TestPressureCriteria::roundTrips_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("unit");
    for (const double value : {0.001, 1.0, 14.5, 100.0, 206.0, 1e6}) {
        for (const PressureUnits::Unit unit : {PressureUnits::Psi, PressureUnits::KiloPascal})
            QTest::addRow("%g %s", value, qPrintable(PressureUnits::name(unit)))
                << value << int(unit);
    }
    // Levels from a whisper to far beyond any blast.
    for (const double value : {20.0, 160.0, 206.0, 280.0})
        QTest::addRow("%g dB", value) << value << int(PressureUnits::Decibel);
}

void TestPressureCriteria::roundTrips()
{
    QFETCH(double, value);
    QFETCH(int, unit);
    const auto u = PressureUnits::Unit(unit);
    const double psi = PressureUnits::toPsi(value, u);
    QVERIFY(psi > 0 && std::isfinite(psi));
    QVERIFY2(near(PressureUnits::fromPsi(psi, u), value, 1e-14),
             qPrintable(QString::number(PressureUnits::fromPsi(psi, u), 'g', 17)));
    QVERIFY(near(PressureUnits::toPsi(PressureUnits::fromPsi(value, u), u), value, 1e-14));
}

void TestPressureCriteria::criterionDistance_data()
{
    QTest::addColumn<double>("load");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("criterion");
    QTest::addColumn<bool>("defaults");
    QTest::addColumn<double>("expected"); // to 20 digits, computed elsewhere
    QTest::newRow("default, 1000 psi at 1 ft to 100 kPa")
        << 1000.0 << 1.0 << PressureUnits::psiFromKiloPascals(100.0) << true
        << 42.365072061955236513;
    QTest::newRow("other site, 200 psi at 30 ft to 5 psi")
        << 200.0 << 30.0 << 5.0 << false << 648.89024827211944258;
    QTest::newRow("criterion equal to the load") << 30.0 << 10.0 << 30.0 << true << 10.0;
}

void TestPressureCriteria::criterionDistance()
{
    QFETCH(double, load);
    QFETCH(double, distance);
    QFETCH(double, criterion);
    QFETCH(bool, defaults);
    QFETCH(double, expected);
    const SiteConstants constants = defaults ? SiteConstants::defaults() : kOther;
    const double r = TakeCalculator::criterionDistance(load, distance, criterion, constants);
    SKR_COMPARE_BITS(r, distance * std::pow(load / criterion, 1.0 / constants.pressureExponent));
    QVERIFY2(near(r, expected, 1e-14), qPrintable(QString::number(r, 'g', 17)));
    // The site's law gives the criterion there, from the charge that gives the load.
    const double weight = TakeCalculator::chargeWeightFor(load, distance, constants);
    QVERIFY(near(TakeCalculator::pressureAtDistance(weight, r, constants), criterion, 1e-12));
}

void TestPressureCriteria::setbackRows_data()
{
    QTest::addColumn<bool>("defaults");
    QTest::newRow("default constants") << true;
    QTest::newRow("other constants") << false;
}

void TestPressureCriteria::setbackRows()
{
    QFETCH(bool, defaults);
    const SiteConstants constants = defaults ? SiteConstants::defaults() : kOther;
    const QList<PressureCriterion> criteria =
        PressureCriteria::parse("100 kPa; 206 dB; 30 psi").criteria;
    const QVector<SetbackTable::Row> rows = SetbackTable::rows(criteria, constants);
    QCOMPARE(SetbackTable::chargeWeights(), QVector<double>({1, 2, 5, 10, 20, 50, 100, 200}));
    QCOMPARE(rows.size(), 8);
    for (int i = 0; i < rows.size(); ++i) {
        const SetbackTable::Row &row = rows.at(i);
        QCOMPARE(row.chargeWeight, SetbackTable::chargeWeights().at(i));
        QCOMPARE(row.distances.size(), criteria.size());
        for (int k = 0; k < criteria.size(); ++k) {
            const double w = row.chargeWeight;
            const double pc = criteria.at(k).psi;
            const double r = row.distances.at(k);
            // The closed form, and the distance of any blast of that charge.
            SKR_COMPARE_BITS(r, std::cbrt(w) * std::pow(constants.pressureCoefficient / pc,
                                                        1.0 / constants.pressureExponent));
            for (const double reference : {1.0, 100.0, 3000.0}) {
                const double load = TakeCalculator::pressureAtDistance(w, reference, constants);
                QVERIFY(near(TakeCalculator::criterionDistance(load, reference, pc, constants), r,
                             1e-13));
            }
            if (i > 0)
                QVERIFY(r > rows.at(i - 1).distances.at(k));
        }
    }
    if (defaults)
        QVERIFY(near(rows.at(3).distances.at(1), 1049.0425413857511486, 1e-14));
    // A stronger criterion lies nearer.
    QVERIFY(rows.first().distances.at(2) < rows.first().distances.at(0));
}

void TestPressureCriteria::setbackText()
{
    const QList<PressureCriterion> criteria = PressureCriteria::parse("100 kPa; 20 psi").criteria;
    const QStringList lines =
        SetbackTable::tabSeparated(criteria, SiteConstants::defaults()).split('\n');
    QCOMPARE(lines.size(), 10); // header, eight rows, and the line's end
    QCOMPARE(lines.at(0),
             QStringLiteral("Charge weight per delay (lb)\t100 kPa (14.5 psi) (ft)\t20 psi (ft)"));
    const SiteConstants defaults = SiteConstants::defaults();
    const QString kpa =
        QString::number(SetbackTable::distance(5, criteria.at(0).psi, defaults), 'f', 1);
    const QString psi =
        QString::number(SetbackTable::distance(5, criteria.at(1).psi, defaults), 'f', 1);
    QCOMPARE(lines.at(3), QStringLiteral("5\t%1\t%2").arg(kpa, psi));
    QCOMPARE(lines.last(), QString());
    // Constants that no law can use give no distance.
    QVERIFY(std::isnan(SetbackTable::distance(5, 20, SiteConstants{})));
    QCOMPARE(SetbackTable::rowCells(SetbackTable::rows(criteria, SiteConstants{}).first()),
             QStringList({"1", "none", "none"}));
}

SKR_CORE_TEST_MAIN(TestPressureCriteria)
#include "tst_pressurecriteria.moc"
