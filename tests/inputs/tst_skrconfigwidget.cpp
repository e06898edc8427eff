#include "inputs/numbervalidator.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/skrdbmgr.h"
#include "ledger/stratummodel.h"
#include "ledger/takeinputs.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>
#include <memory>
#include <vector>

namespace {

SKRSettings &settings()
{
    return SKRSettings::instance();
}

// "1-33 34-66 67-100": the ranges of the rows in model order.
QString rangesOf(const QSqlTableModel *model)
{
    QStringList parts;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord record = model->record(row);
        parts << record.value(QStringLiteral("range_start")).toString() + QLatin1Char('-') +
                     record.value(QStringLiteral("range_end")).toString();
    }
    return parts.join(QLatin1Char(' '));
}

QList<double> fluxesOf(const QSqlTableModel *model)
{
    QList<double> fluxes;
    for (int row = 0; row < model->rowCount(); ++row)
        fluxes << model->record(row).value(QStringLiteral("flux")).toDouble();
    return fluxes;
}

// The rows as the database file holds them, in the order they were added.
QString storedRanges()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QStringLiteral("SELECT range_start, range_end FROM strata ORDER BY id")))
        return QStringLiteral("<query failed>");
    QStringList parts;
    while (query.next())
        parts << query.value(0).toString() + QLatin1Char('-') + query.value(1).toString();
    return parts.join(QLatin1Char(' '));
}

// Replaces the strata with the ranges of a text like "1-3 4-10" (flux 1 each), the way a
// user does it: the count first, then every cell.
void setStrata(SKRConfigWidget &form, const QString &ranges)
{
    const QStringList parts = ranges.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    StratumModel *model = form.strataModel();
    if (parts.isEmpty()) {
        // The form never goes below one row; empty the table behind its back.
        while (model->rowCount() > 0) {
            QVERIFY(model->removeRow(model->rowCount() - 1));
            QVERIFY(model->select());
        }
        return;
    }
    form.strataCountSpinBox_->setValue(int(parts.size()));
    QCOMPARE(model->rowCount(), int(parts.size()));
    for (int row = 0; row < parts.size(); ++row) {
        const QStringList bounds = parts.at(row).split(QLatin1Char('-'));
        QVERIFY(model->setData(model->index(row, 1), bounds.at(0).toInt()));
        QVERIFY(model->setData(model->index(row, 2), bounds.at(1).toInt()));
        QVERIFY(model->setData(model->index(row, 3), 1.0));
    }
    QCOMPARE(rangesOf(model), ranges);
}

// Runs an SQL statement on the program's connection; false if it failed.
bool execSql(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(sql);
}

// Replaces the stored strata with rows of "start end flux" triples given as SQL values, as
// a file of an older program holds them: "1, 40, 1.0; 41, 100, 'x'".
bool storeStrataRows(const QString &rows)
{
    if (!execSql(QStringLiteral("DELETE FROM strata")))
        return false;
    const QStringList parts = rows.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &row : parts) {
        if (!execSql(QStringLiteral("INSERT INTO strata (range_start, range_end, flux) VALUES (") +
                     row + QLatin1Char(')')))
            return false;
    }
    return true;
}

} // namespace

class TestSKRConfigWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formLayout();
    void fieldLimits();
    void validators_data();
    void validators();
    void focusChain();
    void fieldTable();

    void firstStartShowsDefaults();
    void editsReachSettingsAtOnce_data();
    void editsReachSettingsAtOnce();
    void everyInputSurvivesRestart();

    void evenSplit_data();
    void evenSplit();
    void raisingCountAddsPlaceholderRows();
    void loweringCountDeletesLastRows();
    void typingACountChangesRowsOnlyWhenDone();
    void verticalHeaderFollowsPositions();
    void binCountLeavesStrata_data();
    void binCountLeavesStrata();
    void typedBinCountLeavesStrata();
    void fitButtonFitsStrata_data();
    void fitButtonFitsStrata();
    void splitEvenlyIsUndoable();
    void loadInputsIsUndoable();
    void commitPendingEditsEndsTheEdit();
    void splitEvenlyButton();
    void splitEvenlyEqualsFirstStart_data();
    void splitEvenlyEqualsFirstStart();
    void resetShowsDefaultsAndRebuildsStrata();

    void strataCheck_data();
    void strataCheck();
    void failedCheckSelectsCell_data();
    void failedCheckSelectsCell();
    void selectedCellIsScrolledTo();
    void checkWhileEditingKeepsTheView();
    void fluxVector_data();
    void fluxVector();
    void scalarsComeFromSettings();
    void failedCheckLeavesEarlierRecord();
    void cellBeingEditedCounts();
    void fluxCellKeepsEveryDigit_data();
    void fluxCellKeepsEveryDigit();

    void decimalComma_data();
    void decimalComma();
    void decimalCommaInFluxCell_data();
    void decimalCommaInFluxCell();
    void fieldMarkAndRefusal_data();
    void fieldMarkAndRefusal();
    void rangeCellEditors_data();
    void rangeCellEditors();
    void unusableStrataCells_data();
    void unusableStrataCells();
    void storedBoundsDoNotWrap_data();
    void storedBoundsDoNotWrap();
    void unusableStoredCountsAreRefused_data();
    void unusableStoredCountsAreRefused();
    void strataCountBeyondRangeKeepsRows();
    void loadInputsFillsTheForm_data();
    void loadInputsFillsTheForm();

private:
    void openDatabase(const QString &path);
    std::unique_ptr<SKRConfigWidget> restart();
    // Closes the form, lets `seed` write to the database as an older program or a hand edit
    // would, and builds the form again over it.
    void rebuildOver(const std::function<void()> &seed);

    std::unique_ptr<QTemporaryDir> dir_;
    QString dbPath_;
    std::unique_ptr<SKRConfigWidget> form_;
    const QLocale startLocale_;
};

void TestSKRConfigWidget::openDatabase(const QString &path)
{
    SKRDbMgr &manager = SKRDbMgr::instance();
    QCOMPARE(manager.open(path.toUtf8()), 0);
    settings().initDbSettings(manager.db(), manager.model(SKRDbMgr::SETTINGS_MODEL));
}

// Every test starts on a new, empty database that holds the settings and the strata.
void TestSKRConfigWidget::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    dbPath_ = dir_->filePath(QStringLiteral("skrdb"));
    openDatabase(dbPath_);
    form_ = std::make_unique<SKRConfigWidget>();
}

void TestSKRConfigWidget::cleanup()
{
    form_.reset();
    QLocale::setDefault(startLocale_);
}

// Closes the form and the database and starts again on the same file, as the next run of
// the program does.
std::unique_ptr<SKRConfigWidget> TestSKRConfigWidget::restart()
{
    form_.reset();
    openDatabase(dbPath_);
    return std::make_unique<SKRConfigWidget>();
}

void TestSKRConfigWidget::rebuildOver(const std::function<void()> &seed)
{
    form_.reset();
    seed();
    form_ = std::make_unique<SKRConfigWidget>();
}

void TestSKRConfigWidget::formLayout()
{
    SKRConfigWidget &form = *form_;
    QCOMPARE(form.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(form.size(), QSize(665, 673));

    const QList<QPair<const char *, const char *>> groups = {
        {"groupBox_6", "Blast Info"}, {"groupBox_3", "Pressure"},
        {"groupBox_4", "Fish"},       {"groupBox_2", "Probability of Mortality"},
        {"groupBox_5", "Bins"},       {"groupBox", "Strata"}};
    int position = 0;
    for (const auto &group : groups) {
        auto *box = form.findChild<QGroupBox *>(QLatin1String(group.first));
        QVERIFY2(box, group.first);
        QCOMPARE(box->title(), QLatin1String(group.second));
        QCOMPARE(form.formLayout_->indexOf(box), position++);
    }
    // The groups scroll inside the form; the strata group takes the height left over.
    QCOMPARE(form.layout()->indexOf(form.formScrollArea_), 0);
    QCOMPARE(form.formScrollArea_->widget(), form.formContents_);
    QVERIFY(form.formScrollArea_->widgetResizable());
    QCOMPARE(form.formLayout_->stretch(5), 1);

    const QList<QPair<const char *, const char *>> labels = {
        {"label_16", "Date"},
        {"label_11", "Number"},
        {"label_5", "Pressure Load (psi):"},
        {"label_6", "Pressure Distance (ft):"},
        {"label_7", "Species Proportion:"},
        {"label_8", "Fish Speed (ft/s):"},
        {"label", "Intercept:"},
        {"label_2", "Slope:"},
        {"label_15", "The settings here represent one quadrant of the study area."},
        {"label_3", "Number of Cross-River Bins:"},
        {"label_4", "Number of Downriver Bins:"},
        {"label_9", "Bin Size (ft):"},
        {"label_17",
         "Bin 1 is closest to the blast site; maximum bin is farthest from blast site."},
        {"label_10", "Number of Strata:"}};
    for (const auto &label : labels) {
        auto *widget = form.findChild<QLabel *>(QLatin1String(label.first));
        QVERIFY2(widget, label.first);
        QCOMPARE(widget->text(), QLatin1String(label.second));
    }
    QVERIFY(form.label_15->font().italic());
    QVERIFY(form.label_17->font().italic());
    QVERIFY(!form.label_5->font().italic());
    // The first label of each column, so that the field columns line up.
    for (QLabel *label : {form.label_5, form.label_7, form.label, form.label_3, form.label_10})
        QCOMPARE(label->minimumWidth(), 140);
    QVERIFY(form.blastDateEdit_->calendarPopup());
}

void TestSKRConfigWidget::fieldLimits()
{
    SKRConfigWidget &form = *form_;
    QCOMPARE(form.blastNumberSpin_->minimum(), 1);
    QCOMPARE(form.blastNumberSpin_->maximum(), 99);
    QCOMPARE(form.strataCountSpinBox_->minimum(), 1);
    QCOMPARE(form.strataCountSpinBox_->maximum(), 99);
    for (QSpinBox *spin : {form.binsCountSpinBox_, form.downriverBinsCountSpinBox_}) {
        QCOMPARE(spin->minimum(), 1);
        QCOMPARE(spin->maximum(), 1000);
    }
    form.strataCountSpinBox_->setValue(0);
    QCOMPARE(form.strataCountSpinBox_->value(), 1);
    form.strataCountSpinBox_->setValue(100);
    QCOMPARE(form.strataCountSpinBox_->value(), 99);
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 99);
    form.binsCountSpinBox_->setValue(1001);
    QCOMPARE(settings().value(SKRSettings::BINS_COUNT).toInt(), 1000);
}

void TestSKRConfigWidget::validators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("bottom");
    QTest::addColumn<double>("top");
    QTest::addColumn<int>("decimals");
    QTest::newRow("pressure load") << "pressureLoadEdit_" << 0.0 << 1000.0 << 4;
    QTest::newRow("pressure distance") << "pressureDistanceEdit_" << 0.0 << 1000.0 << 4;
    QTest::newRow("species proportion") << "speciesProportionEdit_" << 0.0 << 1.0 << 8;
    QTest::newRow("fish speed") << "fishSpeedEdit_" << 0.0 << 100.0 << 4;
    QTest::newRow("intercept") << "mortalityInterceptEdit_" << -100.0 << 100.0 << 6;
    QTest::newRow("slope") << "mortalitySlopeEdit_" << -100.0 << 100.0 << 6;
    QTest::newRow("bin size") << "binSizeEdit_" << 0.0 << 1000.0 << 4;
}

