// The input form in the ledger's units: a US ledger's form as it always was, a metric ledger's
// labels naming metric units, metric values typed and stored in US units, stored values shown
// back in metric units without a write, the strata's flux per metre, refusals in metric units,
// and the choice kept with the ledger and undone as one step.

#include "inputs/numbervalidator.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "inputs/unitfields.h"
#include "ledger/skrdbmgr.h"
#include "ledger/stratummodel.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/unitsystem.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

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

// The fields with a unit: setting, label as a US ledger shows it, label of a metric ledger.
struct UnitLabel
{
    SKRSettings::SettingId setting;
    UnitSystem::Quantity quantity;
    const char *us;
    const char *metric;
};

const UnitLabel kLabels[] = {
    {SKRSettings::PRESSURE_LOAD, UnitSystem::Pressure,
     "Pressure Load (psi):", "Pressure Load (kPa):"},
    {SKRSettings::PRESSURE_DISTANCE, UnitSystem::Length,
     "Pressure Distance (ft):", "Pressure Distance (m):"},
    {SKRSettings::FISH_SPEED, UnitSystem::Speed, "Fish Speed (ft/s):", "Fish Speed (m/s):"},
    {SKRSettings::BIN_SIZE, UnitSystem::Length, "Bin Size (ft):", "Bin Size (m):"},
    {SKRSettings::CHARGE_WEIGHT, UnitSystem::Mass,
     "Charge Weight per Delay (lb):", "Charge Weight per Delay (kg):"},
};

} // namespace

class TestUnitEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void usLedgerIsUnchanged();
    void metricLedgerNamesMetricUnits();
    void typedMetricValuesStoreUsValues_data();
    void typedMetricValuesStoreUsValues();
    void storedValuesShowInMetricWithoutWrites();
    void loadedInputsShowInMetric();
    void strataFluxPerMetre();
    void refusalsInMetricUnits();
    void derivedLoadInKiloPascals();
    void choiceIsKeptAndUndoable();

private:
    void openDatabase();
    void restart();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SKRConfigWidget> form_;
};

void TestUnitEntry::openDatabase()
{
    SKRDbMgr &manager = SKRDbMgr::instance();
    QCOMPARE(manager.open(dir_->filePath(QStringLiteral("skrdb")).toUtf8()), 0);
    settings().initDbSettings(manager.db(), manager.model(SKRDbMgr::SETTINGS_MODEL));
}

void TestUnitEntry::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    openDatabase();
    form_ = std::make_unique<SKRConfigWidget>();
}

void TestUnitEntry::cleanup()
{
    form_.reset();
}

void TestUnitEntry::restart()
{
    form_.reset();
    openDatabase();
    form_ = std::make_unique<SKRConfigWidget>();
}

// A ledger that never chose its units is US customary: the labels, the edits, the strata's
// header and the run's inputs are what they always were.
void TestUnitEntry::usLedgerIsUnchanged()
{
    SKRConfigWidget &form = *form_;
    QCOMPARE(settings().value(SKRSettings::UNIT_SYSTEM).toString(), QStringLiteral("us"));
    QCOMPARE(form.unitSystem(), UnitSystem::UsCustomary);
    for (const UnitLabel &entry : kLabels) {
        const SKRConfigWidget::Field *field = SKRConfigWidget::field(entry.setting);
        QCOMPARE(form.fieldLabel(*field)->text(), QString::fromLatin1(entry.us));
        QCOMPARE(form.shownFieldWidget(*field), form.fieldWidget(*field));
        QVERIFY(form.unitFields()->metricEdit(*field)->isHidden());
    }
    QVERIFY(!form.pressureLoadEdit_->isHidden());
    QCOMPARE(form.strataModel()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Fish Flux (fish/(ft*s))"));
    form.pressureLoadEdit_->setText(QStringLiteral("12.5"));
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("12.5"));
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    SKR_COMPARE_BITS(inputs.pressureLoad, 12.5);
    QCOMPARE(form.fieldMessage(*SKRConfigWidget::field(SKRSettings::PRESSURE_LOAD)),
             QStringLiteral("Pressure Load (psi) must be a number from 0 to 1000."));
}

