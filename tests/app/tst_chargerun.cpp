// Run Analysis on the charge route: the pressure load derived from the charge weight per delay
// is the one the take is computed with, and the report says what it was derived from.

#include "app/analysisrun.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include "bitcompare.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <cmath>
#include <vector>

namespace {

const int kNavRunAnalysis = 1;
// The take of the default inputs (a pressure load of 20 psi at 140 ft).
const double kDefaultTake = 0.3599183325926112;

double takeWithLoad(double load)
{
    const std::vector<double> flux(100, 5.0);
    return TakeCalculator().computeTake(flux, 1, 1.0, load, 140.0, 2.46, -15.7897, 0.19488) * 0.005;
}

} // namespace

class TestChargeRun : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chargeRunReportsItsCharge_data();
    void chargeRunReportsItsCharge();
    void pressureRunHasNoChargeLines();
    void chargeOfThePressureGivesItsTake();
    void refusedDerivedLoadStopsTheRun();
    void loadInputsBringsTheChargeBack();

private:
    void run() { window_->getNavItem(kNavRunAnalysis)->trigger(); }
    void chooseCharge(const QString &explosive, const QString &weight);
    double storedTake() const
    {
        return window_->takesModel()->index(0, 4).data(Qt::EditRole).toDouble();
    }
};

void TestChargeRun::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->configWidget());
}

void TestChargeRun::cleanup()
{
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestChargeRun::chooseCharge(const QString &explosive, const QString &weight)
{
    SKRConfigWidget *form = window_->configWidget();
    form->setInputRoute(AnalysisInputs::Route::Charge);
    form->explosiveCombo_->setCurrentIndex(form->explosiveCombo_->findText(explosive));
    form->chargeWeightEdit_->setText(weight);
}

void TestChargeRun::chargeRunReportsItsCharge_data()
{
    QTest::addColumn<QString>("explosive");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<double>("factor");
    QTest::addColumn<QString>("lines");
    QTest::newRow("TNT") << "TNT"
                         << "10" << 1.0
                         << "Route: Charge weight per delay\n"
                            "Charge Weight per Delay (lb): 10\n"
                            "Explosive: TNT (TNT equivalence 1)\n"
                            "Derived Pressure Load (psi): %1 at 140 ft";
    QTest::newRow("ANFO") << "ANFO"
                          << "2.5" << 0.82
                          << "Route: Charge weight per delay\n"
                             "Charge Weight per Delay (lb): 2.5\n"
                             "Explosive: ANFO (TNT equivalence 0.82)\n"
                             "Derived Pressure Load (psi): %1 at 140 ft";
}

// The summary's pressure load is the derived one; the charge's lines follow the take line, and
// the take is the take of the derived load.
void TestChargeRun::chargeRunReportsItsCharge()
{
    QFETCH(QString, explosive);
    QFETCH(QString, weight);
    QFETCH(double, factor);
    QFETCH(QString, lines);
    chooseCharge(explosive, weight);
    const double load = TakeCalculator::pressureAtDistance(weight.toDouble() * factor, 140.0,
                                                           SiteConstants::defaults());
    window_->outputs.clear();
    run();
    QVERIFY2(boxes_.seen.isEmpty(), boxes_.seen.isEmpty() ? "" : qPrintable(boxes_.seen[0].text));
    const QString loadText = QString::number(load, 'g', 6);
    const QStringList chargeLines = lines.arg(loadText).split(QLatin1Char('\n'));
    QCOMPARE(window_->outputs.size(), 9);
    QCOMPARE(window_->outputs[1].second, QStringLiteral("Blast Number: 1"));
    QVERIFY(window_->outputs[2].second.startsWith(QStringLiteral("Pressure Load (psi): ") +
                                                  loadText + QLatin1Char('\n')));
    QVERIFY(window_->outputs[2].second.contains(QStringLiteral("\nPressure Distance (ft): 140\n")));
    const double take = takeWithLoad(load);
    QCOMPARE(window_->outputs[3].second, QStringLiteral("Take: ") + QString::number(take, 'g', 6));
    for (int i = 0; i < chargeLines.size(); ++i)
        QCOMPARE(window_->outputs[4 + i].second, chargeLines.at(i));
    QCOMPARE(window_->outputs[8].second, QStringLiteral("\n"));
    SKR_COMPARE_BITS(storedTake(), take);
}

// On the pressure route the report is what it always was: no line of a charge.
void TestChargeRun::pressureRunHasNoChargeLines()
{
    // A charge set up but not chosen changes nothing.
    chooseCharge(QStringLiteral("C-4"), QStringLiteral("500"));
    window_->configWidget()->setInputRoute(AnalysisInputs::Route::Pressure);
    window_->outputs.clear();
    run();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(window_->outputs.size(), 5);
    QVERIFY(window_->outputs[2].second.startsWith(QStringLiteral("Pressure Load (psi): 20\n")));
    QCOMPARE(window_->outputs[3].second, QStringLiteral("Take: 0.359918"));
    for (const auto &output : window_->outputs) {
        QVERIFY(!output.second.contains(QStringLiteral("Route:")));
        QVERIFY(!output.second.contains(QStringLiteral("Charge Weight")));
    }
    SKR_COMPARE_BITS(storedTake(), kDefaultTake);
    QVERIFY(AnalysisRun::chargeLines(window_->configWidget()->analysisInputs()).size() == 4);
}

// The charge whose law gives the default pressure load at the pressure distance gives the
// default take, within 1e-12 relative.
void TestChargeRun::chargeOfThePressureGivesItsTake()
{
    const double weight = TakeCalculator::chargeWeightFor(20.0, 140.0, SiteConstants::defaults());
    chooseCharge(QStringLiteral("TNT"), TakeInputs::exactText(weight));
    run();
    QVERIFY(boxes_.seen.isEmpty());
    const double take = storedTake();
    QVERIFY2(std::fabs(take - kDefaultTake) <= 1e-12 * kDefaultTake,
             qPrintable(QString::number(take, 'g', 17)));
}

// A derived load beyond what the pressure field accepts stops the run with a message, as a
// refused field does, and nothing is stored.
void TestChargeRun::refusedDerivedLoadStopsTheRun()
{
    chooseCharge(QStringLiteral("TNT"), QStringLiteral("100000"));
    window_->configWidget()->pressureDistanceEdit_->setText(QStringLiteral("10"));
    window_->outputs.clear();
    run();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen[0].icon, QMessageBox::Critical);
    QVERIFY2(boxes_.seen[0].text.startsWith(
                 QStringLiteral("The pressure load derived from the charge weight per delay is ")),
             qPrintable(boxes_.seen[0].text));
    QVERIFY(boxes_.seen[0].text.contains(
        QStringLiteral("Pressure Load (psi) must be a number from 0 to 1000.")));
    QCOMPARE(window_->focusWidget(), window_->configWidget()->chargeWeightEdit_);
    QCOMPARE(window_->takesModel()->rowCount(), 0);
    QVERIFY(window_->outputs.isEmpty());
}