void TestSKRConfigWidget::validators()
{
    QFETCH(QString, field);
    QFETCH(double, bottom);
    QFETCH(double, top);
    QFETCH(int, decimals);
    // A user whose locale writes a decimal comma.
    form_.reset();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    form_ = std::make_unique<SKRConfigWidget>();
    auto *edit = form_->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    auto *validator = qobject_cast<const QDoubleValidator *>(edit->validator());
    QVERIFY(validator);
    QCOMPARE(validator->parent(), edit);
    SKR_COMPARE_BITS(validator->bottom(), bottom);
    SKR_COMPARE_BITS(validator->top(), top);
    QCOMPARE(validator->decimals(), decimals);

    // The text is read back as a number with a period for the decimal point; a comma would
    // turn into 0, so a single one is taken as the decimal point and becomes a period.
    int pos = 0;
    QString text = QStringLiteral("0.5");
    QCOMPARE(validator->validate(text, pos), QValidator::Acceptable);
    text = QStringLiteral("0,5");
    QCOMPARE(validator->validate(text, pos), QValidator::Acceptable);
    QCOMPARE(text, QStringLiteral("0.5"));
    text = QStringLiteral("0.") + QString(decimals + 1, QLatin1Char('1'));
    QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
    text = QStringLiteral("x");
    QCOMPARE(validator->validate(text, pos), QValidator::Invalid);
}

void TestSKRConfigWidget::focusChain()
{
    SKRConfigWidget &form = *form_;
    // Reading order: the blast, the pressure, the fish, the curve, the bins, the strata
    // count and the button beside it before the table they fill.
    const QList<QWidget *> chain = {form.blastDateEdit_,
                                    form.blastNumberSpin_,
                                    form.inputRouteCombo_,
                                    form.chargeWeightEdit_,
                                    form.explosiveCombo_,
                                    form.tntFactorEdit_,
                                    form.pressureLoadEdit_,
                                    form.pressureDistanceEdit_,
                                    form.speciesProportionEdit_,
                                    form.fishSpeedEdit_,
                                    form.mortalityInterceptEdit_,
                                    form.mortalitySlopeEdit_,
                                    form.binsCountSpinBox_,
                                    form.downriverBinsCountSpinBox_,
                                    form.binSizeEdit_,
                                    form.strataCountSpinBox_,
                                    form.splitEvenlyButton_,
                                    form.strataTableView_};
    // Tab moves to the next widget in the chain that takes focus by tab; the line edit inside
    // a spin box or date edit is part of it, not a stop of its own.
    const auto nextTabStop = [](QWidget *widget) {
        const auto insideField = [](const QWidget *w) {
            return w->focusProxy() && w->focusProxy() == w->parentWidget();
        };
        do
            widget = widget->nextInFocusChain();
        while (!(widget->focusPolicy() & Qt::TabFocus) || insideField(widget));
        return widget;
    };
    for (int i = 0; i + 1 < chain.size(); ++i)
        QCOMPARE(nextTabStop(chain.at(i)), chain.at(i + 1));
}

// The table of bound fields names real widgets and labels, and every lookup agrees with it.
void TestSKRConfigWidget::fieldTable()
{
    SKRConfigWidget &form = *form_;
    QCOMPARE(int(SKRConfigWidget::fields().size()), 10);
    QList<int> settingsSeen;
    for (const SKRConfigWidget::Field &field : SKRConfigWidget::fields()) {
        QWidget *widget = form.fieldWidget(field);
        QVERIFY2(widget, field.widgetName);
        QLabel *label = form.fieldLabel(field);
        QVERIFY2(label, field.labelName);
        QVERIFY(label->text().endsWith(QLatin1Char(':')));
        QCOMPARE(SKRConfigWidget::field(field.setting), &field);
        QCOMPARE(form.field(widget), &field);
        QVERIFY(!settingsSeen.contains(field.setting));
        settingsSeen.append(field.setting);
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            auto *validator = qobject_cast<const QDoubleValidator *>(edit->validator());
            QVERIFY(validator);
            SKR_COMPARE_BITS(validator->bottom(), field.bottom);
            SKR_COMPARE_BITS(validator->top(), field.top);
            QCOMPARE(validator->decimals(), field.decimals);
        } else {
            auto *spin = qobject_cast<QSpinBox *>(widget);
            QVERIFY2(spin, field.widgetName);
            QCOMPARE(double(spin->minimum()), field.bottom);
            QCOMPARE(double(spin->maximum()), field.top);
            QCOMPARE(field.decimals, 0);
        }
    }
    QCOMPARE(SKRConfigWidget::field(SKRSettings::PRESSURE_LOAD)->labelName, "label_5");
    QCOMPARE(form.fieldLabel(*SKRConfigWidget::field(SKRSettings::BIN_SIZE))->text(),
             QStringLiteral("Bin Size (ft):"));
    QVERIFY(!SKRConfigWidget::field(SKRSettings::FISH_FLUX));
    QVERIFY(!form.field(form.blastNumberSpin_));
    QVERIFY(!form.field(nullptr));
}

void TestSKRConfigWidget::firstStartShowsDefaults()
{
    SKRConfigWidget &form = *form_;
    QCOMPARE(form.pressureLoadEdit_->text(), QStringLiteral("20"));
    QCOMPARE(form.pressureDistanceEdit_->text(), QStringLiteral("140"));
    QCOMPARE(form.speciesProportionEdit_->text(), QStringLiteral("0.005"));
    QCOMPARE(form.fishSpeedEdit_->text(), QStringLiteral("2.46"));
    QCOMPARE(form.mortalityInterceptEdit_->text(), QStringLiteral("-15.7897"));
    QCOMPARE(form.mortalitySlopeEdit_->text(), QStringLiteral("0.19488"));
    QCOMPARE(form.binsCountSpinBox_->value(), 100);
    QCOMPARE(form.downriverBinsCountSpinBox_->value(), 1);
    QCOMPARE(form.binSizeEdit_->text(), QStringLiteral("1"));
    QCOMPARE(form.strataCountSpinBox_->value(), 1);
    QCOMPARE(form.blastDateEdit_->date(), QDate::currentDate());
    QCOMPARE(form.blastNumberSpin_->value(), 1);
    QCOMPARE(form.errorMessage(), QString());

    QCOMPARE(rangesOf(form.strataModel()), QStringLiteral("1-100"));
    QCOMPARE(fluxesOf(form.strataModel()), QList<double>{5.0});
    QCOMPARE(storedRanges(), QStringLiteral("1-100"));
    QCOMPARE(form.strataTableView_->model(), form.strataModel());
    QVERIFY(form.strataTableView_->isColumnHidden(0));
    QVERIFY(form.strataTableView_->horizontalHeader()->stretchLastSection());
    QCOMPARE(form.strataModel()->headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Fish Flux (fish/(ft*s))"));
}

void TestSKRConfigWidget::editsReachSettingsAtOnce_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("typed");
    QTest::newRow("pressure load")
        << "pressureLoadEdit_" << int(SKRSettings::PRESSURE_LOAD) << "25.5";
    QTest::newRow("pressure distance")
        << "pressureDistanceEdit_" << int(SKRSettings::PRESSURE_DISTANCE) << "150";
    QTest::newRow("species proportion")
        << "speciesProportionEdit_" << int(SKRSettings::SPECIES_PROPORTION) << "0.0125";
    QTest::newRow("fish speed") << "fishSpeedEdit_" << int(SKRSettings::FISH_SPEED) << "3.1";
    QTest::newRow("intercept") << "mortalityInterceptEdit_" << int(SKRSettings::MORT_PROB_INTERCEPT)
                               << "-12.5";
    QTest::newRow("slope") << "mortalitySlopeEdit_" << int(SKRSettings::MORT_PROB_SLOPE) << "0.25";
    QTest::newRow("bin size") << "binSizeEdit_" << int(SKRSettings::BIN_SIZE) << "2.5";
    QTest::newRow("cross-river bins")
        << "binsCountSpinBox_" << int(SKRSettings::BINS_COUNT) << "40";
    QTest::newRow("downriver bins")
        << "downriverBinsCountSpinBox_" << int(SKRSettings::DOWNRIVER_BINS_COUNT) << "7";
    QTest::newRow("strata") << "strataCountSpinBox_" << int(SKRSettings::STRATA_COUNT) << "4";
}

// Typing into a field writes the setting keystroke by keystroke; there is no save step.
void TestSKRConfigWidget::editsReachSettingsAtOnce()
{
    QFETCH(QString, field);
    QFETCH(int, id);
    QFETCH(QString, typed);
    form_->show();
    QWidget *widget = form_->findChild<QWidget *>(field);
    QVERIFY(widget);
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->selectAll();
        QTest::keyClicks(edit, typed.left(1));
        QCOMPARE(settings().value(id).toString(), typed.left(1));
        QTest::keyClicks(edit, typed.mid(1));
    } else {
        auto *spin = qobject_cast<QSpinBox *>(widget);
        QVERIFY(spin);
        spin->setValue(typed.toInt());
    }
    QCOMPARE(settings().value(id).toString(), typed);
}

void TestSKRConfigWidget::everyInputSurvivesRestart()
{
    {
        SKRConfigWidget &form = *form_;
        form.pressureLoadEdit_->setText(QStringLiteral("25.5"));
        form.pressureDistanceEdit_->setText(QStringLiteral("150"));
        form.speciesProportionEdit_->setText(QStringLiteral("0.0125"));
        form.fishSpeedEdit_->setText(QStringLiteral("3.1"));
        form.mortalityInterceptEdit_->setText(QStringLiteral("-12.5"));
        form.mortalitySlopeEdit_->setText(QStringLiteral("0.25"));
        form.binSizeEdit_->setText(QStringLiteral("2.5"));
        form.binsCountSpinBox_->setValue(10);
        form.downriverBinsCountSpinBox_->setValue(7);
        setStrata(form, QStringLiteral("1-3 4-6 7-10"));
        QVERIFY(form.strataModel()->setData(form.strataModel()->index(1, 3), 0.125));
        form.blastDateEdit_->setDate(QDate(2009, 5, 1));
        form.blastNumberSpin_->setValue(7);
    }
    const QString ids = QStringLiteral("SELECT group_concat(id, ' ') FROM strata ORDER BY id");
    QSqlQuery before(QSqlDatabase::database());
    QVERIFY(before.exec(ids) && before.next());
    const QString idsBefore = before.value(0).toString();

    form_ = restart();
    SKRConfigWidget &form = *form_;
    QCOMPARE(form.pressureLoadEdit_->text(), QStringLiteral("25.5"));
    QCOMPARE(form.pressureDistanceEdit_->text(), QStringLiteral("150"));
    QCOMPARE(form.speciesProportionEdit_->text(), QStringLiteral("0.0125"));
    QCOMPARE(form.fishSpeedEdit_->text(), QStringLiteral("3.1"));
    QCOMPARE(form.mortalityInterceptEdit_->text(), QStringLiteral("-12.5"));
    QCOMPARE(form.mortalitySlopeEdit_->text(), QStringLiteral("0.25"));
    QCOMPARE(form.binSizeEdit_->text(), QStringLiteral("2.5"));
    QCOMPARE(form.binsCountSpinBox_->value(), 10);
    QCOMPARE(form.downriverBinsCountSpinBox_->value(), 7);
    QCOMPARE(form.strataCountSpinBox_->value(), 3);
    QCOMPARE(rangesOf(form.strataModel()), QStringLiteral("1-3 4-6 7-10"));
    QCOMPARE(fluxesOf(form.strataModel()), (QList<double>{1.0, 0.125, 1.0}));
    QSqlQuery after(QSqlDatabase::database());
    QVERIFY(after.exec(ids) && after.next());
    QCOMPARE(after.value(0).toString(), idsBefore);
    // The blast is not an input that is kept: today's date and number 1 on every start.
    QCOMPARE(form.blastDateEdit_->date(), QDate::currentDate());
    QCOMPARE(form.blastNumberSpin_->value(), 1);

    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    SKR_COMPARE_BITS(inputs.binFlux.at(4), 0.125);
    SKR_COMPARE_BITS(inputs.pressureLoad, 25.5);
}

