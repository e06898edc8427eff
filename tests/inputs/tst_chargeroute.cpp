// The charge route of the input form: a charge weight per delay and its explosive in place of
// the pressure load, which the form derives at the pressure distance.

#include "inputs/numbervalidator.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/explosives.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takecalculator.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

SKRSettings &settings()
{
    return SKRSettings::instance();
}

double readBack(const QString &text)
{
    double value = std::nan("");
    if (!NumberValidator::readNumber(text, &value))
        return std::nan("");
    return value;
}

} // namespace

class TestChargeRoute : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void routeSwitchShowsItsFields();
    void derivedPressureIsBitExact_data();
    void derivedPressureIsBitExact();
    void explosiveSetsItsFactor();
    void pressureRouteIsUnchanged();
    void refusedChargeInputs_data();
    void refusedChargeInputs();
    void resetReturnsToPressureRoute();
    void restoredStateBringsBackTheRoute();

private:
    void openDatabase();
    void restart();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SKRConfigWidget> form_;
};

void TestChargeRoute::openDatabase()
{
    SKRDbMgr &manager = SKRDbMgr::instance();
    QCOMPARE(manager.open(dir_->filePath(QStringLiteral("skrdb")).toUtf8()), 0);
    settings().initDbSettings(manager.db(), manager.model(SKRDbMgr::SETTINGS_MODEL));
}

void TestChargeRoute::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    openDatabase();
    form_ = std::make_unique<SKRConfigWidget>();
}

void TestChargeRoute::cleanup()
{
    form_.reset();
}

void TestChargeRoute::restart()
{
    form_.reset();
    openDatabase();
    form_ = std::make_unique<SKRConfigWidget>();
}

// The route box shows the fields of its route only: the charge, its explosive and factor, and
// the derived load in place of the pressure load. The choice is stored and kept.
void TestChargeRoute::routeSwitchShowsItsFields()
{
    SKRConfigWidget &form = *form_;
    const QList<QWidget *> chargeOnly = {form.chargeWeightLabel_,  form.chargeWeightEdit_,
                                         form.explosiveLabel_,     form.explosiveCombo_,
                                         form.tntFactorLabel_,     form.tntFactorEdit_,
                                         form.derivedPressureEdit_};
    QCOMPARE(form.inputRouteCombo_->count(), 2);
    QCOMPARE(form.inputRouteCombo_->itemText(0), QStringLiteral("Pressure at a distance"));
    QCOMPARE(form.inputRouteCombo_->itemText(1), QStringLiteral("Charge weight per delay"));
    QCOMPARE(form.inputRoute(), AnalysisInputs::Route::Pressure);
    QCOMPARE(form.inputRouteCombo_->currentIndex(), 0);
    QCOMPARE(form.inputRouteLabel_->text(), QStringLiteral("Route:"));
    QCOMPARE(form.chargeWeightLabel_->text(), QStringLiteral("Charge Weight per Delay (lb):"));
    QCOMPARE(form.explosiveLabel_->text(), QStringLiteral("Explosive:"));
    QCOMPARE(form.tntFactorLabel_->text(), QStringLiteral("TNT Equivalence:"));
    QCOMPARE(form.explosiveCombo_->count(), int(Explosives::all().size()));
    QCOMPARE(form.explosiveCombo_->itemText(0), QStringLiteral("TNT"));

    const auto check = [&](bool charge) {
        for (QWidget *widget : chargeOnly)
            QVERIFY2(widget->isHidden() == !charge, qPrintable(widget->objectName()));
        QCOMPARE(form.pressureLoadEdit_->isHidden(), charge);
        QCOMPARE(form.label_5->isHidden(), false);
        QCOMPARE(form.pressureDistanceEdit_->isHidden(), false);
    };
    check(false);
    form.inputRouteCombo_->setCurrentIndex(1);
    QCOMPARE(settings().value(SKRSettings::INPUT_ROUTE).toString(), QStringLiteral("charge"));
    QCOMPARE(form.inputRoute(), AnalysisInputs::Route::Charge);
    check(true);

    restart();
    SKRConfigWidget &again = *form_;
    QCOMPARE(again.inputRouteCombo_->currentIndex(), 1);
    for (QWidget *widget : {static_cast<QWidget *>(again.chargeWeightEdit_),
                            static_cast<QWidget *>(again.derivedPressureEdit_)})
        QVERIFY(!widget->isHidden());
    QVERIFY(again.pressureLoadEdit_->isHidden());
    again.setInputRoute(AnalysisInputs::Route::Pressure);
    QCOMPARE(settings().value(SKRSettings::INPUT_ROUTE).toString(), QStringLiteral("pressure"));
    QVERIFY(again.chargeWeightEdit_->isHidden());
    QVERIFY(!again.pressureLoadEdit_->isHidden());
}