// Load Inputs of a result computed from a charge brings the route and the charge back (a
// hand-typed factor included), and undo takes the form back to the pressure entered since.
void TestChargeRun::loadInputsBringsTheChargeBack()
{
    SKRConfigWidget *form = window_->configWidget();
    chooseCharge(QStringLiteral("ANFO"), QStringLiteral("3.25"));
    form->tntFactorEdit_->setText(QStringLiteral("0.79"));
    run();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(window_->takesModel()->rowCount(), 1);

    form->setInputRoute(AnalysisInputs::Route::Pressure);
    form->pressureLoadEdit_->setText(QStringLiteral("31.5"));
    window_->takesView()->selectRow(0);
    window_->loadInputsAction()->trigger();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(form->inputRoute(), AnalysisInputs::Route::Charge);
    QCOMPARE(form->chargeWeightEdit_->text(), QStringLiteral("3.25"));
    QCOMPARE(form->explosiveCombo_->currentText(), QStringLiteral("ANFO"));
    QCOMPARE(form->tntFactorEdit_->text(), QStringLiteral("0.79"));
    const AnalysisInputs loaded = form->analysisInputs();
    QVERIFY(loaded.valid);
    SKR_COMPARE_BITS(loaded.pressureLoad, TakeCalculator::pressureAtDistance(
                                              3.25 * 0.79, 140.0, SiteConstants::defaults()));

    window_->undoAction()->trigger();
    QCOMPARE(form->inputRoute(), AnalysisInputs::Route::Pressure);
    QCOMPARE(form->pressureLoadEdit_->text(), QStringLiteral("31.5"));
}

SKR_TEST_MAIN(TestChargeRun)
#include "tst_chargerun.moc"