void TestSKRConfigWidget::evenSplit_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("strata");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("100 in 1") << 100 << 1 << "1-100";
    QTest::newRow("100 in 2") << 100 << 2 << "1-50 51-100";
    QTest::newRow("100 in 3") << 100 << 3 << "1-33 34-66 67-100";
    QTest::newRow("10 in 3") << 10 << 3 << "1-3 4-6 7-10";
    // The remainder (2) is not less than the width (2): the last stratum still ends at 10.
    QTest::newRow("10 in 4") << 10 << 4 << "1-2 3-4 5-6 7-10";
    QTest::newRow("99 in 10") << 99 << 10
                              << "1-9 10-18 19-27 28-36 37-45 46-54 55-63 64-72 73-81 82-99";
    // More strata than bins: the width is 0 and the check refuses the first row.
    QTest::newRow("3 in 5") << 3 << 5 << "1-0 1-0 1-0 1-0 1-3";
}

// An empty table (a first start) is split evenly over the bins.
void TestSKRConfigWidget::evenSplit()
{
    QFETCH(int, bins);
    QFETCH(int, strata);
    QFETCH(QString, ranges);
    form_.reset();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM strata"));
    settings().setValue(SKRSettings::BINS_COUNT, bins);
    settings().setValue(SKRSettings::STRATA_COUNT, strata);
    settings().setValue(SKRSettings::FISH_FLUX, QStringLiteral("2.5"));
    form_ = std::make_unique<SKRConfigWidget>();

    QCOMPARE(rangesOf(form_->strataModel()), ranges);
    QCOMPARE(storedRanges(), ranges);
    QCOMPARE(fluxesOf(form_->strataModel()), QList<double>(strata, 2.5));
    const bool valid = form_->analysisInputs().valid;
    QCOMPARE(valid, strata <= bins);
    if (!valid)
        QCOMPARE(form_->errorMessage(),
                 QStringLiteral("Range End value is less than Range Start value in Strata #1."));
}

void TestSKRConfigWidget::raisingCountAddsPlaceholderRows()
{
    settings().setValue(SKRSettings::FISH_FLUX, 3);
    form_->strataCountSpinBox_->setValue(3);
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 3);
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-100 1-1 1-1"));
    QCOMPARE(fluxesOf(form_->strataModel()), (QList<double>{5.0, 3.0, 3.0}));
    QCOMPARE(storedRanges(), QStringLiteral("1-100 1-1 1-1"));
    QVERIFY(!form_->analysisInputs().valid);
    QCOMPARE(form_->errorMessage(),
             QStringLiteral(
                 "Range Start value is not consecutive with prior Range End value in Strata #2."));
}

void TestSKRConfigWidget::loweringCountDeletesLastRows()
{
    form_.reset();
    QSqlQuery(QSqlDatabase::database()).exec(QStringLiteral("DELETE FROM strata"));
    settings().setValue(SKRSettings::STRATA_COUNT, 3);
    form_ = std::make_unique<SKRConfigWidget>();
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-33 34-66 67-100"));

    form_->strataCountSpinBox_->setValue(2);
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-33 34-66"));
    QCOMPARE(storedRanges(), QStringLiteral("1-33 34-66"));
    QVERIFY(!form_->analysisInputs().valid);
    QCOMPARE(form_->errorMessage(),
             QStringLiteral("Final Range End value is not equal to total bin count."));

    // Raising the count again does not bring the deleted row back.
    form_->strataCountSpinBox_->setValue(3);
    QCOMPARE(storedRanges(), QStringLiteral("1-33 34-66 1-1"));
}

// Typing "12" over "3" must not pass through a count of 1 on the way, which would delete
// the second and third strata with their values.
void TestSKRConfigWidget::typingACountChangesRowsOnlyWhenDone()
{
    setStrata(*form_, QStringLiteral("1-30 31-60 61-100"));
    QSpinBox *count = form_->strataCountSpinBox_;
    count->setFocus();
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("12"));
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-30 31-60 61-100"));
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 3);

    QTest::keyClick(count, Qt::Key_Return);
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 12);
    QCOMPARE(form_->strataModel()->rowCount(), 12);
    QVERIFY(rangesOf(form_->strataModel()).startsWith(QStringLiteral("1-30 31-60 61-100 1-1")));
}

void TestSKRConfigWidget::verticalHeaderFollowsPositions()
{
    StratumModel *model = form_->strataModel();
    form_->strataCountSpinBox_->setValue(5);
    QCOMPARE(model->rowCount(), 5);
    form_->strataCountSpinBox_->setValue(2);
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(form_->strataTableView_->verticalHeader()->count(), 2);
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("Stratum #1"));
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("Stratum #2"));
    form_->strataCountSpinBox_->setValue(4);
    QCOMPARE(model->headerData(3, Qt::Vertical).toString(), QStringLiteral("Stratum #4"));
    QCOMPARE(rangesOf(model), QStringLiteral("1-100 1-1 1-1 1-1"));
}

void TestSKRConfigWidget::binCountLeavesStrata_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QList<int>>("binCounts");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    const QString final = QStringLiteral("Final Range End value is not equal to total bin count.");
    const QString greater =
        QStringLiteral("Range End value is greater then totol bin count in Strata #");
    const QString extend = QStringLiteral("Extend Last Stratum to Bin %1");
    const QString cut = QStringLiteral("Cut Strata at Bin %1");
    // The strata are entered over 100 bins. They stay as they were whatever the number of
    // bins becomes; the check says what is wrong with them, and the button offers the fit.
    QTest::newRow("one stratum, fewer bins")
        << "1-100" << QList<int>{50} << "1-100" << greater + "1." << cut.arg(50);
    QTest::newRow("one stratum, more bins")
        << "1-100" << QList<int>{250} << "1-100" << final << extend.arg(250);
    QTest::newRow("two strata, fewer bins")
        << "1-40 41-100" << QList<int>{50} << "1-40 41-100" << greater + "2." << cut.arg(50);
    QTest::newRow("three strata, more bins") << "1-30 31-60 61-100" << QList<int>{120}
                                             << "1-30 31-60 61-100" << final << extend.arg(120);
    QTest::newRow("changed twice")
        << "1-40 41-100" << QList<int>{50, 80} << "1-40 41-100" << greater + "2." << cut.arg(80);
    QTest::newRow("there and back")
        << "1-40 41-100" << QList<int>{1000, 100} << "1-40 41-100" << QString() << QString();
    QTest::newRow("below the last start")
        << "1-40 41-100" << QList<int>{30} << "1-40 41-100" << greater + "1." << cut.arg(30);
    QTest::newRow("short of the bins, fewer")
        << "1-40 41-90" << QList<int>{50} << "1-40 41-90" << greater + "2." << cut.arg(50);
    QTest::newRow("short of the bins, more")
        << "1-40 41-90" << QList<int>{120} << "1-40 41-90" << final << extend.arg(120);
    QTest::newRow("short, then at the new count")
        << "1-40 41-90" << QList<int>{90, 95} << "1-40 41-90" << final << extend.arg(95);
    QTest::newRow("short, then at their end")
        << "1-40 41-90" << QList<int>{95, 90} << "1-40 41-90" << QString() << QString();
    QTest::newRow("beyond the bins")
        << "1-40 41-120" << QList<int>{150} << "1-40 41-120" << final << extend.arg(150);
}

// A change of the number of cross-river bins never changes the strata: the last Range End
// cell is marked at once, a run is refused, and the fit button offers the change.
void TestSKRConfigWidget::binCountLeavesStrata()
{
    QFETCH(QString, before);
    QFETCH(QList<int>, binCounts);
    QFETCH(QString, after);
    QFETCH(QString, message);
    QFETCH(QString, button);
    setStrata(*form_, before);
    for (int bins : binCounts)
        form_->binsCountSpinBox_->setValue(bins);
    QCOMPARE(settings().value(SKRSettings::BINS_COUNT).toInt(), binCounts.last());
    QCOMPARE(rangesOf(form_->strataModel()), after);
    QCOMPARE(storedRanges(), after);
    // Only the end moves: the fluxes stay.
    QCOMPARE(fluxesOf(form_->strataModel()), QList<double>(int(before.count(' ') + 1), 1.0));
    const AnalysisInputs &inputs = form_->analysisInputs();
    QCOMPARE(inputs.valid, message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(inputs.errorMessage, message);

    // The mark of the last end and the button.
    StratumModel *model = form_->strataModel();
    const QModelIndex lastEnd = model->index(model->rowCount() - 1, 2);
    QPushButton *fit = form_->fitStrataButton();
    QVERIFY(fit);
    QCOMPARE(fit->isVisibleTo(form_.get()), !button.isEmpty());
    if (button.isEmpty()) {
        QVERIFY(form_->strataFitWarning().isEmpty());
        QVERIFY(!lastEnd.data(Qt::BackgroundRole).isValid());
        QVERIFY(lastEnd.data(Qt::ToolTipRole).toString().isEmpty());
    } else {
        QCOMPARE(fit->text(), button);
        const QString warning = QStringLiteral("The strata end at bin %1, but the blast has %2 "
                                               "cross-river bins.")
                                    .arg(after.section(QLatin1Char('-'), -1))
                                    .arg(binCounts.last());
        QCOMPARE(form_->strataFitWarning(), warning);
        QCOMPARE(lastEnd.data(Qt::ToolTipRole).toString(), warning);
        QVERIFY(lastEnd.data(Qt::BackgroundRole).value<QBrush>().style() != Qt::NoBrush);
        // Only the last end is marked.
        QVERIFY(!model->index(0, 1).data(Qt::BackgroundRole).isValid());
        if (model->rowCount() > 1)
            QVERIFY(!model->index(0, 2).data(Qt::BackgroundRole).isValid());
    }

    // The next start shows the strata as they were left, marked the same.
    form_ = restart();
    QCOMPARE(rangesOf(form_->strataModel()), after);
    QCOMPARE(form_->fitStrataButton()->isVisibleTo(form_.get()), !button.isEmpty());
}

// Typing a number of bins passes through the numbers typed so far; the strata follow none.
void TestSKRConfigWidget::typedBinCountLeavesStrata()
{
    setStrata(*form_, QStringLiteral("1-40 41-100"));
    QSpinBox *bins = form_->binsCountSpinBox_;
    bins->setFocus();
    bins->selectAll();
    QTest::keyClicks(bins, QStringLiteral("60"));
    QTest::keyClick(bins, Qt::Key_Return);
    QCOMPARE(bins->value(), 60);
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-40 41-100"));
    QVERIFY(!form_->analysisInputs().valid);
    QCOMPARE(form_->fitStrataButton()->text(), QStringLiteral("Cut Strata at Bin 60"));

    // An end that is no whole number is not touched, and no fit is offered for it.
    rebuildOver([] {
        QVERIFY(storeStrataRows(QStringLiteral("1, 40, 1; 41, 'x', 1")));
        settings().setValue(SKRSettings::STRATA_COUNT, 2);
        settings().setValue(SKRSettings::BINS_COUNT, 100);
    });
    form_->binsCountSpinBox_->setValue(70);
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-40 41-x"));
    QVERIFY(!form_->fitStrataButton()->isVisibleTo(form_.get()));
}

void TestSKRConfigWidget::fitButtonFitsStrata_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("bins");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("undoText");
    QTest::newRow("extend") << "1-40 41-100" << 120 << "Extend Last Stratum to Bin 120"
                            << "1-40 41-120"
                            << "Extend Last Stratum";
    QTest::newRow("extend a short split") << "1-40 41-90" << 100 << "Extend Last Stratum to Bin 100"
                                          << "1-40 41-100"
                                          << "Extend Last Stratum";
    QTest::newRow("cut the last") << "1-40 41-100" << 50 << "Cut Strata at Bin 50"
                                  << "1-40 41-50"
                                  << "Cut Strata";
    QTest::newRow("cut to one") << "1-40 41-100" << 10 << "Cut Strata at Bin 10"
                                << "1-10"
                                << "Cut Strata";
    QTest::newRow("cut at a boundary") << "1-40 41-100" << 40 << "Cut Strata at Bin 40"
                                       << "1-40"
                                       << "Cut Strata";
    QTest::newRow("cut three to two") << "1-30 31-60 61-100" << 45 << "Cut Strata at Bin 45"
                                      << "1-30 31-45"
                                      << "Cut Strata";
}