void TestChargeRoute::derivedPressureIsBitExact_data()
{
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("explosive");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<bool>("siteLaw");
    QTest::newRow("10 lb TNT at 140 ft") << "10"
                                         << "TNT"
                                         << "140" << false;
    QTest::newRow("250.5 lb ANFO at 300 ft") << "250.5"
                                             << "ANFO"
                                             << "300" << false;
    QTest::newRow("1.25 lb C-4 at 20 ft") << "1.25"
                                          << "C-4"
                                          << "20" << false;
    QTest::newRow("40 lb emulsion, site law") << "40"
                                              << "Emulsion"
                                              << "150" << true;
}

// The load shown is pressureAtDistance(weight * factor, distance, site constants) to the last
// bit, and the run's record carries it with the charge it came from.
void TestChargeRoute::derivedPressureIsBitExact()
{
    QFETCH(QString, weight);
    QFETCH(QString, explosive);
    QFETCH(QString, distance);
    QFETCH(bool, siteLaw);
    SiteConstants constants = SiteConstants::defaults();
    if (siteLaw) {
        constants.pressureCoefficient = 2210.5;
        constants.pressureExponent = 1.21;
        settings().setValue(SKRSettings::SITE_PRESSURE_COEFFICIENT, 2210.5);
        settings().setValue(SKRSettings::SITE_PRESSURE_EXPONENT, 1.21);
    }
    QVERIFY(SKRConfigWidget::storedSiteConstants() == constants);
    SKRConfigWidget &form = *form_;
    form.setInputRoute(AnalysisInputs::Route::Charge);
    form.explosiveCombo_->setCurrentIndex(form.explosiveCombo_->findText(explosive));
    form.chargeWeightEdit_->setText(weight);
    form.pressureDistanceEdit_->setText(distance);

    const double factor = Explosives::factorOf(explosive);
    const double expected = TakeCalculator::pressureAtDistance(readBack(weight) * factor,
                                                               readBack(distance), constants);
    QVERIFY(expected > 0 && expected < 1000);
    SKR_COMPARE_BITS(readBack(form.derivedPressureEdit_->text()), expected);
    SKR_COMPARE_BITS(form.derivedPressureLoad(), expected);

    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    QCOMPARE(inputs.route, AnalysisInputs::Route::Charge);
    SKR_COMPARE_BITS(inputs.pressureLoad, expected);
    SKR_COMPARE_BITS(inputs.chargeWeight, readBack(weight));
    SKR_COMPARE_BITS(inputs.tntFactor, factor);
    SKR_COMPARE_BITS(inputs.pressureDistance, readBack(distance));
    QCOMPARE(inputs.explosive, explosive);
    // The pressure load the user entered on the other route is left as it was.
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("20"));
}