void TestUnitEntry::metricLedgerNamesMetricUnits()
{
    SKRConfigWidget &form = *form_;
    form.setUnitSystem(UnitSystem::Metric);
    QCOMPARE(settings().value(SKRSettings::UNIT_SYSTEM).toString(), QStringLiteral("metric"));
    QCOMPARE(form.unitSystem(), UnitSystem::Metric);
    for (const UnitLabel &entry : kLabels) {
        const SKRConfigWidget::Field *field = SKRConfigWidget::field(entry.setting);
        QCOMPARE(form.fieldLabel(*field)->text(), QString::fromLatin1(entry.metric));
        QCOMPARE(form.shownFieldWidget(*field), form.unitFields()->metricEdit(*field));
        // The bound edit never shows in a metric ledger; the metric one shows on its route.
        QVERIFY(form.fieldWidget(*field)->isHidden());
        QCOMPARE(form.unitFields()->metricEdit(*field)->isHidden(),
                 entry.setting == SKRSettings::CHARGE_WEIGHT);
    }
    // Fields without a unit keep their labels.
    QCOMPARE(form.label_7->text(), QStringLiteral("Species Proportion:"));
    QCOMPARE(form.label->text(), QStringLiteral("Intercept:"));
    QCOMPARE(form.strataModel()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Fish Flux (fish/(m*s))"));
    form.setInputRoute(AnalysisInputs::Route::Charge);
    QVERIFY(!form.unitFields()
                 ->metricEdit(*SKRConfigWidget::field(SKRSettings::CHARGE_WEIGHT))
                 ->isHidden());
    QVERIFY(form.unitFields()
                ->metricEdit(*SKRConfigWidget::field(SKRSettings::PRESSURE_LOAD))
                ->isHidden());
    QVERIFY(form.chargeWeightEdit_->isHidden());
}

void TestUnitEntry::typedMetricValuesStoreUsValues_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("distance");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("binSize");
    QTest::newRow("round") << "100"
                           << "42"
                           << "0.7"
                           << "3";
    QTest::newRow("decimals") << "137.9"
                              << "12.5"
                              << "0.3048"
                              << "1.52";
    QTest::newRow("comma") << "68,95"
                           << "30,48"
                           << "1,5"
                           << "2,5";
}

// What a metric ledger stores is the typed value converted to US units, the run's inputs are
// those values to the last bit, and the metric edits show what was typed.
void TestUnitEntry::typedMetricValuesStoreUsValues()
{
    QFETCH(QString, load);
    QFETCH(QString, distance);
    QFETCH(QString, speed);
    QFETCH(QString, binSize);
    SKRConfigWidget &form = *form_;
    form.setUnitSystem(UnitSystem::Metric);
    const std::pair<SKRSettings::SettingId, QString> typed[] = {
        {SKRSettings::PRESSURE_LOAD, load},
        {SKRSettings::PRESSURE_DISTANCE, distance},
        {SKRSettings::FISH_SPEED, speed},
        {SKRSettings::BIN_SIZE, binSize}};
    for (const auto &[setting, text] : typed) {
        QLineEdit *edit = form.unitFields()->metricEdit(*SKRConfigWidget::field(setting));
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Leaving the fields makes a decimal comma a period.
    form.commitPendingEdits();
    for (const auto &[setting, text] : typed) {
        QString shown = text;
        shown.replace(QLatin1Char(','), QLatin1Char('.'));
        UnitSystem::Quantity quantity;
        QVERIFY(UnitFields::quantityOf(setting, &quantity));
        const double us = UnitSystem::toUs(readBack(shown), quantity, UnitSystem::Metric);
        const QString stored = settings().value(setting).toString();
        SKR_COMPARE_BITS(readBack(stored), us);
        QCOMPARE(form.unitFields()->metricEdit(*SKRConfigWidget::field(setting))->text(), shown);
        QVERIFY(!form.isMarked(*SKRConfigWidget::field(setting)));
    }
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    const auto us = [](const QString &text, UnitSystem::Quantity quantity) {
        QString number = text;
        number.replace(QLatin1Char(','), QLatin1Char('.'));
        return UnitSystem::toUs(readBack(number), quantity, UnitSystem::Metric);
    };
    SKR_COMPARE_BITS(inputs.pressureLoad, us(load, UnitSystem::Pressure));
    SKR_COMPARE_BITS(inputs.pressureDistance, us(distance, UnitSystem::Length));
    SKR_COMPARE_BITS(inputs.fishSpeed, us(speed, UnitSystem::Speed));
    SKR_COMPARE_BITS(inputs.binSize, us(binSize, UnitSystem::Length));
}

// A value stored in US units shows converted in a metric ledger, and neither the change of
// units nor the showing writes a field's setting.
void TestUnitEntry::storedValuesShowInMetricWithoutWrites()
{
    SKRConfigWidget &form = *form_;
    form.pressureLoadEdit_->setText(QStringLiteral("7.25"));
    form.pressureDistanceEdit_->setText(QStringLiteral("140"));
    const SKRConfigWidget::InputsState before = form.inputsState();
    form.setUnitSystem(UnitSystem::Metric);
    SKRConfigWidget::InputsState after = form.inputsState();
    QCOMPARE(after.settings.back().first, SKRSettings::UNIT_SYSTEM);
    after.settings.back() = before.settings.back();
    QVERIFY(after == before);
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("7.25"));
    const UnitFields &units = *form.unitFields();
    QCOMPARE(units.metricEdit(*SKRConfigWidget::field(SKRSettings::PRESSURE_LOAD))->text(),
             UnitSystem::text(7.25, UnitSystem::Pressure, UnitSystem::Metric));
    QCOMPARE(units.metricEdit(*SKRConfigWidget::field(SKRSettings::PRESSURE_DISTANCE))->text(),
             QStringLiteral("42.672"));
    // Leaving the fields untouched stores nothing either.
    form.commitPendingEdits();
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("7.25"));
    QCOMPARE(settings().value(SKRSettings::PRESSURE_DISTANCE).toString(), QStringLiteral("140"));
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    SKR_COMPARE_BITS(inputs.pressureLoad, 7.25);
    SKR_COMPARE_BITS(inputs.pressureDistance, 140.0);
}