// The fit button does what it says only when pressed, keeps every flux, makes the strata
// count follow the rows, and goes on the undo stack.
void TestSKRConfigWidget::fitButtonFitsStrata()
{
    QFETCH(QString, before);
    QFETCH(int, bins);
    QFETCH(QString, button);
    QFETCH(QString, after);
    QFETCH(QString, undoText);
    QUndoStack stack;
    form_->setUndoStack(&stack);
    setStrata(*form_, before);
    StratumModel *model = form_->strataModel();
    for (int row = 0; row < model->rowCount(); ++row)
        QVERIFY(model->setData(model->index(row, 3), row + 2.0));
    form_->binsCountSpinBox_->setValue(bins);
    QCOMPARE(rangesOf(model), before);
    QPushButton *fit = form_->fitStrataButton();
    QCOMPARE(fit->text(), button);
    QCOMPARE(stack.count(), 0);

    QTest::mouseClick(fit, Qt::LeftButton);
    const int rows = int(after.count(QLatin1Char(' ')) + 1);
    QCOMPARE(rangesOf(model), after);
    QCOMPARE(storedRanges(), after);
    QList<double> fluxes;
    for (int row = 0; row < rows; ++row)
        fluxes << row + 2.0;
    QCOMPARE(fluxesOf(model), fluxes);
    QCOMPARE(form_->strataCountSpinBox_->value(), rows);
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), rows);
    QVERIFY2(form_->analysisInputs().valid, qPrintable(form_->errorMessage()));
    QVERIFY(!fit->isVisibleTo(form_.get()));
    QVERIFY(form_->strataFitWarning().isEmpty());
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), undoText);

    // Undo puts the strata and their count back, with the mark; redo fits them again.
    stack.undo();
    QCOMPARE(rangesOf(model), before);
    QCOMPARE(storedRanges(), before);
    QCOMPARE(form_->strataCountSpinBox_->value(), int(before.count(QLatin1Char(' ')) + 1));
    QCOMPARE(fit->text(), button);
    QVERIFY(fit->isVisibleTo(form_.get()));
    QCOMPARE(form_->binsCountSpinBox_->value(), bins);
    stack.redo();
    QCOMPARE(rangesOf(model), after);
    QCOMPARE(fluxesOf(model), fluxes);
    QCOMPARE(form_->strataCountSpinBox_->value(), rows);
}

// Split Evenly replaces what the user typed; one undo brings every row back, cell for cell.
void TestSKRConfigWidget::splitEvenlyIsUndoable()
{
    QUndoStack stack;
    form_->setUndoStack(&stack);
    setStrata(*form_, QStringLiteral("1-10 11-20 21-100"));
    StratumModel *model = form_->strataModel();
    QVERIFY(model->setData(model->index(1, 3), 0.125));
    const QList<double> typedFluxes = fluxesOf(model);

    form_->splitEvenlyButton_->click();
    QCOMPARE(rangesOf(model), QStringLiteral("1-33 34-66 67-100"));
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), QStringLiteral("Split Evenly"));

    stack.undo();
    QCOMPARE(rangesOf(model), QStringLiteral("1-10 11-20 21-100"));
    QCOMPARE(fluxesOf(model), typedFluxes);
    QCOMPARE(storedRanges(), QStringLiteral("1-10 11-20 21-100"));
    stack.redo();
    QCOMPARE(rangesOf(model), QStringLiteral("1-33 34-66 67-100"));
    QCOMPARE(fluxesOf(model), (QList<double>{5.0, 5.0, 5.0}));

    // A split that changes nothing adds nothing to undo.
    form_->splitEvenlyButton_->click();
    QCOMPARE(stack.count(), 1);
}

// Load Inputs replaces every field, the blast and the strata; one undo puts the form back as
// it was, redo loads them again.
void TestSKRConfigWidget::loadInputsIsUndoable()
{
    QUndoStack stack;
    form_->setUndoStack(&stack);
    SKRConfigWidget &form = *form_;
    form.pressureLoadEdit_->setText(QStringLiteral("25.5"));
    form.binsCountSpinBox_->setValue(60);
    setStrata(form, QStringLiteral("1-20 21-60"));
    form.blastDateEdit_->setDate(QDate(2009, 5, 1));
    form.blastNumberSpin_->setValue(4);
    const SKRConfigWidget::InputsState typed = form.inputsState();

    TakeInputs inputs;
    inputs.pressureLoad = 12;
    inputs.pressureDistance = 140;
    inputs.mortProbIntercept = -15.7897;
    inputs.mortProbSlope = 0.19488;
    inputs.speciesProportion = 0.005;
    inputs.fishSpeed = 2.46;
    inputs.binSize = 1;
    inputs.binsCount = 30;
    inputs.downriverBinsCount = 2;
    inputs.strata = QStringLiteral("1-10:3;11-20:4;21-30:5");
    QVERIFY(form.loadInputs(inputs, QDate(2010, 7, 2), 9));
    QCOMPARE(rangesOf(form.strataModel()), QStringLiteral("1-10 11-20 21-30"));
    const SKRConfigWidget::InputsState loaded = form.inputsState();
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), QStringLiteral("Load Inputs"));

    stack.undo();
    QVERIFY(form.inputsState() == typed);
    QCOMPARE(form.pressureLoadEdit_->text(), QStringLiteral("25.5"));
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("25.5"));
    QCOMPARE(form.binsCountSpinBox_->value(), 60);
    QCOMPARE(form.strataCountSpinBox_->value(), 2);
    QCOMPARE(rangesOf(form.strataModel()), QStringLiteral("1-20 21-60"));
    QCOMPARE(storedRanges(), QStringLiteral("1-20 21-60"));
    QCOMPARE(form.blastDateEdit_->date(), QDate(2009, 5, 1));
    QCOMPARE(form.blastNumberSpin_->value(), 4);
    QVERIFY2(form.analysisInputs().valid, qPrintable(form.errorMessage()));

    stack.redo();
    QVERIFY(form.inputsState() == loaded);
    QCOMPARE(form.pressureLoadEdit_->text(), QStringLiteral("12"));
    QCOMPARE(form.blastNumberSpin_->value(), 9);
    QCOMPARE(rangesOf(form.strataModel()), QStringLiteral("1-10 11-20 21-30"));
}

// A count typed but not yet entered reaches the setting and the strata when a command ends
// the edit, as leaving the field would.
void TestSKRConfigWidget::commitPendingEditsEndsTheEdit()
{
    setStrata(*form_, QStringLiteral("1-30 31-60 61-100"));
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QSpinBox *count = form_->strataCountSpinBox_;
    count->setFocus();
    QVERIFY(count->hasFocus());
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("2"));
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 3);
    form_->commitPendingEdits();
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 2);
    QCOMPARE(rangesOf(form_->strataModel()), QStringLiteral("1-30 31-60"));
}

void TestSKRConfigWidget::splitEvenlyButton()
{
    SKRConfigWidget &form = *form_;
    QPushButton *button = form.splitEvenlyButton_;
    QCOMPARE(button->text(), QStringLiteral("Split Evenly"));
    QVERIFY(button->isEnabled());
    QVERIFY(button->focusPolicy() & Qt::TabFocus);
    // In the row of the strata count, right after its spin box.
    QCOMPARE(form.strataCountLayout->indexOf(button),
             form.strataCountLayout->indexOf(form.strataCountSpinBox_) + 1);
    // Enter in a field of the form does not press it.
    QVERIFY(!button->autoDefault());
    QVERIFY(!button->isDefault());
}

void TestSKRConfigWidget::splitEvenlyEqualsFirstStart_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("strata");
    QTest::newRow("100 in 1") << 100 << 1;
    QTest::newRow("100 in 3") << 100 << 3;
    QTest::newRow("10 in 4") << 10 << 4;
    QTest::newRow("99 in 10") << 99 << 10;
    QTest::newRow("1000 in 99") << 1000 << 99;
    QTest::newRow("3 in 5") << 3 << 5;
}

// "Split Evenly" gives the rows of a first start with the same settings, whatever the table
// held: ranges, fluxes and what the database keeps.
void TestSKRConfigWidget::splitEvenlyEqualsFirstStart()
{
    QFETCH(int, bins);
    QFETCH(int, strata);
    rebuildOver([&] {
        QVERIFY(execSql(QStringLiteral("DELETE FROM strata")));
        settings().setValue(SKRSettings::BINS_COUNT, bins);
        settings().setValue(SKRSettings::STRATA_COUNT, strata);
        settings().setValue(SKRSettings::FISH_FLUX, QStringLiteral("2.5"));
    });
    const QString firstRanges = rangesOf(form_->strataModel());
    const QList<double> firstFluxes = fluxesOf(form_->strataModel());
    QCOMPARE(firstFluxes.size(), strata);

    // The user's own strata: more rows, then fewer, every cell edited.
    SKRConfigWidget &form = *form_;
    StratumModel *model = form.strataModel();
    form.strataCountSpinBox_->setValue(strata + 2);
    form.strataCountSpinBox_->setValue(strata);
    for (int row = 0; row < model->rowCount(); ++row) {
        QVERIFY(model->setData(model->index(row, 1), row + 7));
        QVERIFY(model->setData(model->index(row, 2), row + 9));
        QVERIFY(model->setData(model->index(row, 3), 0.125));
    }
    QVERIFY(rangesOf(model) != firstRanges);

    QTest::mouseClick(form.splitEvenlyButton_, Qt::LeftButton);
    QCOMPARE(rangesOf(model), firstRanges);
    QCOMPARE(fluxesOf(model), firstFluxes);
    QCOMPARE(storedRanges(), firstRanges);
    QCOMPARE(form.strataTableView_->verticalHeader()->count(), strata);
    QCOMPARE(form.analysisInputs().valid, strata <= bins);

    // A second press changes nothing, and the split survives a restart.
    form.splitEvenlyButton_->click();
    QCOMPARE(storedRanges(), firstRanges);
    form_ = restart();
    QCOMPARE(rangesOf(form_->strataModel()), firstRanges);
    QCOMPARE(fluxesOf(form_->strataModel()), firstFluxes);
}

void TestSKRConfigWidget::resetShowsDefaultsAndRebuildsStrata()
{
    SKRConfigWidget &form = *form_;
    form.pressureLoadEdit_->setText(QStringLiteral("25.5"));
    form.speciesProportionEdit_->setText(QStringLiteral("0.25"));
    form.binsCountSpinBox_->setValue(10);
    form.downriverBinsCountSpinBox_->setValue(3);
    form.binSizeEdit_->setText(QStringLiteral("4"));
    setStrata(form, QStringLiteral("1-3 4-10"));
    form.blastDateEdit_->setDate(QDate(2009, 5, 1));
    form.blastNumberSpin_->setValue(4);

    settings().resetToDefaults();
    form.resetInputs();
    QCOMPARE(form.pressureLoadEdit_->text(), QStringLiteral("20"));
    QCOMPARE(form.pressureDistanceEdit_->text(), QStringLiteral("140"));
    QCOMPARE(form.speciesProportionEdit_->text(), QStringLiteral("0.005"));
    QCOMPARE(form.fishSpeedEdit_->text(), QStringLiteral("2.46"));
    QCOMPARE(form.mortalityInterceptEdit_->text(), QStringLiteral("-15.7897"));
    QCOMPARE(form.mortalitySlopeEdit_->text(), QStringLiteral("0.19488"));
    QCOMPARE(form.binsCountSpinBox_->value(), 100);
    QCOMPARE(form.downriverBinsCountSpinBox_->value(), 1);
    QCOMPARE(form.binSizeEdit_->text(), QStringLiteral("1"));
    QCOMPARE(form.strataCountSpinBox_->value(), 1);
    QCOMPARE(rangesOf(form.strataModel()), QStringLiteral("1-100"));
    QCOMPARE(fluxesOf(form.strataModel()), QList<double>{5.0});
    QCOMPARE(storedRanges(), QStringLiteral("1-100"));
    // The blast is left as it was.
    QCOMPARE(form.blastDateEdit_->date(), QDate(2009, 5, 1));
    QCOMPARE(form.blastNumberSpin_->value(), 4);
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("20"));

    // Already one row: the table is still rebuilt by the split.
    setStrata(form, QStringLiteral("1-100"));
    QVERIFY(form.strataModel()->setData(form.strataModel()->index(0, 3), 9.0));
    settings().resetToDefaults();
    form.resetInputs();
    QCOMPARE(fluxesOf(form.strataModel()), QList<double>{5.0});
}