// Choosing an explosive puts its listed factor in the field; a factor typed by hand is kept,
// also across a restart, until another explosive is chosen.
void TestChargeRoute::explosiveSetsItsFactor()
{
    SKRConfigWidget &form = *form_;
    form.setInputRoute(AnalysisInputs::Route::Charge);
    QCOMPARE(form.explosiveCombo_->currentText(), QStringLiteral("TNT"));
    QCOMPARE(form.tntFactorEdit_->text(), QStringLiteral("1"));
    form.explosiveCombo_->setCurrentIndex(form.explosiveCombo_->findText(QStringLiteral("ANFO")));
    QCOMPARE(settings().value(SKRSettings::EXPLOSIVE).toString(), QStringLiteral("ANFO"));
    QCOMPARE(form.tntFactorEdit_->text(), QStringLiteral("0.82"));
    QCOMPARE(settings().value(SKRSettings::TNT_FACTOR).toString(), QStringLiteral("0.82"));

    form.tntFactorEdit_->setText(QStringLiteral("0.79"));
    QCOMPARE(settings().value(SKRSettings::TNT_FACTOR).toString(), QStringLiteral("0.79"));
    restart();
    QCOMPARE(form_->explosiveCombo_->currentText(), QStringLiteral("ANFO"));
    QCOMPARE(form_->tntFactorEdit_->text(), QStringLiteral("0.79"));
    SKR_COMPARE_BITS(form_->analysisInputs().tntFactor, 0.79);

    form_->explosiveCombo_->setCurrentIndex(
        form_->explosiveCombo_->findText(QStringLiteral("C-4")));
    QCOMPARE(form_->tntFactorEdit_->text(), QStringLiteral("1.34"));
    QCOMPARE(settings().value(SKRSettings::EXPLOSIVE).toString(), QStringLiteral("C-4"));
}

// On the pressure route the charge's settings change nothing: the record is the entered load,
// without a charge.
void TestChargeRoute::pressureRouteIsUnchanged()
{
    SKRConfigWidget &form = *form_;
    form.pressureLoadEdit_->setText(QStringLiteral("31.0625"));
    settings().setValue(SKRSettings::CHARGE_WEIGHT, QStringLiteral("5000"));
    settings().setValue(SKRSettings::EXPLOSIVE, QStringLiteral("C-4"));
    settings().setValue(SKRSettings::TNT_FACTOR, QStringLiteral("abc"));
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    QCOMPARE(inputs.route, AnalysisInputs::Route::Pressure);
    SKR_COMPARE_BITS(inputs.pressureLoad, 31.0625);
    SKR_COMPARE_BITS(inputs.chargeWeight, 0.0);
    SKR_COMPARE_BITS(inputs.tntFactor, 1.0);
    QVERIFY(inputs.explosive.isEmpty());
    QCOMPARE(form.invalidField(), nullptr);
}

void TestChargeRoute::refusedChargeInputs_data()
{
    QTest::addColumn<QString>("weight");
    QTest::addColumn<QString>("factor");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("message");
    QTest::newRow("load above 1000 psi")
        << "100000"
        << "1"
        << "1"
        << "chargeWeightEdit_"
        << "The pressure load derived from the charge weight per delay is 240793 psi at 1 "
           "ft. Pressure Load (psi) must be a number from 0 to 1000. Use a smaller charge or a "
           "greater pressure distance.";
    QTest::newRow("distance 0")
        << "10"
        << "1"
        << "0"
        << "pressureDistanceEdit_"
        << "No pressure load can be derived from the charge weight per delay: Pressure Distance "
           "(ft) must be greater than 0.";
    QTest::newRow("weight no number")
        << "ten"
        << "1"
        << "140"
        << "chargeWeightEdit_"
        << "Charge Weight per Delay (lb) must be a number from 0 to 100000.";
    QTest::newRow("factor 0") << "10"
                              << "0"
                              << "140"
                              << "tntFactorEdit_"
                              << "TNT Equivalence must be a number from 0.01 to 10.";
}

