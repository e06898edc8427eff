/*
 * Checks the warnings that FitValidity gives when the fitted pressure law is applied beyond what
 * it measured. The nearest bin centre is half the diagonal of a square bin, sqrt(2) times the bin
 * size over 2. A warning is given when that centre lies nearer to the blast than the fit's nearest
 * measured distance, and another when the peak pressure at that centre is higher than the fit's
 * highest measured pressure. The range text is split on single spaces: its first number is the
 * nearest distance and its fourth is the highest pressure. The expected pressure is recomputed
 * through TakeCalculator from 20 psi at 140 ft.
 */
#include "ledger/analysisinputs.h"
#include "ledger/fitvalidity.h"
#include "ledger/takecalculator.h"

#include "freshhome.h"

#include <QTest>

#include <cmath>

// Lets SiteConstants be a column of QTest data rows.
Q_DECLARE_METATYPE(SiteConstants)

class TestFitValidity : public QObject
{
    Q_OBJECT

private slots:
    // 20 psi at 140 ft (the form's defaults) puts about 7,900 psi at the nearest bin centre
    // of 1 ft bins (0.707 ft); with 20 ft bins the centre lies at 14.1 ft, about 270 psi.
    void warnings_data()
    {
        // The bin size in feet. The two flags say which of the two warnings must appear.
        QTest::addColumn<double>("binSize");
        QTest::addColumn<SiteConstants>("constants");
        QTest::addColumn<QString>("range");
        QTest::addColumn<bool>("nearer");
        QTest::addColumn<bool>("above");
        const SiteConstants d = SiteConstants::defaults();
        // An empty range means no fit was applied, so there is nothing to warn about.
        QTest::newRow("no fit applied") << 1.0 << d << QString() << false << false;
        QTest::newRow("within the range") << 1.0 << d << "0.5 500 1 10000" << false << false;
        QTest::newRow("nearer than measured") << 1.0 << d << "1 500 1 10000" << true << false;
        QTest::newRow("above the highest pressure") << 1.0 << d << "0.5 500 1 100" << false << true;
        QTest::newRow("both") << 1.0 << d << "10 500 1 100" << true << true;
        // With 20 ft bins the centre is at 14.1 ft, farther out than 10 ft and nearer than 15 ft.
        QTest::newRow("large bins") << 20.0 << d << "10 500 1 1000" << false << false;
        QTest::newRow("large bins, nearer") << 20.0 << d << "15 500 1 1000" << true << false;
        // A steeper law puts more pressure at the same place.
        QTest::newRow("steep law above")
            << 20.0 << SiteConstants{3150, 2.0, 305.2, 1.05} << "10 500 1 1000" << false << true;
        // Range texts that cannot be read as four numbers give no warnings: words, three numbers,
        // or two spaces between numbers.
        QTest::newRow("unreadable range") << 1.0 << d << "near far" << false << false;
        QTest::newRow("three numbers") << 1.0 << d << "10 500 100" << false << false;
        QTest::newRow("double space") << 1.0 << d << "10  500 1 100" << false << false;
    }

    void warnings()
    {
        QFETCH(double, binSize);
        QFETCH(SiteConstants, constants);
        QFETCH(QString, range);
        QFETCH(bool, nearer);
        QFETCH(bool, above);
        AnalysisInputs inputs;
        inputs.binSize = binSize;
        inputs.pressureLoad = 20;
        inputs.pressureDistance = 140;
        inputs.siteConstants = constants;
        const QStringList lines = FitValidity::warnings(inputs, range);
        // One line for each warning that is expected, and none when neither is.
        QCOMPARE(lines.size(), int(nearer) + int(above));
        // For 1 ft bins this is 0.707107, the centre written to six significant digits as in the
        // warning.
        const QString centre = QString::number(std::sqrt(2.0) * binSize / 2, 'g', 6);
        // The distance warning always comes first.
        if (nearer)
            QCOMPARE(lines.first(),
                     QStringLiteral("Warning: the nearest bin centre (%1 ft) lies nearer to the "
                                    "blast than the nearest measured distance of the fitted "
                                    "pressure law (%2 ft).")
                         .arg(centre, range.section(QLatin1Char(' '), 0, 0)));
        if (above) {
            // Finds the charge that gives 20 psi at 140 ft under these constants, then the
            // pressure that charge gives at the nearest bin centre.
            const double p = TakeCalculator::pressureAtDistance(
                TakeCalculator::chargeWeightFor(20, 140, constants),
                FitValidity::nearestBinCentre(binSize), constants);
            QCOMPARE(lines.last(),
                     QStringLiteral("Warning: the peak pressure at the nearest bin centre (%1 "
                                    "psi) is above the highest measured pressure of the fitted "
                                    "pressure law (%2 psi).")
                         .arg(QString::number(p, 'g', 6), range.section(QLatin1Char(' '), 3, 3)));
        }
    }
};

SKR_CORE_TEST_MAIN(TestFitValidity)
#include "tst_fitvalidity.moc"