void TestSKRConfigWidget::strataCheck_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("message");
    const QString consecutive = QStringLiteral(
        "Range Start value is not consecutive with prior Range End value in Strata #");
    const QString atLeastOne =
        QStringLiteral("Range Start value is not equal to or greater than 1 in Strata #");
    const QString lessThan =
        QStringLiteral("Range End value is less than Range Start value in Strata #");
    const QString greater =
        QStringLiteral("Range End value is greater then totol bin count in Strata #");
    const QString notOne = QStringLiteral("Range Start value is not equal to 1 in Strata #");
    const QString final = QStringLiteral("Final Range End value is not equal to total bin count.");

    QTest::newRow("one stratum") << 100 << "1-100" << QString();
    QTest::newRow("two strata") << 10 << "1-3 4-10" << QString();
    QTest::newRow("one bin each") << 3 << "1-1 2-2 3-3" << QString();
    QTest::newRow("gap") << 10 << "1-3 5-10" << consecutive + "2.";
    QTest::newRow("overlap") << 10 << "1-3 3-10" << consecutive + "2.";
    QTest::newRow("gap before third") << 10 << "1-3 4-6 8-10" << consecutive + "3.";
    QTest::newRow("starts at 0") << 10 << "0-10" << atLeastOne + "1.";
    QTest::newRow("end before start") << 10 << "5-4" << lessThan + "1.";
    QTest::newRow("end before start later") << 10 << "1-3 4-3 4-10" << lessThan + "2.";
    QTest::newRow("beyond the bins") << 10 << "1-12" << greater + "1.";
    QTest::newRow("beyond the bins later") << 10 << "1-5 6-11" << greater + "2.";
    QTest::newRow("short of the bins") << 10 << "1-8" << final;
    QTest::newRow("starts above 1") << 10 << "3-10" << notOne + "1.";
    QTest::newRow("starts above 1, beyond the bins") << 10 << "3-12" << greater + "1.";
    QTest::newRow("no rows") << 10 << "" << final;
    QTest::newRow("no rows, no bins") << 0 << "" << final;
}

// Every message of the check; the check stops at the first failure.
void TestSKRConfigWidget::strataCheck()
{
    QFETCH(int, bins);
    QFETCH(QString, ranges);
    QFETCH(QString, message);
    settings().setValue(SKRSettings::BINS_COUNT, bins);
    setStrata(*form_, ranges);
    const bool valid = form_->validateStrata();
    QCOMPARE(valid, message.isEmpty());
    QCOMPARE(form_->errorMessage(), message);
    const AnalysisInputs &inputs = form_->analysisInputs();
    // Without a bin the number of cross-river bins itself is refused first.
    const QString runMessage =
        bins < 1 ? QStringLiteral("Number of Cross-River Bins must be a number from 1 to 1000.")
                 : message;
    QCOMPARE(inputs.valid, valid && bins >= 1);
    QCOMPARE(inputs.errorMessage, runMessage);
    if (valid)
        QCOMPARE(int(inputs.binFlux.size()), bins);
}

void TestSKRConfigWidget::failedCheckSelectsCell_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const int start = 1;
    const int end = 2;
    QTest::newRow("gap") << 10 << "1-3 5-10" << 1 << start;
    QTest::newRow("overlap") << 10 << "1-3 3-10" << 1 << start;
    QTest::newRow("gap before third") << 10 << "1-3 4-6 8-10" << 2 << start;
    QTest::newRow("starts at 0") << 10 << "0-10" << 0 << start;
    QTest::newRow("end before start") << 10 << "5-4" << 0 << end;
    QTest::newRow("end before start later") << 10 << "1-3 4-3 4-10" << 1 << end;
    QTest::newRow("beyond the bins") << 10 << "1-12" << 0 << end;
    QTest::newRow("beyond the bins later") << 10 << "1-5 6-11" << 1 << end;
    QTest::newRow("starts above 1") << 10 << "3-10" << 0 << start;
    QTest::newRow("short of the bins") << 10 << "1-8" << 0 << end;
    QTest::newRow("short of the bins, third") << 10 << "1-3 4-6 7-9" << 2 << end;
}

// The cell a refusal is about becomes the one selected and current cell of the strata table,
// and the table is the widget to go to; the messages are those of strataCheck().
void TestSKRConfigWidget::failedCheckSelectsCell()
{
    QFETCH(int, bins);
    QFETCH(QString, ranges);
    QFETCH(int, row);
    QFETCH(int, column);
    settings().setValue(SKRSettings::BINS_COUNT, bins);
    setStrata(*form_, ranges);
    QTableView *view = form_->strataTableView_;
    StratumModel *model = form_->strataModel();
    // The user was somewhere else in the table.
    view->setCurrentIndex(model->index(0, 3));

    QVERIFY(!form_->analysisInputs().valid);
    const QModelIndex cell = model->index(row, column);
    QCOMPARE(view->currentIndex(), cell);
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{cell});
    QCOMPARE(form_->problemWidget(), view);
    QCOMPARE(form_->problemCell(), cell);

    // The check alone does the same; a pass clears what the refusal pointed at.
    view->setCurrentIndex(model->index(0, 3));
    QVERIFY(!form_->validateStrata());
    QCOMPARE(view->currentIndex(), cell);
    setStrata(*form_, QStringLiteral("1-") + QString::number(bins));
    QVERIFY(form_->validateStrata());
    QVERIFY(!form_->problemWidget());
    QVERIFY(!form_->problemCell().isValid());
}

// A refused row far down a long table is scrolled into view.
void TestSKRConfigWidget::selectedCellIsScrolledTo()
{
    SKRConfigWidget &form = *form_;
    settings().setValue(SKRSettings::BINS_COUNT, 80);
    QStringList ranges;
    for (int bin = 1; bin <= 80; ++bin)
        ranges << QStringLiteral("%1-%1").arg(bin);
    setStrata(form, ranges.join(' '));
    StratumModel *model = form.strataModel();
    QVERIFY(model->setData(model->index(70, 1), 70)); // overlaps the stratum before it
    form.resize(665, 673);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTableView *view = form.strataTableView_;
    view->scrollToTop();
    const QModelIndex cell = model->index(70, 1);
    QVERIFY(!view->viewport()->rect().intersects(view->visualRect(cell)));

    QVERIFY(!form.analysisInputs().valid);
    QCOMPARE(form.errorMessage(),
             QStringLiteral(
                 "Range Start value is not consecutive with prior Range End value in Strata #71."));
    QCOMPARE(view->currentIndex(), cell);
    QVERIFY(view->viewport()->rect().contains(view->visualRect(cell)));
}

// A check made while the user edits (KeepView) names the cell but leaves the table as it is.
void TestSKRConfigWidget::checkWhileEditingKeepsTheView()
{
    setStrata(*form_, QStringLiteral("1-3 5-100"));
    QTableView *view = form_->strataTableView_;
    StratumModel *model = form_->strataModel();
    view->setCurrentIndex(model->index(0, 3));
    const AnalysisInputs &inputs = form_->analysisInputs(SKRConfigWidget::KeepView);
    QVERIFY(!inputs.valid);
    QCOMPARE(inputs.errorMessage,
             QStringLiteral(
                 "Range Start value is not consecutive with prior Range End value in Strata #2."));
    QCOMPARE(form_->problemCell(), model->index(1, 1));
    QCOMPARE(view->currentIndex(), model->index(0, 3));
    QCOMPARE(view->selectionModel()->selectedIndexes(), QModelIndexList{model->index(0, 3)});

    QVERIFY(model->setData(model->index(1, 2), QStringLiteral("x")));
    QVERIFY(!form_->validateStrata(SKRConfigWidget::KeepView));
    QCOMPARE(form_->problemCell(), model->index(1, 2));
    QCOMPARE(view->currentIndex(), model->index(0, 3));
}

void TestSKRConfigWidget::fluxVector_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QList<double>>("fluxes");
    QTest::addColumn<QList<double>>("expected");
    QTest::newRow("100 bins, one stratum")
        << 100 << "1-100" << QList<double>{5.0} << QList<double>(100, 5.0);
    QTest::newRow("10 bins, two strata")
        << 10 << "1-3 4-10" << QList<double>{2.0, 7.0}
        << QList<double>{2.0, 2.0, 2.0, 7.0, 7.0, 7.0, 7.0, 7.0, 7.0, 7.0};
    QTest::newRow("one bin strata")
        << 3 << "1-1 2-2 3-3" << QList<double>{0.1, 0.2, 1e-300} << QList<double>{0.1, 0.2, 1e-300};
}

void TestSKRConfigWidget::fluxVector()
{
    QFETCH(int, bins);
    QFETCH(QString, ranges);
    QFETCH(QList<double>, fluxes);
    QFETCH(QList<double>, expected);
    form_->binsCountSpinBox_->setValue(bins);
    setStrata(*form_, ranges);
    StratumModel *model = form_->strataModel();
    for (int row = 0; row < fluxes.size(); ++row)
        QVERIFY(model->setData(model->index(row, 3), fluxes.at(row)));

    // A longer vector from an earlier run must not leave entries behind.
    form_->binsCountSpinBox_->setValue(bins + 5);
    setStrata(*form_, QStringLiteral("1-") + QString::number(bins + 5));
    QVERIFY(form_->analysisInputs().valid);
    form_->binsCountSpinBox_->setValue(bins);
    setStrata(*form_, ranges);
    for (int row = 0; row < fluxes.size(); ++row)
        QVERIFY(model->setData(model->index(row, 3), fluxes.at(row)));

    const AnalysisInputs &inputs = form_->analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    QCOMPARE(int(inputs.binFlux.size()), int(expected.size()));
    for (int i = 0; i < expected.size(); ++i)
        SKR_COMPARE_BITS(inputs.binFlux.at(std::size_t(i)), expected.at(i));
}

void TestSKRConfigWidget::scalarsComeFromSettings()
{
    SKRConfigWidget &form = *form_;
    form.pressureLoadEdit_->setText(QStringLiteral("25.5"));
    form.pressureDistanceEdit_->setText(QStringLiteral("150.25"));
    form.speciesProportionEdit_->setText(QStringLiteral("0.0125"));
    form.fishSpeedEdit_->setText(QStringLiteral("3.1"));
    form.mortalityInterceptEdit_->setText(QStringLiteral("-12.5"));
    form.mortalitySlopeEdit_->setText(QStringLiteral("0.1"));
    form.binSizeEdit_->setText(QStringLiteral("2.5"));
    form.downriverBinsCountSpinBox_->setValue(7);
    form.blastDateEdit_->setDate(QDate(2009, 5, 1));
    form.blastNumberSpin_->setValue(3);

    AnalysisInputs inputs = form.analysisInputs();
    QVERIFY(inputs.valid);
    SKR_COMPARE_BITS(inputs.pressureLoad, 25.5);
    SKR_COMPARE_BITS(inputs.pressureDistance, 150.25);
    SKR_COMPARE_BITS(inputs.speciesProportion, 0.0125);
    SKR_COMPARE_BITS(inputs.fishSpeed, 3.1);
    SKR_COMPARE_BITS(inputs.mortalityIntercept, -12.5);
    SKR_COMPARE_BITS(inputs.mortalitySlope, 0.1);
    SKR_COMPARE_BITS(inputs.binSize, 2.5);
    QCOMPARE(inputs.downriverBinsCount, 7);
    QCOMPARE(inputs.blastDate, QDate(2009, 5, 1));
    QCOMPARE(inputs.blastNumber, 3);

    // A text that is not a number is refused, never read as 0.
    form.pressureLoadEdit_->setText(QStringLiteral("-"));
    form.binSizeEdit_->clear();
    inputs = form.analysisInputs();
    QVERIFY(!inputs.valid);
    QCOMPARE(inputs.errorMessage,
             QStringLiteral("Pressure Load (psi) must be a number from 0 to 1000."));
    SKR_COMPARE_BITS(inputs.pressureLoad, 25.5);
}