// Load Inputs puts the stored US values back exactly; the metric edits show them converted.
void TestUnitEntry::loadedInputsShowInMetric()
{
    SKRConfigWidget &form = *form_;
    form.setUnitSystem(UnitSystem::Metric);
    TakeInputs inputs;
    inputs.pressureLoad = 14.503773773020923;
    inputs.pressureDistance = 100.0 / 3.0;
    inputs.mortProbIntercept = -3.5;
    inputs.mortProbSlope = 1.25;
    inputs.speciesProportion = 0.5;
    inputs.fishSpeed = 2.5;
    inputs.binSize = 10.0;
    inputs.binsCount = 10;
    inputs.downriverBinsCount = 10;
    inputs.strata = QStringLiteral("1-10:0.25");
    QVERIFY(form.loadInputs(inputs, QDate(2026, 5, 1), 2));
    SKR_COMPARE_BITS(readBack(settings().value(SKRSettings::PRESSURE_LOAD).toString()),
                     14.503773773020923);
    SKR_COMPARE_BITS(readBack(settings().value(SKRSettings::PRESSURE_DISTANCE).toString()),
                     100.0 / 3.0);
    const UnitFields &units = *form.unitFields();
    QCOMPARE(units.metricEdit(*SKRConfigWidget::field(SKRSettings::PRESSURE_LOAD))->text(),
             QStringLiteral("100"));
    QCOMPARE(units.metricEdit(*SKRConfigWidget::field(SKRSettings::BIN_SIZE))->text(),
             QStringLiteral("3.048"));
    QCOMPARE(units.metricEdit(*SKRConfigWidget::field(SKRSettings::FISH_SPEED))->text(),
             QStringLiteral("0.762"));
}

// The strata table shows and takes the flux per metre in a metric ledger, and keeps it per
// foot.
void TestUnitEntry::strataFluxPerMetre()
{
    SKRConfigWidget &form = *form_;
    StratumModel *model = form.strataModel();
    QVERIFY(model->rowCount() > 0);
    const QModelIndex flux = model->index(0, 3);
    QVERIFY(model->setData(flux, 0.25));
    QAbstractItemDelegate *delegate = form.strataTableView_->itemDelegateForColumn(3);
    auto *styled = dynamic_cast<QStyledItemDelegate *>(delegate);
    QVERIFY(styled);
    QCOMPARE(styled->displayText(model->data(flux), QLocale::c()), QStringLiteral("0.25"));

    form.setUnitSystem(UnitSystem::Metric);
    QCOMPARE(styled->displayText(model->data(flux), QLocale::c()),
             UnitSystem::text(0.25, UnitSystem::Flux, UnitSystem::Metric));
    std::unique_ptr<QWidget> editor(
        delegate->createEditor(form.strataTableView_->viewport(), {}, flux));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(edit);
    delegate->setEditorData(edit, flux);
    QCOMPARE(edit->text(), UnitSystem::text(0.25, UnitSystem::Flux, UnitSystem::Metric));
    edit->setText(QStringLiteral("1.5"));
    delegate->setModelData(edit, model, flux);
    SKR_COMPARE_BITS(model->data(flux, Qt::EditRole).toDouble(), 1.5 * 0.3048);
    QCOMPARE(styled->displayText(model->data(flux), QLocale::c()), QStringLiteral("1.5"));
    // The run's flux is the stored one, per foot.
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    SKR_COMPARE_BITS(inputs.strata.front().flux, 1.5 * 0.3048);
}