// A charge the run cannot use is refused as the form's other inputs are: a message naming
// the value and the field to go to. The pressure load field is no input on this route.
void TestChargeRoute::refusedChargeInputs()
{
    QFETCH(QString, weight);
    QFETCH(QString, factor);
    QFETCH(QString, distance);
    QFETCH(QString, problem);
    QFETCH(QString, message);
    SKRConfigWidget &form = *form_;
    form.setInputRoute(AnalysisInputs::Route::Charge);
    settings().setValue(SKRSettings::PRESSURE_LOAD, QStringLiteral("not used"));
    settings().setValue(SKRSettings::CHARGE_WEIGHT, weight);
    settings().setValue(SKRSettings::TNT_FACTOR, factor);
    settings().setValue(SKRSettings::PRESSURE_DISTANCE, distance);
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY(!inputs.valid);
    QCOMPARE(inputs.errorMessage, message);
    QVERIFY(form.problemWidget());
    QCOMPARE(form.problemWidget()->objectName(), problem);

    // Back on the pressure route the pressure load is an input again, and refused.
    form.setInputRoute(AnalysisInputs::Route::Pressure);
    QVERIFY(!form.analysisInputs().valid);
    QCOMPARE(form.problemWidget(), form.pressureLoadEdit_);
}

// Reset All Input to Defaults takes the route back to the pressure route and the charge to its
// defaults.
void TestChargeRoute::resetReturnsToPressureRoute()
{
    SKRConfigWidget &form = *form_;
    form.setInputRoute(AnalysisInputs::Route::Charge);
    form.explosiveCombo_->setCurrentIndex(form.explosiveCombo_->findText(QStringLiteral("ANFO")));
    form.chargeWeightEdit_->setText(QStringLiteral("55"));
    settings().resetInputsToDefaults();
    form.resetInputs();
    QCOMPARE(settings().value(SKRSettings::INPUT_ROUTE).toString(), QStringLiteral("pressure"));
    QCOMPARE(form.inputRoute(), AnalysisInputs::Route::Pressure);
    QCOMPARE(form.inputRouteCombo_->currentIndex(), 0);
    QVERIFY(form.chargeWeightEdit_->isHidden());
    QVERIFY(!form.pressureLoadEdit_->isHidden());
    QCOMPARE(form.chargeWeightEdit_->text(), QStringLiteral("10"));
    QCOMPARE(form.explosiveCombo_->currentText(), QStringLiteral("TNT"));
    QCOMPARE(form.tntFactorEdit_->text(), QStringLiteral("1"));
    QCOMPARE(settings().value(SKRSettings::EXPLOSIVE).toString(), QStringLiteral("TNT"));
}

// A state put back (the undo of Load Inputs, Split Evenly) brings back the route and the
// charge with the other inputs.
void TestChargeRoute::restoredStateBringsBackTheRoute()
{
    SKRConfigWidget &form = *form_;
    form.setInputRoute(AnalysisInputs::Route::Charge);
    form.explosiveCombo_->setCurrentIndex(form.explosiveCombo_->findText(QStringLiteral("C-4")));
    form.chargeWeightEdit_->setText(QStringLiteral("12.5"));
    const SKRConfigWidget::InputsState charged = form.inputsState();

    form.setInputRoute(AnalysisInputs::Route::Pressure);
    form.explosiveCombo_->setCurrentIndex(form.explosiveCombo_->findText(QStringLiteral("TNT")));
    form.chargeWeightEdit_->setText(QStringLiteral("3"));
    QVERIFY(form.inputsState() != charged);

    QVERIFY(form.restoreInputs(charged));
    QVERIFY(form.inputsState() == charged);
    QCOMPARE(form.inputRoute(), AnalysisInputs::Route::Charge);
    QCOMPARE(form.inputRouteCombo_->currentIndex(), 1);
    QVERIFY(!form.chargeWeightEdit_->isHidden());
    QCOMPARE(form.chargeWeightEdit_->text(), QStringLiteral("12.5"));
    QCOMPARE(form.explosiveCombo_->currentText(), QStringLiteral("C-4"));
    QCOMPARE(form.tntFactorEdit_->text(), QStringLiteral("1.34"));
}

SKR_TEST_MAIN(TestChargeRoute)
#include "tst_chargeroute.moc"