void TestSKRConfigWidget::failedCheckLeavesEarlierRecord()
{
    SKRConfigWidget &form = *form_;
    form.binsCountSpinBox_->setValue(10);
    setStrata(form, QStringLiteral("1-3 4-10"));
    form.blastNumberSpin_->setValue(2);
    const AnalysisInputs first = form.analysisInputs();
    QVERIFY(first.valid);

    form.pressureLoadEdit_->setText(QStringLiteral("99"));
    form.blastNumberSpin_->setValue(5);
    form.binsCountSpinBox_->setValue(12);
    setStrata(form, QStringLiteral("1-3 5-12"));
    const AnalysisInputs &failed = form.analysisInputs();
    QVERIFY(!failed.valid);
    const QString message = QStringLiteral(
        "Range Start value is not consecutive with prior Range End value in Strata #2.");
    QCOMPARE(failed.errorMessage, message);
    QCOMPARE(failed.binFlux.size(), first.binFlux.size());
    for (std::size_t i = 0; i < first.binFlux.size(); ++i)
        SKR_COMPARE_BITS(failed.binFlux.at(i), first.binFlux.at(i));
    SKR_COMPARE_BITS(failed.pressureLoad, first.pressureLoad);
    QCOMPARE(failed.blastNumber, 2);
    QCOMPARE(failed.summaryText(), first.summaryText());

    // A later pass keeps the last failure's message.
    setStrata(form, QStringLiteral("1-3 4-12"));
    const AnalysisInputs &passed = form.analysisInputs();
    QVERIFY(passed.valid);
    QCOMPARE(passed.errorMessage, message);
    QCOMPARE(form.errorMessage(), message);
    SKR_COMPARE_BITS(passed.pressureLoad, 99.0);
    QCOMPARE(int(passed.binFlux.size()), 12);
}

// A run asked for from the menu while a cell is still being edited uses what the cell shows.
void TestSKRConfigWidget::cellBeingEditedCounts()
{
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTableView *view = form_->strataTableView_;
    const QModelIndex end = form_->strataModel()->index(0, 2);
    view->setCurrentIndex(end);
    view->edit(end);
    QWidget *editor = view->indexWidget(end);
    QVERIFY(editor);
    const QByteArray property = editor->metaObject()->userProperty().name();
    QVERIFY(editor->setProperty(property.constData(), 60));

    QVERIFY(!form_->analysisInputs().valid);
    QCOMPARE(form_->errorMessage(),
             QStringLiteral("Final Range End value is not equal to total bin count."));
    QCOMPARE(storedRanges(), QStringLiteral("1-60"));
}

void TestSKRConfigWidget::fluxCellKeepsEveryDigit_data()
{
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("expected");
    QTest::newRow("opened and left") << 0.125 << "0.125" << QString() << 0.125;
    QTest::newRow("shortest text") << 0.1 << "0.1" << QString() << 0.1;
    QTest::newRow("many digits") << 0.123456789012 << "0.123456789012" << QString()
                                 << 0.123456789012;
    QTest::newRow("small flux typed") << 5.0 << "5"
                                      << "0.0025" << 0.0025;
    QTest::newRow("exponent typed") << 5.0 << "5"
                                    << "2.5e-4" << 2.5e-4;
    QTest::newRow("emptied") << 0.125 << "0.125"
                             << "" << 0.125;
    QTest::newRow("decimal comma") << 5.0 << "5"
                                   << "1,5" << 1.5;
    QTest::newRow("group separator refused") << 5.0 << "5"
                                             << "1,000.5" << 5.0;
    QTest::newRow("negative refused") << 5.0 << "5"
                                      << "-" << 5.0;
}

// The flux cell shows and takes every digit: leaving a cell never rounds what it holds.
void TestSKRConfigWidget::fluxCellKeepsEveryDigit()
{
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(QString, typed);
    QFETCH(double, expected);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    StratumModel *model = form_->strataModel();
    const QModelIndex flux = model->index(0, 3);
    QVERIFY(model->setData(flux, stored));
    QTableView *view = form_->strataTableView_;
    auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(flux));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(model->data(flux), QLocale()), shown);

    view->setCurrentIndex(flux);
    view->edit(flux);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(flux));
    QVERIFY(editor);
    QCOMPARE(editor->text(), shown);
    if (!typed.isNull()) {
        editor->clear();
        QTest::keyClicks(editor, typed);
    }
    // What the delegate does when the cell is left.
    emit delegate->commitData(editor);
    SKR_COMPARE_BITS(model->data(model->index(0, 3)).toDouble(), expected);
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("SELECT flux FROM strata")) && query.next());
    SKR_COMPARE_BITS(query.value(0).toDouble(), expected);
}

namespace {

// The locales of the decimal comma tables: three whose decimal point is a period, one whose
// decimal point is a comma.
const char *const kLocales[] = {"C", "en_US", "en_GB", "de_DE"};

QLocale localeNamed(const QString &name)
{
    return name == QLatin1String("C") ? QLocale::c() : QLocale(name);
}

bool periodLocale(const QString &name)
{
    return name != QLatin1String("de_DE");
}

// Puts the text into the line edit as the user does it: key by key, set as a whole, inserted
// or pasted. False when the platform keeps no clipboard.
bool enterText(QLineEdit *edit, const QString &how, const QString &text)
{
    if (how == QLatin1String("keys")) {
        QTest::keyClicks(edit, text);
    } else if (how == QLatin1String("setText")) {
        edit->setText(text);
    } else if (how == QLatin1String("insert")) {
        edit->insert(text);
    } else {
        QGuiApplication::clipboard()->setText(text);
        if (QGuiApplication::clipboard()->text() != text)
            return false;
        edit->paste();
    }
    return true;
}

} // namespace

void TestSKRConfigWidget::decimalComma_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("hint");

    struct Entry
    {
        const char *name;
        const char *field;
        const char *typed;
        // What the field shows once the edit is finished: where the decimal point is a
        // period; where it is a comma, typed key by key and entered as a whole.
        const char *shownPeriod;
        const char *shownCommaKeys;
        const char *shownCommaWhole;
        bool markedPeriod;
        bool markedComma;
    };
    const Entry entries[] = {
        {"comma", "pressureLoadEdit_", "2,5", "2.5", "2.5", "2.5", false, false},
        {"comma, proportion", "speciesProportionEdit_", "0,125", "0.125", "0.125", "0.125", false,
         false},
        {"comma, negative", "mortalityInterceptEdit_", "-12,5", "-12.5", "-12.5", "-12.5", false,
         false},
        {"comma first", "binSizeEdit_", ",5", ".5", ".5", ".5", false, false},
        {"period", "pressureLoadEdit_", "2.5", "2.5", "2.5", "2.5", false, false},
        {"comma, four decimals", "pressureLoadEdit_", "1,5000", "1.5000", "1.5000", "1.5000", false,
         false},
        // A group separator or a decimal point: only a comma locale says which.
        {"comma, three decimals", "pressureLoadEdit_", "1,000", "1,000", "1.000", "1.000", true,
         false},
        {"comma, three decimals, larger", "pressureDistanceEdit_", "12,345", "12,345", "12.345",
         "12.345", true, false},
        // Group separators make no number, in any order; typed in a comma locale, the first
        // comma has already become a period when the second separator comes.
        {"thousands, comma", "pressureLoadEdit_", "1,000.5", "1,000.5", "1.000.5", "1,000.5", true,
         true},
        {"thousands, period", "pressureLoadEdit_", "1.000,5", "1.000,5", "1.000,5", "1.000,5", true,
         true},
        {"two commas", "fishSpeedEdit_", "1,2,3", "1,2,3", "1.2,3", "1,2,3", true, true},
    };
    for (const char *locale : kLocales) {
        const bool period = periodLocale(QString::fromLatin1(locale));
        for (const char *how : {"keys", "setText", "insert", "paste"}) {
            for (const Entry &entry : entries) {
                const bool typed = qstrcmp(how, "keys") == 0;
                const char *shown = period  ? entry.shownPeriod
                                    : typed ? entry.shownCommaKeys
                                            : entry.shownCommaWhole;
                const bool marked = period ? entry.markedPeriod : entry.markedComma;
                QTest::addRow("%s, %s, %s", locale, how, entry.name)
                    << locale << how << entry.field << entry.typed << shown << marked
                    << (marked && NumberValidator::isAmbiguous(QString::fromLatin1(entry.typed)) &&
                        period);
            }
        }
    }
}

// A single comma, typed or pasted, is the decimal point: the finished field shows and stores a
// period. Where the user's locale writes a decimal period, a comma before exactly three digits
// may be a group separator as well: it is kept, marked, and the run refused with a hint to use
// a period. More than one separator is no number and is marked. Typed key by key, the edit is
// finished with Return; otherwise as a run finishes it.
void TestSKRConfigWidget::decimalComma()
{
    QFETCH(QString, locale);
    QFETCH(QString, how);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(bool, marked);
    QFETCH(bool, hint);
    form_.reset();
    QLocale::setDefault(localeNamed(locale));
    form_ = std::make_unique<SKRConfigWidget>();
    form_->show();
    auto *edit = form_->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    const SKRConfigWidget::Field *entry = form_->field(edit);
    QVERIFY(entry);

    edit->clear();
    if (!enterText(edit, how, typed))
        QSKIP("This platform keeps no clipboard.");
    if (how == QLatin1String("keys"))
        QTest::keyClick(edit, Qt::Key_Return);
    else
        form_->finishEditing();
    QCOMPARE(edit->text(), shown);
    QCOMPARE(settings().value(entry->setting).toString(), shown);
    QCOMPARE(form_->isMarked(*entry), marked);
    const QString message =
        form_->fieldMessage(*entry) +
        (hint ? QStringLiteral(" Use a period as the decimal point.") : QString());
    QCOMPARE(edit->toolTip(), marked ? message : QString());
    if (marked) {
        const auto *mark = edit->findChild<QAction *>(QStringLiteral("invalidValueMark"));
        QVERIFY(mark);
        QCOMPARE(mark->toolTip(), message);
    }
    const AnalysisInputs &inputs = form_->analysisInputs();
    QCOMPARE(inputs.valid, !marked);
    if (!marked) {
        double expected = 0;
        QVERIFY(NumberValidator::readNumber(shown, &expected));
        const double used =
            field == QLatin1String("pressureLoadEdit_")         ? inputs.pressureLoad
            : field == QLatin1String("pressureDistanceEdit_")   ? inputs.pressureDistance
            : field == QLatin1String("speciesProportionEdit_")  ? inputs.speciesProportion
            : field == QLatin1String("mortalityInterceptEdit_") ? inputs.mortalityIntercept
            : field == QLatin1String("binSizeEdit_")            ? inputs.binSize
                                                                : inputs.fishSpeed;
        SKR_COMPARE_BITS(used, expected);
    } else {
        QCOMPARE(inputs.errorMessage, message);
        QCOMPARE(form_->problemWidget(), edit);
    }
}