// A value out of range is refused in the units it was typed in, and the problem is the edit
// the user sees.
void TestUnitEntry::refusalsInMetricUnits()
{
    SKRConfigWidget &form = *form_;
    form.setUnitSystem(UnitSystem::Metric);
    const SKRConfigWidget::Field *load = SKRConfigWidget::field(SKRSettings::PRESSURE_LOAD);
    QLineEdit *edit = form.unitFields()->metricEdit(*load);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7000"));
    QVERIFY(form.isMarked(*load));
    const QString message =
        QStringLiteral("Pressure Load (kPa) must be a number from 0 to 6894.75729316836.");
    QCOMPARE(form.fieldMessage(*load), message);
    QCOMPARE(edit->toolTip(), message);
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY(!inputs.valid);
    QCOMPARE(inputs.errorMessage, message);
    QCOMPARE(form.problemWidget(), edit);
    // At the top of the range it is taken, though converted it may be a bit above 1000 psi.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("6894.75729316836"));
    QVERIFY(!form.isMarked(*load));
    QVERIFY2(form.analysisInputs().valid, qPrintable(form.analysisInputs().errorMessage));
    const SKRConfigWidget::Field *distance = SKRConfigWidget::field(SKRSettings::PRESSURE_DISTANCE);
    form.unitFields()->metricEdit(*distance)->selectAll();
    QTest::keyClicks(form.unitFields()->metricEdit(*distance), QStringLiteral("304.8"));
    QVERIFY2(form.analysisInputs().valid, qPrintable(form.analysisInputs().errorMessage));
}

// On the charge route the weight is typed in kg and the derived load shown in kPa; the load is
// the one the weight in lb gives.
void TestUnitEntry::derivedLoadInKiloPascals()
{
    SKRConfigWidget &form = *form_;
    form.setUnitSystem(UnitSystem::Metric);
    form.setInputRoute(AnalysisInputs::Route::Charge);
    QLineEdit *weight =
        form.unitFields()->metricEdit(*SKRConfigWidget::field(SKRSettings::CHARGE_WEIGHT));
    weight->selectAll();
    QTest::keyClicks(weight, QStringLiteral("5"));
    QLineEdit *distance =
        form.unitFields()->metricEdit(*SKRConfigWidget::field(SKRSettings::PRESSURE_DISTANCE));
    distance->selectAll();
    QTest::keyClicks(distance, QStringLiteral("30"));
    const double pounds = 5 / 0.45359237;
    const double feet = 30 / 0.3048;
    SKR_COMPARE_BITS(readBack(settings().value(SKRSettings::CHARGE_WEIGHT).toString()), pounds);
    const double load =
        TakeCalculator::pressureAtDistance(pounds * 1.0, feet, SiteConstants::defaults());
    SKR_COMPARE_BITS(form.derivedPressureLoad(), load);
    QCOMPARE(form.derivedPressureEdit_->text(),
             UnitSystem::text(load, UnitSystem::Pressure, UnitSystem::Metric));
    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    SKR_COMPARE_BITS(inputs.chargeWeight, pounds);
    SKR_COMPARE_BITS(inputs.pressureLoad, load);
}

// The units are the ledger's: kept at the next start, and one step on the undo stack.
void TestUnitEntry::choiceIsKeptAndUndoable()
{
    QUndoStack stack;
    form_->setUndoStack(&stack);
    form_->setUnitSystem(UnitSystem::Metric);
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), QStringLiteral("Metric Units"));
    // Choosing the units in use again is no step.
    form_->setUnitSystem(UnitSystem::Metric);
    QCOMPARE(stack.count(), 1);
    stack.undo();
    QCOMPARE(form_->unitSystem(), UnitSystem::UsCustomary);
    QCOMPARE(settings().value(SKRSettings::UNIT_SYSTEM).toString(), QStringLiteral("us"));
    QCOMPARE(form_->label_5->text(), QStringLiteral("Pressure Load (psi):"));
    stack.redo();
    QCOMPARE(form_->unitSystem(), UnitSystem::Metric);
    QCOMPARE(form_->label_5->text(), QStringLiteral("Pressure Load (kPa):"));
    form_->setUndoStack(nullptr);

    restart();
    QCOMPARE(form_->unitSystem(), UnitSystem::Metric);
    QCOMPARE(form_->label_9->text(), QStringLiteral("Bin Size (m):"));
    QVERIFY(form_->binSizeEdit_->isHidden());
}

SKR_TEST_MAIN(TestUnitEntry)
#include "tst_unitentry.moc"
