// A metric ledger in the window: Input > Units, kept with the ledger and undone as one step;
// a run from metric entries stores the US values they convert to, its take computed from
// those to the last bit; the output panel's lines in US units stay as they are, with the same
// inputs in metric units below them in a metric ledger only.

#include "app/seasonreport.h"
#include "app/skrwindow.h"
#include "app/unitsmenu.h"
#include "freshhome.h"
#include "inputs/numbervalidator.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "inputs/unitfields.h"
#include "ledger/analysisinputs.h"
#include "ledger/metricsummary.h"
#include "ledger/pressurecriteria.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "ledger/unitsystem.h"
#include "skrwindowtesting.h"

#include "bitcompare.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTest>

#include <vector>

namespace {

const int kNavRunAnalysis = 1;

double readBack(const QString &text)
{
    double value = 0;
    NumberValidator::readNumber(text, &value);
    return value;
}

} // namespace

class TestUnitsRun : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuChoosesTheLedgersUnits();
    void metricRunStoresUsValues();
    void outputPanelAddsMetricLines_data();
    void outputPanelAddsMetricLines();
    void reportInMetricUnits();

private:
    void run() { window_->getNavItem(kNavRunAnalysis)->trigger(); }
    void type(SKRSettings::SettingId setting, const QString &text);
};

void TestUnitsRun::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->configWidget());
}