void TestSKRConfigWidget::decimalCommaInFluxCell_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // what the cell shows afterwards
    QTest::addColumn<double>("flux");   // the flux a run uses; -1: the run is refused
    for (const char *locale : kLocales) {
        const bool period = periodLocale(QString::fromLatin1(locale));
        for (const char *how : {"keys", "paste"}) {
            QTest::addRow("%s, %s, 1,5", locale, how) << locale << how << "1,5"
                                                      << "1.5" << 1.5;
            QTest::addRow("%s, %s, 0,125", locale, how) << locale << how << "0,125"
                                                        << "0.125" << 0.125;
            if (period)
                QTest::addRow("%s, %s, 1,000", locale, how) << locale << how << "1,000"
                                                            << "1,000" << -1.0;
            else
                QTest::addRow("%s, %s, 1,000", locale, how) << locale << how << "1,000"
                                                            << "1" << 1.0;
        }
    }
}

// The flux cell's editor reads a comma as the form's fields do. A comma that may be a group
// separator is kept in the cell as typed, and the run refuses it, naming the cell.
void TestSKRConfigWidget::decimalCommaInFluxCell()
{
    QFETCH(QString, locale);
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, flux);
    form_.reset();
    QLocale::setDefault(localeNamed(locale));
    form_ = std::make_unique<SKRConfigWidget>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    StratumModel *model = form_->strataModel();
    const QModelIndex cell = model->index(0, 3);
    QTableView *view = form_->strataTableView_;
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
    QVERIFY(editor);
    editor->clear();
    if (!enterText(editor, how == QLatin1String("keys") ? how : QStringLiteral("paste"), typed))
        QSKIP("This platform keeps no clipboard.");
    // Leaving the cell: its editor's text goes to the model.
    emit view->itemDelegateForIndex(cell)->commitData(editor);
    emit view->itemDelegateForIndex(cell)->closeEditor(editor);

    auto *delegate = qobject_cast<QStyledItemDelegate *>(view->itemDelegateForIndex(cell));
    QVERIFY(delegate);
    QCOMPARE(delegate->displayText(model->data(cell), QLocale()), shown);
    const AnalysisInputs &inputs = form_->analysisInputs();
    if (flux < 0) {
        QVERIFY(!inputs.valid);
        QCOMPARE(inputs.errorMessage,
                 QStringLiteral("Fish Flux in Stratum #1 is not a number of 0 or more. Use a "
                                "period as the decimal point."));
        QCOMPARE(form_->problemCell(), QModelIndex(cell));
    } else {
        QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
        SKR_COMPARE_BITS(inputs.binFlux.at(0), flux);
    }
}

void TestSKRConfigWidget::fieldMarkAndRefusal_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString load = QStringLiteral("Pressure Load (psi) must be a number from 0 to 1000.");
    const QString proportion = QStringLiteral("Species Proportion must be a number from 0 to 1.");
    const QString intercept = QStringLiteral("Intercept must be a number from -100 to 100.");
    QTest::newRow("load empty") << "pressureLoadEdit_"
                                << "" << load;
    QTest::newRow("load negative") << "pressureLoadEdit_"
                                   << "-5" << load;
    QTest::newRow("load too large") << "pressureLoadEdit_"
                                    << "1500" << load;
    QTest::newRow("load exponent") << "pressureLoadEdit_"
                                   << "1e3" << QString();
    QTest::newRow("load exponent too large") << "pressureLoadEdit_"
                                             << "2e3" << load;
    QTest::newRow("load exponent unfinished") << "pressureLoadEdit_"
                                              << "1e" << load;
    QTest::newRow("load top") << "pressureLoadEdit_"
                              << "1000" << QString();
    QTest::newRow("load not a number") << "pressureLoadEdit_"
                                       << "abc" << load;
    QTest::newRow("proportion 50") << "speciesProportionEdit_"
                                   << "50" << proportion;
    QTest::newRow("proportion 1") << "speciesProportionEdit_"
                                  << "1" << QString();
    QTest::newRow("intercept minus") << "mortalityInterceptEdit_"
                                     << "-" << intercept;
    QTest::newRow("intercept below") << "mortalityInterceptEdit_"
                                     << "-100.5" << intercept;
    QTest::newRow("intercept bottom") << "mortalityInterceptEdit_"
                                      << "-100" << QString();
    QTest::newRow("slope too many decimals") << "mortalitySlopeEdit_"
                                             << "0.1234567"
                                             << "Slope must be a number from -100 to 100.";
    QTest::newRow("distance comma from store")
        << "pressureDistanceEdit_"
        << "1,000.5"
        << "Pressure Distance (ft) must be a number from 0 to 1000.";
    QTest::newRow("speed") << "fishSpeedEdit_"
                           << "101"
                           << "Fish Speed (ft/s) must be a number from 0 to 100.";
    QTest::newRow("bin size") << "binSizeEdit_"
                              << ""
                              << "Bin Size (ft) must be a number from 0 to 1000.";
}

// A field that holds no number of its range is marked, with the range in its tooltip, and a
// run refuses it and names it; the same for such a value stored before the form was built.
void TestSKRConfigWidget::fieldMarkAndRefusal()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    const bool refused = !message.isEmpty();
    auto *edit = form_->findChild<QLineEdit *>(field);
    QVERIFY(edit);
    const SKRConfigWidget::Field *entry = form_->field(edit);
    QVERIFY(entry);
    QVERIFY(!form_->isMarked(*entry));
    QCOMPARE(edit->toolTip(), QString());

    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            edit->setText(text);
        } else {
            // Stored by an older program or by hand; the form is built over it.
            rebuildOver([&] { settings().setValue(entry->setting, text); });
            edit = form_->findChild<QLineEdit *>(field);
            QVERIFY(edit);
        }
        QCOMPARE(edit->text(), text);
        QCOMPARE(settings().value(entry->setting).toString(), text);
        QCOMPARE(form_->isMarked(*entry), refused);
        QCOMPARE(edit->toolTip(), message);
        if (refused)
            QCOMPARE(form_->fieldMessage(*entry), message);

        const AnalysisInputs &inputs = form_->analysisInputs();
        QCOMPARE(inputs.valid, !refused);
        QCOMPARE(form_->problemWidget(), refused ? edit : nullptr);
        if (refused) {
            QCOMPARE(inputs.errorMessage, message);
            QCOMPARE(form_->errorMessage(), message);
            QCOMPARE(form_->invalidField(), entry);
        } else {
            QVERIFY(!form_->invalidField());
        }
    }

    // A number of the range takes the mark away again.
    edit->setText(QStringLiteral("1"));
    QVERIFY(!form_->isMarked(*entry));
    QCOMPARE(edit->toolTip(), QString());
    QVERIFY(form_->analysisInputs().valid);
}

void TestSKRConfigWidget::rangeCellEditors_data()
{
    QTest::addColumn<int>("bins");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("start, 100 bins") << 100 << 1 << "7" << 7;
    QTest::newRow("end, 100 bins") << 100 << 2 << "100" << 100;
    QTest::newRow("end, 40 bins") << 40 << 2 << "40" << 40;
    QTest::newRow("end, 1000 bins") << 1000 << 2 << "1000" << 1000;
    QTest::newRow("start, a word") << 100 << 1 << "five" << 1;
    QTest::newRow("start, sign and letters") << 100 << 1 << "x-2" << 2;
    QTest::newRow("end, fraction") << 100 << 2 << "2,5" << 25;
}

// Range cells are edited with a whole-number editor from 1 to the number of cross-river
// bins: what ends up in the cell is always a whole number.
void TestSKRConfigWidget::rangeCellEditors()
{
    QFETCH(int, bins);
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    form_->binsCountSpinBox_->setValue(bins);
    StratumModel *model = form_->strataModel();
    const QModelIndex cell = model->index(0, column);
    QTableView *view = form_->strataTableView_;
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto *editor = qobject_cast<QSpinBox *>(view->indexWidget(cell));
    QVERIFY(editor);
    QCOMPARE(editor->minimum(), 1);
    QCOMPARE(editor->maximum(), bins);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    emit view->itemDelegateForIndex(cell)->commitData(editor);

    const QVariant stored = model->data(model->index(0, column), Qt::EditRole);
    QCOMPARE(stored.toString(), QString::number(expected));
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("SELECT typeof(range_start), typeof(range_end), ") +
                       (column == 1 ? "range_start" : "range_end") + " FROM strata") &&
            query.next());
    QCOMPARE(query.value(column - 1).toString(), QStringLiteral("integer"));
    QCOMPARE(query.value(2).toLongLong(), qint64(expected));
}

void TestSKRConfigWidget::unusableStrataCells_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    const QString good = QStringLiteral("1, 40, 1.5");
    QTest::newRow("start a word") << good + "; 'five', 100, 2" << 1 << 1
                                  << "Range Start in Stratum #2 is not a whole number.";
    QTest::newRow("start empty") << "NULL, 100, 2" << 0 << 1
                                 << "Range Start in Stratum #1 is not a whole number.";
    QTest::newRow("end a formula")
        << "1, 'x-2', 2; 41, 100, 1" << 0 << 2 << "Range End in Stratum #1 is not a whole number.";
    QTest::newRow("end a fraction")
        << good + "; 41, 99.5, 1" << 1 << 2 << "Range End in Stratum #2 is not a whole number.";
    QTest::newRow("end empty text")
        << good + "; 41, '', 1" << 1 << 2 << "Range End in Stratum #2 is not a whole number.";
    QTest::newRow("flux empty text") << good + "; 41, 100, ''" << 1 << 3
                                     << "Fish Flux in Stratum #2 is not a number of 0 or more.";
    QTest::newRow("flux null") << "1, 40, NULL; 41, 100, 1" << 0 << 3
                               << "Fish Flux in Stratum #1 is not a number of 0 or more.";
    QTest::newRow("flux negative") << good + "; 41, 100, -0.5" << 1 << 3
                                   << "Fish Flux in Stratum #2 is not a number of 0 or more.";
    QTest::newRow("flux a word") << good + "; 41, 100, 'many'" << 1 << 3
                                 << "Fish Flux in Stratum #2 is not a number of 0 or more.";
    QTest::newRow("flux decimal comma") << good + "; 41, 100, '2,5'" << 1 << 3
                                        << "Fish Flux in Stratum #2 is not a number of 0 or more.";
    // Before the checks of order: a gap in a later row does not hide an unusable cell.
    QTest::newRow("unusable after a gap")
        << good + "; 50, 60, 1; 61, 100, NULL" << 2 << 3
        << "Fish Flux in Stratum #3 is not a number of 0 or more.";
    QTest::newRow("usable, numbers as text")
        << "1, '40', '1.5'; 41, 100, 0" << -1 << -1 << QString();
    QTest::newRow("usable, whole real") << "1, 40.0, 1.5; 41, 100, 0" << -1 << -1 << QString();
}

// A cell that holds no whole number, or a flux that is no number of 0 or more, refuses the
// run with its own message and becomes the current cell.
void TestSKRConfigWidget::unusableStrataCells()
{
    QFETCH(QString, rows);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, message);
    rebuildOver([&] {
        QVERIFY(storeStrataRows(rows));
        settings().setValue(SKRSettings::STRATA_COUNT, int(rows.count(QLatin1Char(';')) + 1));
    });
    QCOMPARE(form_->strataModel()->rowCount(), int(rows.count(QLatin1Char(';')) + 1));
    form_->strataTableView_->setCurrentIndex(QModelIndex());

    const AnalysisInputs &inputs = form_->analysisInputs();
    QCOMPARE(inputs.valid, message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(!form_->problemWidget());
        SKR_COMPARE_BITS(inputs.binFlux.at(0), 1.5);
        SKR_COMPARE_BITS(inputs.binFlux.at(99), 0.0);
        return;
    }
    QCOMPARE(inputs.errorMessage, message);
    QCOMPARE(form_->problemWidget(), form_->strataTableView_);
    const QModelIndex current = form_->strataTableView_->currentIndex();
    QCOMPARE(current.row(), row);
    QCOMPARE(current.column(), column);
    QCOMPARE(form_->strataTableView_->selectionModel()->selectedIndexes(),
             QModelIndexList{current});
    QVERIFY(!form_->validateStrata());
    QCOMPARE(form_->errorMessage(), message);
}

