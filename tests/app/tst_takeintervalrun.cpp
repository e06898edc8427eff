// The interval of a run's take in the output panel: after the lines every run writes, its
// standard deviation and 95 % interval from the ledger's uncertainty of the inputs; nothing
// when every input is known exactly; one line saying why when the uncertainty is not usable.

#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QSqlRecord>
#include <QTest>

namespace {

const int kNavRunAnalysis = 1;

} // namespace

class TestTakeIntervalRun : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(enterNewHome());
        showNewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
    }

    void cleanup()
    {
        if (window_) {
            QVERIFY(window_->close());
            delete window_.data();
        }
        SKRSettings::instance().resetToDefaults();
        leaveHome();
    }

    void runShowsTheInterval_data()
    {
        QTest::addColumn<QStringList>("settings"); // flux CV, load CV, SEs, correlation
        QTest::addColumn<QString>("perStratum");
        QTest::addColumn<int>("lines"); // after the take line
        QTest::addColumn<QString>("refusal");
        QTest::newRow("known exactly: the report as it always was")
            << QStringList{"", "", "", "", ""} << QString() << 0 << QString();
        QTest::newRow("every input uncertain")
            << QStringList{"0.05", "0.1", "1.2", "0.015", "-0.9"} << QString() << 2 << QString();
        QTest::newRow("a CV per stratum")
            << QStringList{"", "", "", "", ""} << "0.2" << 2 << QString();
        QTest::newRow("a correlation outside -1 to 1")
            << QStringList{"0.05", "", "1", "0.01", "2"} << QString() << 1
            << "No interval: the uncertainty of the inputs is not usable (Input > Uncertainty).";
        QTest::newRow("a CV that is no number")
            << QStringList{"abc", "", "", "", ""} << QString() << 1
            << "No interval: the uncertainty of the inputs is not usable (Input > Uncertainty).";
    }

    void runShowsTheInterval()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, perStratum);
        QFETCH(int, lines);
        QFETCH(QString, refusal);
        SKRSettings &s = SKRSettings::instance();
        const SKRSettings::SettingId ids[] = {
            SKRSettings::UNCERTAINTY_FLUX_CV, SKRSettings::UNCERTAINTY_PRESSURE_LOAD_CV,
            SKRSettings::UNCERTAINTY_INTERCEPT_SE, SKRSettings::UNCERTAINTY_SLOPE_SE,
            SKRSettings::UNCERTAINTY_CORRELATION};
        for (int i = 0; i < 5; ++i)
            s.setValue(ids[i], settings[i]);
        s.setValue(SKRSettings::UNCERTAINTY_STRATUM_FLUX_CV, perStratum);

        window_->outputs.clear();
        window_->getNavItem(kNavRunAnalysis)->trigger();
        QVERIFY(boxes_.seen.isEmpty());
        // The five entries of every run (heading, blast, summary, take, end), the interval's
        // lines between the take and the end.
        QCOMPARE(window_->outputs.size(), 5 + lines);
        QCOMPARE(window_->outputs[3].second, QStringLiteral("Take: 0.359918"));
        QCOMPARE(window_->outputs.last().second, QStringLiteral("\n"));
        if (lines == 0)
            return;
        if (!refusal.isEmpty()) {
            QCOMPARE(window_->outputs[4].second, refusal);
            return;
        }
        // The interval of the stored inputs with the uncertainty the settings hold.
        TakeModel *takes = window_->takesModel();
        QCOMPARE(takes->rowCount(), 1);
        TakeInputs stored;
        QVERIFY(takes->inputsOf(takes->record(0).value(QStringLiteral("key")).toString(), &stored));
        AnalysisInputs inputs;
        QVERIFY(stored.toAnalysisInputs(&inputs));
        TakeUncertainty u;
        u.fluxCv = settings[0].toDouble();
        u.pressureLoadCv = settings[1].toDouble();
        u.interceptSe = settings[2].toDouble();
        u.slopeSe = settings[3].toDouble();
        u.interceptSlopeCorrelation = settings[4].toDouble();
        if (!perStratum.isEmpty())
            u.stratumFluxCv = {perStratum.toDouble()};
        const TakeInterval interval = TakeCalculator().takeInterval(inputs, u);
        QVERIFY(interval.sd > 0);
        QCOMPARE(window_->outputs[4].second, QStringLiteral("Take standard deviation: ") +
                                                 QString::number(interval.sd, 'g', 6));
        QCOMPARE(window_->outputs[5].second,
                 QStringLiteral("Take 95 % interval: ") + QString::number(interval.lower, 'g', 6) +
                     QStringLiteral(" to ") + QString::number(interval.upper, 'g', 6));
    }
};

SKR_TEST_MAIN(TestTakeIntervalRun)
#include "tst_takeintervalrun.moc"