void TestUnitsRun::cleanup()
{
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestUnitsRun::type(SKRSettings::SettingId setting, const QString &text)
{
    SKRConfigWidget *form = window_->configWidget();
    QLineEdit *edit = form->unitFields()->metricEdit(*SKRConfigWidget::field(setting));
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The Units menu checks the ledger's units; choosing Metric is stored with the ledger, shown by
// the form, undone as one step, and found again when the ledger is opened next.
void TestUnitsRun::menuChoosesTheLedgersUnits()
{
    UnitsMenu *units = window_->unitsMenu();
    QCOMPARE(kel::KelMainWindow::withoutAccessKey(units->menu()->title()), QStringLiteral("Units"));
    QStringList entries;
    for (QAction *action : units->menu()->actions())
        entries << kel::KelMainWindow::withoutAccessKey(action->text());
    QCOMPARE(entries, QStringList({"US Customary", "Metric"}));
    QVERIFY(units->usCustomaryAction()->isChecked());
    QVERIFY(!units->metricAction()->isChecked());

    units->metricAction()->trigger();
    SKRConfigWidget *form = window_->configWidget();
    QCOMPARE(form->unitSystem(), UnitSystem::Metric);
    QCOMPARE(SKRSettings::instance().value(SKRSettings::UNIT_SYSTEM).toString(),
             QStringLiteral("metric"));
    QVERIFY(units->metricAction()->isChecked());
    QCOMPARE(form->label_5->text(), QStringLiteral("Pressure Load (kPa):"));

    window_->undoAction()->trigger();
    QCOMPARE(form->unitSystem(), UnitSystem::UsCustomary);
    QVERIFY(units->usCustomaryAction()->isChecked());
    QCOMPARE(form->label_5->text(), QStringLiteral("Pressure Load (psi):"));
    window_->redoAction()->trigger();
    QVERIFY(units->metricAction()->isChecked());

    QVERIFY(window_->close());
    delete window_.data();
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QCOMPARE(window_->configWidget()->unitSystem(), UnitSystem::Metric);
    QVERIFY(window_->unitsMenu()->metricAction()->isChecked());
    QCOMPARE(window_->configWidget()->label_6->text(), QStringLiteral("Pressure Distance (m):"));
}

// Typed in metric units, the inputs are stored with the take in US units, each the typed value
// converted; the take is the one those US values give, to the last bit.
void TestUnitsRun::metricRunStoresUsValues()
{
    window_->unitsMenu()->metricAction()->trigger();
    type(SKRSettings::PRESSURE_LOAD, QStringLiteral("137.9"));
    type(SKRSettings::PRESSURE_DISTANCE, QStringLiteral("42.5"));
    type(SKRSettings::FISH_SPEED, QStringLiteral("0.75"));
    type(SKRSettings::BIN_SIZE, QStringLiteral("0.3"));
    run();
    QVERIFY2(boxes_.seen.isEmpty(), boxes_.seen.isEmpty() ? "" : qPrintable(boxes_.seen[0].text));
    TakeModel *takes = window_->takesModel();
    QCOMPARE(takes->rowCount(), 1);
    TakeInputs stored;
    QVERIFY(takes->inputsOf(takes->record(0).value(QStringLiteral("key")).toString(), &stored));
    const double load = 137.9 / 6.894757293168361;
    const double distance = 42.5 / 0.3048;
    const double speed = 0.75 / 0.3048;
    const double binSize = 0.3 / 0.3048;
    SKR_COMPARE_BITS(stored.pressureLoad, load);
    SKR_COMPARE_BITS(stored.pressureDistance, distance);
    SKR_COMPARE_BITS(stored.fishSpeed, speed);
    SKR_COMPARE_BITS(stored.binSize, binSize);
    // The settings hold the same values, as their shortest texts.
    SKRSettings &settings = SKRSettings::instance();
    SKR_COMPARE_BITS(readBack(settings.value(SKRSettings::PRESSURE_LOAD).toString()), load);
    SKR_COMPARE_BITS(readBack(settings.value(SKRSettings::BIN_SIZE).toString()), binSize);
    std::vector<double> flux;
    QVERIFY(stored.binFlux(&flux));
    const double expected =
        TakeCalculator().computeTake(flux, stored.downriverBinsCount, binSize, load, distance,
                                     speed, stored.mortProbIntercept, stored.mortProbSlope,
                                     SiteConstants::defaults()) *
        stored.speciesProportion;
    SKR_COMPARE_BITS(takes->record(0).value(QStringLiteral("take")).toDouble(), expected);
}

void TestUnitsRun::outputPanelAddsMetricLines_data()
{
    QTest::addColumn<bool>("metric");
    QTest::addColumn<bool>("charge");
    QTest::newRow("US ledger") << false << false;
    QTest::newRow("US ledger, charge") << false << true;
    QTest::newRow("metric ledger") << true << false;
    QTest::newRow("metric ledger, charge") << true << true;
}

// The lines every run writes are the same in both ledgers; a metric ledger writes the inputs
// in metric units below them.
void TestUnitsRun::outputPanelAddsMetricLines()
{
    QFETCH(bool, metric);
    QFETCH(bool, charge);
    SKRConfigWidget *form = window_->configWidget();
    if (charge)
        form->setInputRoute(AnalysisInputs::Route::Charge);
    if (metric)
        window_->unitsMenu()->metricAction()->trigger();
    window_->outputs.clear();
    run();
    QVERIFY2(boxes_.seen.isEmpty(), boxes_.seen.isEmpty() ? "" : qPrintable(boxes_.seen[0].text));
    const int usLines = charge ? 9 : 5;
    QCOMPARE(window_->outputs.size(), usLines + (metric ? 1 : 0));
    QVERIFY(window_->outputs[2].second.startsWith(QStringLiteral("Pressure Load (psi): ")));
    QVERIFY(window_->outputs[2].second.contains(QStringLiteral("\nPressure Distance (ft): 140\n")));
    QVERIFY(window_->outputs[3].second.startsWith(QStringLiteral("Take: ")));
    QCOMPARE(window_->outputs.last().second, QStringLiteral("\n"));
    if (!metric)
        return;
    const QString lines = window_->outputs[usLines - 1].second;
    const AnalysisInputs &inputs = form->analysisInputs();
    QCOMPARE(lines, MetricSummary::text(inputs));
    QString expected =
        QStringLiteral("Inputs in metric units:\n"
                       "Pressure Load (kPa): %1\n"
                       "Pressure Distance (m): 42.672\n"
                       "Species Proportion: 0.005\n"
                       "Fish Speed (m/s): 0.749808\n"
                       "Probability of Mortality - Intercept: -15.7897\n"
                       "Probability of Mortality - Slope: 0.19488\n"
                       "Number of Cross-River Bins: 100\n"
                       "Number of Downriver Bins: 1\n"
                       "Bin Size (m): 0.3048\n"
                       "Bins (fish/(m*s)): ")
            .arg(charge ? QString::number(inputs.pressureLoad * 6.894757293168361, 'g', 6)
                        : QStringLiteral("137.895"));
    QStringList fluxes;
    for (int i = 0; i < 100; ++i)
        fluxes << QStringLiteral("16.4042");
    expected += fluxes.join(QLatin1Char(',')) + QLatin1Char('\n');
    if (charge)
        expected += QStringLiteral("Charge Weight per Delay (kg): 4.53592\n"
                                   "Derived Pressure Load (kPa): %1 at 42.672 m\n")
                        .arg(QString::number(inputs.pressureLoad * 6.894757293168361, 'g', 6));
    QCOMPARE(lines, expected);
}

// The report of a metric ledger: the appendix's inputs and the setback table in metric units,
// the same results as a US ledger's.
void TestUnitsRun::reportInMetricUnits()
{
    window_->configWidget()->setInputRoute(AnalysisInputs::Route::Charge);
    run();
    QVERIFY(boxes_.seen.isEmpty());
    SeasonReport::Contents contents;
    contents.ledgerPath = window_->ledgerPath();
    contents.madeAt = QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5), Qt::UTC);
    contents.criteria = PressureCriteria::parse(QStringLiteral("100 kPa")).criteria;
    QVERIFY(SeasonReport::read(*window_->takesModel(), {}, &contents));
    const QStringList us = SeasonReport(contents).plainText().split(QLatin1Char('\n'));
    QVERIFY(us.contains(QStringLiteral("Charge weight per delay 10 lb of TNT (TNT factor 1)")));
    QVERIFY(us.contains(QStringLiteral("Bins: 100 cross-river, 1 downriver, 1 ft each")));
    QVERIFY(us.contains(QStringLiteral("Strata (fish/(ft*s)): bins 1-100: 5")));
    QVERIFY(us.contains(QStringLiteral("Charge weight per delay (lb)")));
    contents.unitSystem = UnitSystem::Metric;
    const QStringList metric = SeasonReport(contents).plainText().split(QLatin1Char('\n'));
    QCOMPARE(metric.size(), us.size());
    QVERIFY2(metric.contains(QStringLiteral("Charge weight per delay 4.5359237 kg of TNT (TNT "
                                            "factor 1)")),
             qPrintable(metric.join(QLatin1Char('|'))));
    QVERIFY(metric.contains(QStringLiteral("Bins: 100 cross-river, 1 downriver, 0.3048 m each")));
    QVERIFY(metric.contains(QStringLiteral("Strata (fish/(m*s)): bins 1-100: 16.4041994750656")));
    QVERIFY(metric.contains(QStringLiteral("Charge weight per delay (kg)")));
    QVERIFY(metric.contains(QStringLiteral("100 kPa (m)")));
    QVERIFY(metric.contains(QStringLiteral("0.5")));
    const int pressure = int(metric.indexOf(
        QRegularExpression(QStringLiteral("^Pressure load .* kPa at 42.672 m; species .*"))));
    QVERIFY2(pressure >= 0, qPrintable(metric.join(QLatin1Char('|'))));
}

SKR_TEST_MAIN(TestUnitsRun)
#include "tst_unitsrun.moc"