void TestSKRConfigWidget::storedBoundsDoNotWrap_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("message");
    const QString greater =
        QStringLiteral("Range End value is greater then totol bin count in Strata #");
    // 2^32 + 100 and 2^32 + 40 read as 32 bits are 100 and 40.
    QTest::newRow("end 2^32 + 100") << "1, 4294967396, 1" << greater + "1.";
    QTest::newRow("end 2^32 + 40, then 41") << "1, 4294967336, 1; 41, 100, 1" << greater + "1.";
    QTest::newRow("start 2^32 + 41")
        << "1, 40, 1; 4294967337, 100, 1"
        << "Range Start value is not consecutive with prior Range End value in Strata #2.";
    QTest::newRow("start -2^32 + 1")
        << "-4294967295, 100, 1"
        << "Range Start value is not equal to or greater than 1 in Strata #1.";
    QTest::newRow("end beyond 64 bits") << "1, 1e30, 1" << greater + "1.";
}

// Range bounds are read as 64-bit numbers: a bound beyond 32 bits fails the check of the
// bin count instead of wrapping into a small one that passes.
void TestSKRConfigWidget::storedBoundsDoNotWrap()
{
    QFETCH(QString, rows);
    QFETCH(QString, message);
    rebuildOver([&] {
        QVERIFY(storeStrataRows(rows));
        settings().setValue(SKRSettings::STRATA_COUNT, int(rows.count(QLatin1Char(';')) + 1));
    });
    const AnalysisInputs &inputs = form_->analysisInputs();
    QVERIFY(!inputs.valid);
    QCOMPARE(inputs.errorMessage, message);
    QCOMPARE(form_->problemWidget(), form_->strataTableView_);
}

void TestSKRConfigWidget::unusableStoredCountsAreRefused_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("strata"); // the stored strata rows, as storeStrataRows takes them
    QTest::addColumn<int>("usable");     // a count the user then sets
    const int downriver = SKRSettings::DOWNRIVER_BINS_COUNT;
    const int bins = SKRSettings::BINS_COUNT;
    const int strata = SKRSettings::STRATA_COUNT;
    const QString three = QStringLiteral("1, 30, 1; 31, 60, 2; 61, 100, 3");
    for (const char *stored : {"0", "-1", "abc", "2.5", "4294967297", "5000"})
        QTest::addRow("downriver, '%s'", stored)
            << downriver << "downriver_binx_count" << stored << three << 3;
    for (const char *stored : {"abc", "0", "1001"})
        QTest::addRow("bins, '%s'", stored) << bins << "bins_count" << stored << three << 100;
    for (const char *stored : {"5000", "100", "0", "-3", "many"})
        QTest::addRow("strata, '%s'", stored) << strata << "strata_count" << stored << three << 3;
    // No strata at all: none are built from a count that is no count.
    QTest::newRow("strata, '0', no rows") << strata << "strata_count"
                                          << "0" << QString() << 1;
}

// A stored count that its spin box cannot hold (edited by hand, written by another program)
// is neither clamped nor written back: the spin box shows it as stored, marked, with the
// range in its tooltip, a run refuses it with the field's message, and no strata row is added
// or removed for it, at this start or the next. A count the user sets replaces it.
void TestSKRConfigWidget::unusableStoredCountsAreRefused()
{
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, strata);
    QFETCH(int, usable);
    const int rows = strata.isEmpty() ? 0 : int(strata.count(QLatin1Char(';')) + 1);
    const auto seed = [&] {
        QVERIFY(storeStrataRows(strata));
        if (id != SKRSettings::STRATA_COUNT)
            settings().setValue(SKRSettings::STRATA_COUNT, rows);
        settings().setValue(id, stored);
    };
    const auto storedText = [&key] {
        QSqlQuery query(QSqlDatabase::database());
        query.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ?"));
        query.addBindValue(key);
        return query.exec() && query.next() ? query.value(0).toString() : QStringLiteral("<none>");
    };
    const QString ranges = strata.isEmpty() ? QString() : QStringLiteral("1-30 31-60 61-100");
    const SKRConfigWidget::Field *entry =
        SKRConfigWidget::field(static_cast<SKRSettings::SettingId>(id));
    QVERIFY(entry);
    const QString message = form_->fieldMessage(*entry);

    rebuildOver(seed);
    for (int start = 0; start < 2; ++start) {
        if (start == 1)
            form_ = restart();
        auto *spin = qobject_cast<QSpinBox *>(form_->fieldWidget(*entry));
        QVERIFY(spin);
        QCOMPARE(spin->text(), stored);
        QVERIFY(form_->isMarked(*entry));
        QCOMPARE(spin->toolTip(), message);
        QCOMPARE(settings().value(id).toString(), stored);
        QCOMPARE(storedText(), stored);
        QCOMPARE(storedRanges(), ranges);
        QCOMPARE(rangesOf(form_->strataModel()), ranges);

        const AnalysisInputs &inputs = form_->analysisInputs();
        QVERIFY(!inputs.valid);
        QCOMPARE(inputs.errorMessage, message);
        QCOMPARE(form_->problemWidget(), spin);
        QCOMPARE(form_->invalidField(), entry);
    }

    auto *spin = qobject_cast<QSpinBox *>(form_->fieldWidget(*entry));
    spin->setValue(usable);
    QCOMPARE(storedText(), QString::number(usable));
    QCOMPARE(spin->text(), QString::number(usable));
    QCOMPARE(spin->minimum(), int(entry->bottom));
    QVERIFY(!form_->isMarked(*entry));
    QCOMPARE(spin->toolTip(), QString());
    const AnalysisInputs &inputs = form_->analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    if (id == SKRSettings::DOWNRIVER_BINS_COUNT)
        QCOMPARE(inputs.downriverBinsCount, usable);
    QCOMPARE(int(inputs.binFlux.size()), 100);
}

// A stored strata count beyond the spin box's range deletes no stored stratum because the
// program started; the run refuses the count.
void TestSKRConfigWidget::strataCountBeyondRangeKeepsRows()
{
    rebuildOver([&] {
        settings().setValue(SKRSettings::BINS_COUNT, 1000);
        QVERIFY(execSql(QStringLiteral("DELETE FROM strata")));
        QVERIFY(execSql(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
            "INSERT INTO strata (range_start, range_end, flux) SELECT i, i, 1 FROM n")));
        settings().setValue(SKRSettings::STRATA_COUNT, 5000);
    });
    QCOMPARE(form_->strataCountSpinBox_->text(), QStringLiteral("5000"));
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toString(), QStringLiteral("5000"));
    QSqlQuery count(QSqlDatabase::database());
    QVERIFY(count.exec(QStringLiteral("SELECT count(*), max(range_end) FROM strata")) &&
            count.next());
    QCOMPARE(count.value(0).toInt(), 5000);
    QCOMPARE(count.value(1).toInt(), 5000);

    const AnalysisInputs &inputs = form_->analysisInputs();
    QVERIFY(!inputs.valid);
    QCOMPARE(inputs.errorMessage,
             QStringLiteral("Number of Strata must be a number from 1 to 99."));
    QCOMPARE(form_->strataModel()->rowCount(), 5000);

    // A start over the same file deletes nothing either.
    form_ = restart();
    QSqlQuery after(QSqlDatabase::database());
    QVERIFY(after.exec(QStringLiteral("SELECT count(*) FROM strata")) && after.next());
    QCOMPARE(after.value(0).toInt(), 5000);
}

// Stored inputs put back into the form: every field shows and stores them, the strata rows
// hold the stored ranges and flux whatever rows the form had, and the run uses them.
void TestSKRConfigWidget::loadInputsFillsTheForm_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("bins");
    QTest::addColumn<QString>("ranges");
    QTest::newRow("fewer strata") << "1-2 3-4 5-6 7-8 9-10" << 10 << "1-3 4-6 7-10";
    QTest::newRow("more strata, more bins") << "1-10" << 12 << "1-3 4-6 7-12";
}

void TestSKRConfigWidget::loadInputsFillsTheForm()
{
    QFETCH(QString, before);
    QFETCH(int, bins);
    QFETCH(QString, ranges);
    SKRConfigWidget &form = *form_;
    form.binsCountSpinBox_->setValue(10);
    setStrata(form, before);

    TakeInputs stored;
    stored.pressureLoad = 31.0625;
    stored.pressureDistance = 150;
    stored.mortProbIntercept = -12.5;
    stored.mortProbSlope = 0.123457;
    stored.speciesProportion = 0.0125;
    stored.fishSpeed = 0.1;
    stored.binSize = 2.5;
    stored.binsCount = bins;
    stored.downriverBinsCount = 7;
    stored.strata = TakeInputs::strataText({{1, 3, 0.7}, {4, 6, 0.1}, {7, bins, 1.0 / 3}});

    // Strata that cannot be read leave the form as it was.
    TakeInputs unreadable = stored;
    unreadable.strata = QStringLiteral("1-3:x");
    const QString loadBefore = form.pressureLoadEdit_->text();
    QVERIFY(!form.loadInputs(unreadable, QDate(2009, 5, 1), 7));
    QCOMPARE(form.pressureLoadEdit_->text(), loadBefore);
    QCOMPARE(form.blastNumberSpin_->value(), 1);
    QCOMPARE(rangesOf(form.strataModel()), before);

    QVERIFY(form.loadInputs(stored, QDate(2009, 5, 1), 7));
    const QList<QPair<SKRSettings::SettingId, QString>> texts = {
        {SKRSettings::PRESSURE_LOAD, "31.0625"},
        {SKRSettings::PRESSURE_DISTANCE, "150"},
        {SKRSettings::MORT_PROB_INTERCEPT, "-12.5"},
        {SKRSettings::MORT_PROB_SLOPE, "0.123457"},
        {SKRSettings::SPECIES_PROPORTION, "0.0125"},
        {SKRSettings::FISH_SPEED, "0.1"},
        {SKRSettings::BIN_SIZE, "2.5"}};
    for (const auto &[setting, text] : texts) {
        const SKRConfigWidget::Field *entry = SKRConfigWidget::field(setting);
        QVERIFY(entry);
        QCOMPARE(qobject_cast<QLineEdit *>(form.fieldWidget(*entry))->text(), text);
        QCOMPARE(settings().value(setting).toString(), text);
    }
    QCOMPARE(form.binsCountSpinBox_->value(), bins);
    QCOMPARE(form.downriverBinsCountSpinBox_->value(), 7);
    QCOMPARE(form.strataCountSpinBox_->value(), 3);
    QCOMPARE(settings().value(SKRSettings::STRATA_COUNT).toInt(), 3);
    QCOMPARE(rangesOf(form.strataModel()), ranges);
    QCOMPARE(storedRanges(), ranges);
    const QList<double> fluxes = fluxesOf(form.strataModel());
    QCOMPARE(fluxes.size(), 3);
    SKR_COMPARE_BITS(fluxes.at(2), 1.0 / 3);
    QCOMPARE(form.blastDateEdit_->date(), QDate(2009, 5, 1));
    QCOMPARE(form.blastNumberSpin_->value(), 7);

    const AnalysisInputs &inputs = form.analysisInputs();
    QVERIFY2(inputs.valid, qPrintable(inputs.errorMessage));
    QCOMPARE(int(inputs.binFlux.size()), bins);
    SKR_COMPARE_BITS(inputs.binFlux.at(0), 0.7);
    SKR_COMPARE_BITS(inputs.binFlux.at(4), 0.1);
    SKR_COMPARE_BITS(inputs.binFlux.back(), 1.0 / 3);
    SKR_COMPARE_BITS(inputs.pressureLoad, 31.0625);
    SKR_COMPARE_BITS(inputs.fishSpeed, 0.1);
    QCOMPARE(inputs.downriverBinsCount, 7);
    QCOMPARE(inputs.blastDate, QDate(2009, 5, 1));
    QCOMPARE(inputs.blastNumber, 7);
}

SKR_TEST_MAIN(TestSKRConfigWidget)
#include "tst_skrconfigwidget.moc"
