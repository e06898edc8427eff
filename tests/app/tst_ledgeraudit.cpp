// The ledger as a regulator audits it, driven through the main window: the inputs stored with
// every take and what the window does with them.
#include "app/ledgerjob.h"
#include "app/resultcommands.h"
#include "app/resultinputspane.h"
#include "app/skrwindow.h"
#include "bitcompare.h"
#include "frame/navpanelitem.h"
#include "frame/outputdockwidget.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/removedtakesmodel.h"
#include "ledger/stratummodel.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QUndoStack>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Navigation entry of the run.
const int kNavRunAnalysis = 1;

// The take_inputs row of the key, read through the window's own connection; empty when there
// is none.
QSqlRecord inputsRow(const QString &key)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM take_inputs WHERE key = ?"));
    query.addBindValue(key);
    // A failed query and a missing row are not told apart: both give the empty QSqlRecord, so
    // callers check isEmpty() and learn only that no row was read.
    if (!query.exec() || !query.next())
        return QSqlRecord();
    return query.record();
}

// Sets a line edit of the form as a user types it.
void type(SKRConfigWidget *form, SKRSettings::SettingId setting, const QString &text)
{
    // field(setting) is dereferenced unchecked, so the setting must have a field on the form.
    // qobject_cast gives null when that field's widget is not a QLineEdit. QVERIFY then returns
    // from this helper only, and the calling test goes on.
    auto *edit = qobject_cast<QLineEdit *>(form->fieldWidget(*SKRConfigWidget::field(setting)));
    QVERIFY(edit);
    edit->setText(text);
}

// Gives the form the strata, as a user edits the strata table: count first, then each cell.
void setStrata(SKRConfigWidget *form, const std::vector<TakeInputs::Stratum> &strata)
{
    // The count goes first because the spin box sizes the strata model. The QCOMPARE makes sure
    // every row exists before its cells are written. Columns 1, 2 and 3 take start, end and flux,
    // with start and end narrowed to int.
    form->strataCountSpinBox_->setValue(int(strata.size()));
    StratumModel *model = form->strataModel();
    QCOMPARE(model->rowCount(), int(strata.size()));
    for (int i = 0; i < int(strata.size()); ++i) {
        QVERIFY(model->setData(model->index(i, 1), int(strata[std::size_t(i)].start)));
        QVERIFY(model->setData(model->index(i, 2), int(strata[std::size_t(i)].end)));
        QVERIFY(model->setData(model->index(i, 3), strata[std::size_t(i)].flux));
    }
}

// Strata of the default 100 bins: `count` of them, the last one with the flux.
std::vector<TakeInputs::Stratum> strataOf(int count, double lastFlux)
{
    std::vector<TakeInputs::Stratum> strata;
    // count is the divisor and must be positive. For count 3, width is 33, giving 1-33, 34-66 and
    // 67-100, so the last stratum takes the remainder; fluxes are 2.5, 3.5, then lastFlux. For
    // count 7, width is 14, and the last stratum is 85-100.
    const int width = 100 / count;
    for (int i = 0; i < count; ++i) {
        const qint64 end = i == count - 1 ? 100 : qint64(i + 1) * width;
        strata.push_back({qint64(i) * width + 1, end, i == count - 1 ? lastFlux : 2.5 + i});
    }
    return strata;
}

} // namespace

// Each test gets a new home and a new shown window from init, and loses both in cleanup. window_,
// boxes_ and home_ come from SKRWindowFixture. boxes_.seen holds the message boxes shown (text,
// icon, title), and boxes_.answers queues the buttons that answer them.
class TestLedgerAudit : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    // Qt Test calls init before every test function (and before each data row), so no test sees
    // another's ledger or window.
    void init();
    void cleanup();

    // Empty strings and a strata count of 0 leave that part of the form at its default.
    void runStoresItsInputs_data();
    void runStoresItsInputs();
    void paneShowsTheInputsOfOneResult();
    void closedPaneCatchesUp();
    void loadInputsRepeatsTheRun();
    void verifyComparesBitForBit();
    void verifyLongSelectionOnItsThread();
    void verifyListsAThousandLinesAtMost();
    void undoAndTheRecordOfRemovals_data();
    void undoAndTheRecordOfRemovals();
    void exportWithInputs();

private:
    // Triggers the run's navigation entry, the same path a user takes, so the run reads whatever
    // the form holds at that moment.
    void run();
    // Builds the key as the form's current blast date, an underscore and the number, the same
    // shape storeOldResult writes. It reads the date at call time, so it must be called while the
    // form still shows the blast's date.
    QString keyOf(int number) const;
    // Selects the rows of the results table (whole rows, as through the row header).
    void selectRows(const QList<int> &rows);
    // Stores a result as a program without inputs did, and shows it.
    void storeOldResult(const QString &date, int number, double take);
    QString paneText() const;
};

void TestLedgerAudit::init()
{
    // The window must be exposed before the tests check dock visibility and view selections.
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->takesModel());
}

void TestLedgerAudit::cleanup()
{
    // window_ is checked first so cleanup still works if init failed before a window existed.
    // close() must succeed. Deleting the window here, rather than later from the event loop, ends
    // it before the settings are reset and the home is left.
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
    }
    // The settings are one shared instance for the whole process, so reset them here or values
    // typed in one test would carry into the next.
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestLedgerAudit::run()
{
    window_->getNavItem(kNavRunAnalysis)->trigger();
}

QString TestLedgerAudit::keyOf(int number) const
{
    // Example: blast 1 on the form's date D gives "D_1", matching the key column of takes and
    // take_inputs.
    return window_->configWidget()->blastDateEdit_->date().toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('_') + QString::number(number);
}

void TestLedgerAudit::selectRows(const QList<int> &rows)
{
    QTableView *view = window_->takesView();
    // In MultiSelection each selectRow adds to the selection instead of replacing it. The mode
    // goes back to ExtendedSelection afterwards. An empty list leaves nothing selected.
    view->clearSelection();
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    for (int row : rows)
        view->selectRow(row);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void TestLedgerAudit::storeOldResult(const QString &date, int number, double take)
{
    // Writes straight into takes with no take_inputs row, which is exactly how the window sees a
    // result stored without inputs. cumulative starts at 0 and is recomputed by updateCumulative,
    // which must succeed for the model to show correct sums.
    QSqlQuery insert(QSqlDatabase::database());
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO takes (key, date, number, take, cumulative) VALUES (?, ?, ?, ?, 0)")));
    insert.addBindValue(date + QLatin1Char('_') + QString::number(number));
    insert.addBindValue(date);
    insert.addBindValue(number);
    insert.addBindValue(take);
    QVERIFY(insert.exec());
    QVERIFY(window_->takesModel()->updateCumulative());
}

QString TestLedgerAudit::paneText() const
{
    return window_->inputsPane()->toPlainText();
}

void TestLedgerAudit::runStoresItsInputs_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("strata");
    QTest::addColumn<QString>("flux");
    // The flux 0.30000000000000004 needs all 17 significant digits to survive a round trip through
    // text; 1e-7 checks exponent notation.
    QTest::newRow("defaults") << QString() << QString() << 0 << QString();
    QTest::newRow("three strata") << QStringLiteral("31.0625") << QStringLiteral("0.1") << 3
                                  << QStringLiteral("0.30000000000000004");
    QTest::newRow("seven strata") << QStringLiteral("999.9999") << QStringLiteral("2.4601") << 7
                                  << QStringLiteral("1e-7");
}

void TestLedgerAudit::runStoresItsInputs()
{
    QFETCH(QString, load);
    QFETCH(QString, speed);
    QFETCH(int, strata);
    QFETCH(QString, flux);
    SKRConfigWidget *form = window_->configWidget();
    if (!load.isEmpty())
        type(form, SKRSettings::PRESSURE_LOAD, load);
    if (!speed.isEmpty())
        type(form, SKRSettings::FISH_SPEED, speed);
    if (strata > 0)
        setStrata(form, strataOf(strata, flux.toDouble()));
    // One second of slack, in case the stored timestamp keeps only whole seconds.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    run();
    // A valid run on a new ledger shows no message box.
    QVERIFY(boxes_.seen.isEmpty());

    // What the run handed to the model, and the strata rows it came from.
    const AnalysisInputs inputs = form->analysisInputs();
    QVERIFY(inputs.valid);
    // keyOf(1) assumes the blast number spin box still holds its default, 1.
    const QSqlRecord row = inputsRow(keyOf(1));
    QVERIFY(!row.isEmpty());
    const QDateTime computed =
        QDateTime::fromString(row.value(QStringLiteral("computed_at")).toString(), Qt::ISODate);
    QVERIFY(computed.isValid());
    // With Qt::ISODate a UTC result needs the stored text to carry a Z suffix; a numeric offset
    // would give OffsetFromUTC instead.
    QCOMPARE(computed.timeSpec(), Qt::UTC);
    QVERIFY(computed >= before && computed <= QDateTime::currentDateTimeUtc());
    QCOMPARE(row.value(QStringLiteral("program_version")).toString(),
             SKRSettings::instance().value(SKRSettings::PROGRAM_VERSION).toString());
    SKR_COMPARE_BITS(row.value(QStringLiteral("pressure_load")).toDouble(), inputs.pressureLoad);
    SKR_COMPARE_BITS(row.value(QStringLiteral("pressure_distance")).toDouble(),
                     inputs.pressureDistance);
    SKR_COMPARE_BITS(row.value(QStringLiteral("species_proportion")).toDouble(),
                     inputs.speciesProportion);
    SKR_COMPARE_BITS(row.value(QStringLiteral("fish_speed")).toDouble(), inputs.fishSpeed);
    SKR_COMPARE_BITS(row.value(QStringLiteral("mort_prob_intercept")).toDouble(),
                     inputs.mortalityIntercept);
    SKR_COMPARE_BITS(row.value(QStringLiteral("mort_prob_slope")).toDouble(),
                     inputs.mortalitySlope);
    SKR_COMPARE_BITS(row.value(QStringLiteral("bin_size")).toDouble(), inputs.binSize);
    // bins_count is not a form field but the length of binFlux; 100 with the default bins.
    QCOMPARE(row.value(QStringLiteral("bins_count")).toInt(), int(inputs.binFlux.size()));
    QCOMPARE(row.value(QStringLiteral("downriver_bins_count")).toInt(), inputs.downriverBinsCount);

    QStringList expected;
    StratumModel *model = form->strataModel();
    // Builds the expected strata text from the model itself: "start-end:flux" per row, joined with
    // ';'. With three strata and flux 0.30000000000000004 this is
    // "1-33:2.5;34-66:3.5;67-100:0.30000000000000004".
    for (int i = 0; i < model->rowCount(); ++i) {
        const QSqlRecord stratum = model->record(i);
        expected << QStringLiteral("%1-%2:%3")
                        .arg(stratum.value(1).toInt())
                        .arg(stratum.value(2).toInt())
                        .arg(TakeInputs::digits17(stratum.value(3).toDouble()));
    }
    QCOMPARE(row.value(QStringLiteral("strata")).toString(), expected.join(QLatin1Char(';')));
    // The typed flux sits in the last stratum, so it must end the stored text unchanged.
    if (strata > 0)
        QVERIFY(row.value(QStringLiteral("strata"))
                    .toString()
                    .endsWith(':' + TakeInputs::digits17(flux.toDouble())));

    // The inputs as stored give the stored take again.
    TakeInputs stored;
    // fromRecord parses the row back into inputs, and recomputeTake runs the computation from
    // those values alone. The result must equal the take in model row 0, the run's result.
    QVERIFY(TakeInputs::fromRecord(row, &stored));
    double again = 0;
    QVERIFY(stored.recomputeTake(&again));
    SKR_COMPARE_BITS(again, window_->takesModel()->record(0).value(TakeModel::TAKE).toDouble());
}

void TestLedgerAudit::paneShowsTheInputsOfOneResult()
{
    QVERIFY(window_->inputsDock());
    // Neither command is enabled while nothing is selected.
    QVERIFY(!window_->loadInputsAction()->isEnabled());
    QVERIFY(!window_->verifyResultsAction()->isEnabled());
    run();
    // The 2001 result shows as row 0 and the run's result as row 1, as the pane texts below
    // confirm.
    storeOldResult(QStringLiteral("2001-01-01"), 1, 0.5);
    QCOMPARE(window_->takesModel()->rowCount(), 2);

    // The result stored before inputs were kept: its inputs are not recorded.
    selectRows({0});
    QCOMPARE(paneText(), QStringLiteral("Blast: 2001-01-01 #1\nDaily Take: 0.5 fish\n"
                                        "Inputs: not recorded"));
    QVERIFY(window_->loadInputsAction()->isEnabled());
    QVERIFY(window_->verifyResultsAction()->isEnabled());

    // The run's result: every input with its unit, the doubles exact.
    selectRows({1});
    const QString text = paneText();
    const QString date =
        window_->configWidget()->blastDateEdit_->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The pane prints the take with the fewest digits that round-trip (0.3599183325926112). The
    // export prints the same double with 17 digits (0.35991833259261119).
    QVERIFY2(text.startsWith(QStringLiteral("Blast: ") + date +
                             QStringLiteral(" #1\nDaily "
                                            "Take: 0.3599183325926112 fish\n")),
             qPrintable(text));
    // Each expected line must be followed by a newline, so a value with extra text after it on the
    // same line fails.
    for (const char *line :
         {"Pressure Load: 20 psi", "Pressure Distance: 140 ft", "Species Proportion: 0.005",
          "Fish Speed: 2.46 ft/s", "Probability of Mortality - Intercept: -15.7897",
          "Probability of Mortality - Slope: 0.19488", "Bin Size: 1 ft",
          "Number of Cross-River Bins: 100", "Number of Downriver Bins: 1", "Strata:"})
        QVERIFY2(text.contains(QLatin1String(line) + QLatin1Char('\n')), line);
    QVERIFY2(text.contains(QRegularExpression(
                 QStringLiteral("Computed: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC\n"))),
             qPrintable(text));
    // The strata come last, and their final line ends with the flux unit.
    QVERIFY(text.endsWith(QStringLiteral(" fish/(ft*s)")));

    // A click on one cell of a result selects it as well.
    window_->takesView()->clearSelection();
    // Only one cell of row 0 is selected, not the whole row; it still counts as one result.
    window_->takesView()->selectionModel()->select(window_->takesModel()->index(0, TakeModel::TAKE),
                                                   QItemSelectionModel::Select);
    QVERIFY(paneText().endsWith(QStringLiteral("Inputs: not recorded")));
    QVERIFY(window_->loadInputsAction()->isEnabled());

    // Several results, or none: no one result to show, nothing to load.
    selectRows({0, 1});
    // Load needs exactly one result, while Verify stays enabled for two. With nothing selected,
    // Verify is disabled too.
    QCOMPARE(paneText(), QStringLiteral("Select one result to see its inputs."));
    QVERIFY(!window_->loadInputsAction()->isEnabled());
    QVERIFY(window_->verifyResultsAction()->isEnabled());
    selectRows({});
    QCOMPARE(paneText(), QStringLiteral("Select one result to see its inputs."));
    QVERIFY(!window_->verifyResultsAction()->isEnabled());

    // Nothing to load for a result without inputs: the form stays as it was.
    selectRows({0});
    // The message box is answered by the fixture. The blast number staying 1 shows the form was
    // left alone.
    window_->loadInputsAction()->trigger();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen[0].text, QStringLiteral("The inputs of this result are not recorded."));
    QCOMPARE(window_->configWidget()->blastNumberSpin_->value(), 1);
}

// A closed pane reads no inputs as the selection changes; shown again, it shows the inputs
// of the result selected then.
void TestLedgerAudit::closedPaneCatchesUp()
{
    // Two results without inputs give two different pane texts, so a stale pane can be told apart
    // from a fresh one.
    storeOldResult(QStringLiteral("2001-01-01"), 1, 0.5);
    storeOldResult(QStringLiteral("2001-01-02"), 1, 0.25);
    window_->inputsDock()->show();
    QVERIFY(window_->inputsPane()->isVisible());
    selectRows({0});
    const QString first = QStringLiteral("Blast: 2001-01-01 #1\nDaily Take: 0.5 fish\n"
                                         "Inputs: not recorded");
    QCOMPARE(paneText(), first);

    QVERIFY(window_->inputsDock()->close());
    QVERIFY(!window_->inputsPane()->isVisible());
    // While the dock is closed the commands follow the new selection, but the pane keeps the old
    // text.
    selectRows({1});
    // The commands follow the selection at once.
    QVERIFY(window_->loadInputsAction()->isEnabled());
    QCOMPARE(paneText(), first);

    // Showing the dock again refreshes the pane from the current selection, row 1.
    window_->inputsDock()->show();
    QCOMPARE(paneText(), QStringLiteral("Blast: 2001-01-02 #1\nDaily Take: 0.25 fish\n"
                                        "Inputs: not recorded"));
}

void TestLedgerAudit::loadInputsRepeatsTheRun()
{
    SKRConfigWidget *form = window_->configWidget();
    // Each field gets a value unlike its default, so a load that skips a field shows up as a
    // difference below.
    type(form, SKRSettings::PRESSURE_LOAD, QStringLiteral("31.0625"));
    type(form, SKRSettings::FISH_SPEED, QStringLiteral("0.1"));
    type(form, SKRSettings::MORT_PROB_SLOPE, QStringLiteral("0.123457"));
    form->downriverBinsCountSpinBox_->setValue(3);
    setStrata(form, strataOf(3, 0.7));
    form->blastNumberSpin_->setValue(4);
    const QDate blastDate = form->blastDateEdit_->date();
    run();
    QVERIFY(boxes_.seen.isEmpty());
    const AnalysisInputs first = form->analysisInputs();
    const double take = window_->takesModel()->record(0).value(TakeModel::TAKE).toDouble();

    // Other inputs in every field, other strata, another blast.
    type(form, SKRSettings::PRESSURE_LOAD, QStringLiteral("12"));
    type(form, SKRSettings::FISH_SPEED, QStringLiteral("3"));
    type(form, SKRSettings::MORT_PROB_SLOPE, QStringLiteral("0.2"));
    form->downriverBinsCountSpinBox_->setValue(1);
    setStrata(form, strataOf(5, 9));
    form->blastNumberSpin_->setValue(7);
    form->blastDateEdit_->setDate(blastDate.addDays(-3));

    selectRows({0});
    window_->loadInputsAction()->trigger();
    QVERIFY(boxes_.seen.isEmpty());
    // Loading restores the blast number and date as well, so the next run writes to the same key.
    QCOMPARE(form->blastNumberSpin_->value(), 4);
    QCOMPARE(form->blastDateEdit_->date(), blastDate);
    QCOMPARE(form->strataModel()->rowCount(), 3);
    const AnalysisInputs loaded = form->analysisInputs();
    QVERIFY(loaded.valid);
    QCOMPARE(loaded.binFlux.size(), first.binFlux.size());
    for (std::size_t i = 0; i < loaded.binFlux.size(); ++i)
        SKR_COMPARE_BITS(loaded.binFlux[i], first.binFlux[i]);
    SKR_COMPARE_BITS(loaded.pressureLoad, first.pressureLoad);
    SKR_COMPARE_BITS(loaded.pressureDistance, first.pressureDistance);
    SKR_COMPARE_BITS(loaded.fishSpeed, first.fishSpeed);
    SKR_COMPARE_BITS(loaded.mortalityIntercept, first.mortalityIntercept);
    SKR_COMPARE_BITS(loaded.mortalitySlope, first.mortalitySlope);
    SKR_COMPARE_BITS(loaded.speciesProportion, first.speciesProportion);
    SKR_COMPARE_BITS(loaded.binSize, first.binSize);
    QCOMPARE(loaded.downriverBinsCount, 3);

    // The run again gives the same take, bit for bit, in place of the stored one.
    boxes_.answers = {QMessageBox::Yes};
    run();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(window_->takesModel()->rowCount(), 1);
    SKR_COMPARE_BITS(window_->takesModel()->record(0).value(TakeModel::TAKE).toDouble(), take);
}

void TestLedgerAudit::verifyComparesBitForBit()
{
    SKRConfigWidget *form = window_->configWidget();
    // Three runs: blasts 1, 2 and 3 with pressure loads 19, 20 and 21.
    for (int number = 1; number <= 3; ++number) {
        form->blastNumberSpin_->setValue(number);
        type(form, SKRSettings::PRESSURE_LOAD, QString::number(18 + number));
        run();
    }
    storeOldResult(QStringLiteral("2001-01-01"), 1, 0.5);
    // The take of blast 2 altered in the file by the least amount there is.
    QSqlQuery alter(QSqlDatabase::database());
    QVERIFY(alter.prepare(QStringLiteral("SELECT take FROM takes WHERE key = ?")));
    alter.addBindValue(keyOf(2));
    QVERIFY(alter.exec() && alter.next());
    const double stored = alter.value(0).toDouble();
    // nextafter toward infinity gives the next double above, one unit in the last place higher, a
    // change only a bit-exact comparison can catch.
    const double altered = std::nextafter(stored, std::numeric_limits<double>::infinity());
    QVERIFY(alter.prepare(QStringLiteral("UPDATE takes SET take = ? WHERE key = ?")));
    alter.addBindValue(altered);
    alter.addBindValue(keyOf(2));
    QVERIFY(alter.exec());
    // select() reloads the model, because the update bypassed it.
    QVERIFY(window_->takesModel()->select());
    const QString day =
        window_->configWidget()->blastDateEdit_->date().toString(QStringLiteral("yyyy-MM-dd"));

    // Rows 0 to 3 are the 2001 result, then blasts 1, 2 and 3. Blasts 1 and 3 match, blast 2 does
    // not, and the 2001 result has no inputs. That gives "2 of 4" and a Warning icon. Only the
    // problem results are listed, with stored and recomputed takes in 17 digits.
    selectRows({0, 1, 2, 3});
    window_->verifyResultsAction()->trigger();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen[0].icon, QMessageBox::Warning);
    const QString expected = QStringLiteral("2 of 4 selected results match bit for bit.\n"
                                            "2 match, 1 do not match, 1 without inputs, 0 "
                                            "cannot be read.\n\n"
                                            "2001-01-01 #1: inputs not recorded.\n") +
                             day +
                             QStringLiteral(" #2: does not match (stored %1, recomputed %2).")
                                 .arg(TakeInputs::digits17(altered), TakeInputs::digits17(stored));
    QCOMPARE(boxes_.seen[0].text, expected);

    // Untouched results only: all match.
    boxes_.seen.clear();
    // Rows 1 and 3 are blasts 1 and 3, which were not altered, so the box is an Information one.
    selectRows({1, 3});
    window_->verifyResultsAction()->trigger();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen[0].icon, QMessageBox::Information);
    QVERIFY(boxes_.seen[0].text.startsWith(
        QStringLiteral("2 of 2 selected results match bit for bit.")));
}

namespace {

// The lines the last verification wrote to the output panel between its heading and its
// summary, and its summary.
QStringList lastVerification(SKRWindow *window)
{
    const QStringList log =
        window->outputDock()->textEdit()->toPlainText().split(QLatin1Char('\n'));
    // lastIndexOf finds the most recent heading, so earlier verifications in the same log are
    // ignored. With no heading the result is empty.
    const qsizetype heading = log.lastIndexOf(QStringLiteral("Verification of stored results"));
    if (heading < 0)
        return {};
    // The heading's empty paragraph, the lines, two lines of summary, the last empty one.
    return log.mid(heading + 2);
}

} // namespace

void TestLedgerAudit::verifyLongSelectionOnItsThread()
{
    run();
    const QString key = keyOf(1);
    // 3,000 copies of the result with its inputs, blasts 1 to 3000 of one day in 2030; the
    // last 25 with a take that does not match.
    QSqlQuery fill(QSqlDatabase::database());
    QVERIFY(fill.exec(QStringLiteral("SELECT take FROM takes WHERE key = '%1'").arg(key)) &&
            fill.next());
    const double take = fill.value(0).toDouble();
    // finish() releases the result set so the same query object can run the inserts.
    fill.finish();
    QString columns;
    // Builds ", name" for every input column. The same list serves as the target columns and as
    // the columns copied from the run's row.
    for (const QByteArray &name : TakeInputs::columnNames())
        columns += QStringLiteral(", ") + QString::fromLatin1(name);
    // A recursive CTE that yields i = 1 to 3000, placed in front of both inserts.
    const QString numbers = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) ");
    // i > 2975 gives the 25 results 2976 to 3000 a take of -1, which recomputation cannot produce.
    // The rest copy the run's take.
    QVERIFY2(fill.exec(numbers +
                       QStringLiteral("INSERT INTO takes (key, date, number, take, cumulative) "
                                      "SELECT '2030-01-01_' || i, '2030-01-01', i, "
                                      "CASE WHEN i > 2975 THEN -1 ELSE (SELECT take FROM takes "
                                      "WHERE key = '%1') END, 0 FROM n")
                           .arg(key)),
             qPrintable(fill.lastError().text()));
    // Cross-joining n with the run's single take_inputs row gives every new key a copy of the
    // run's inputs.
    QVERIFY2(fill.exec(numbers + QStringLiteral("INSERT INTO take_inputs (key%1) SELECT "
                                                "'2030-01-01_' || i%1 FROM n, take_inputs AS t "
                                                "WHERE t.key = '%2'")
                                     .arg(columns, key)),
             qPrintable(fill.lastError().text()));
    QVERIFY(window_->takesModel()->updateCumulative());
    QVERIFY(window_->takesModel()->select());
    // The SQL model fetches rows in batches, so all of them are fetched before selectAll covers
    // the whole ledger.
    while (window_->takesModel()->canFetchMore())
        window_->takesModel()->fetchMore();
    // 3001 is the run's own result plus the 3000 copies.
    QCOMPARE(window_->takesModel()->rowCount(), 3001);
    QStringList mismatches;
    for (int number = 2976; number <= 3000; ++number)
        mismatches << QStringLiteral("2030-01-01 #%1: does not match (stored -1, recomputed %2).")
                          .arg(number)
                          .arg(TakeInputs::digits17(take));

    // Every result: the command returns at once and the window goes on while the results
    // are read on another thread.
    window_->takesView()->selectAll();
    // A zero-interval timer fires only while the event loop runs. ticks > 0 shows the window kept
    // handling events while the verification ran. The count of 0 right after the trigger shows the
    // result box came later.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(0);
    window_->verifyResultsAction()->trigger();
    QCOMPARE(boxes_.seen.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(boxes_.seen.size(), 1, 120000);
    ticker.stop();
    QVERIFY(ticks > 0);
    const QString summary = QStringLiteral("2976 of 3001 selected results match bit for bit.\n"
                                           "2976 match, 25 do not match, 0 without inputs, 0 "
                                           "cannot be read.");
    QCOMPARE(boxes_.seen[0].icon, QMessageBox::Warning);
    QCOMPARE(boxes_.seen[0].title, window_->programName());
    // The box lists the first 20 mismatches and counts the other 25 - 20 = 5. The output panel
    // lists all 25.
    QCOMPARE(boxes_.seen[0].text, summary + QStringLiteral("\n\n") +
                                      mismatches.mid(0, 20).join(QLatin1Char('\n')) +
                                      QStringLiteral("\n… and 5 more (see the output panel)."));
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("2976 of 3001 selected results match bit for bit."));
    const QStringList threaded = lastVerification(window_);
    // The panel holds the 25 mismatch lines, the two summary lines, and a final empty line.
    QCOMPARE(threaded, mismatches + summary.split(QLatin1Char('\n')) + QStringList{QString()});

    // The last 501 results, verified at once, give the same lines.
    boxes_.seen.clear();
    window_->takesView()->clearSelection();
    window_->takesView()->setSelectionMode(QAbstractItemView::MultiSelection);
    // Rows 2500 to 3000 are 501 results. The box is counted right after the trigger with no wait,
    // so this selection is verified before the trigger returns.
    for (int row = 2500; row <= 3000; ++row)
        window_->takesView()->selectRow(row);
    window_->takesView()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    window_->verifyResultsAction()->trigger();
    QCOMPARE(boxes_.seen.size(), 1);
    const QStringList atOnce = lastVerification(window_);
    // The same 25 mismatch lines as on the worker. Only the summary differs: 501 - 25 = 476 match.
    QCOMPARE(atOnce.mid(0, 25), threaded.mid(0, 25));
    QCOMPARE(atOnce.at(25), QStringLiteral("476 of 501 selected results match bit for bit."));
}

// A long ledger without inputs: the panel lists the first thousand lines and counts the rest;
// the summary counts every result.
void TestLedgerAudit::verifyListsAThousandLinesAtMost()
{
    run();
    QSqlQuery fill(QSqlDatabase::database());
    // 1500 results without inputs, plus the run's result, which matches; hence "1 match" and "1500
    // without inputs".
    QVERIFY2(fill.exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                 "INSERT INTO takes (key, date, number, take, cumulative) "
                 "SELECT '2030-01-01_' || i, '2030-01-01', i, 0.5, 0 FROM n")),
             qPrintable(fill.lastError().text()));
    QVERIFY(window_->takesModel()->updateCumulative());
    QVERIFY(window_->takesModel()->select());
    window_->takesView()->selectAll();
    window_->verifyResultsAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(boxes_.seen.size(), 1, 120000);
    const QStringList lines = lastVerification(window_);
    // The lines are kLinesInPanel listed lines, the line counting the rest, two summary lines and
    // the empty one, so kLinesInPanel + 4. The listed lines end at #1000, and 1500 - 1000 = 500
    // are counted.
    QCOMPARE(lines.size(), ResultCommands::kLinesInPanel + 4);
    QCOMPARE(lines.first(), QStringLiteral("2030-01-01 #1: inputs not recorded."));
    QCOMPARE(lines.at(ResultCommands::kLinesInPanel - 1),
             QStringLiteral("2030-01-01 #1000: inputs not recorded."));
    QCOMPARE(lines.at(ResultCommands::kLinesInPanel),
             QStringLiteral("… and 500 more lines not listed."));
    QCOMPARE(lines.at(ResultCommands::kLinesInPanel + 2),
             QStringLiteral("1 match, 0 do not match, 1500 without inputs, 0 cannot be read."));
}

namespace {

// The ledger as the window's model shows it: key, take and sum by their bits.
QStringList shownLedger(TakeModel *model)
{
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord record = model->record(row);
        // Each row becomes "key|take|cumulative" text, so whole ledgers can be compared with one
        // QCOMPARE.
        rows << record.value(TakeModel::KEY).toString() + QLatin1Char('|') +
                    testsupport::describeDouble(record.value(TakeModel::TAKE).toDouble()) +
                    QLatin1Char('|') +
                    testsupport::describeDouble(record.value(TakeModel::CUMULATIVE).toDouble());
    }
    return rows;
}

} // namespace

void TestLedgerAudit::undoAndTheRecordOfRemovals_data()
{
    QTest::addColumn<bool>("onWorker");
    // Setting the threshold to 1 below makes every ledger job exceed it.
    QTest::newRow("at once") << false;
    // Every clear, undo and redo goes to a worker thread and its own connection.
    QTest::newRow("on a worker") << true;
}

void TestLedgerAudit::undoAndTheRecordOfRemovals()
{
    QFETCH(bool, onWorker);
    const qint64 threshold = LedgerJob::threshold();
    // The threshold is shared by the whole process. The scope guard puts it back even when a
    // failed check leaves the test early.
    const auto restore = qScopeGuard([threshold] { LedgerJob::setThreshold(threshold); });
    if (onWorker)
        LedgerJob::setThreshold(1);
    SKRConfigWidget *form = window_->configWidget();
    TakeModel *takes = window_->takesModel();
    // Three runs: blasts 1, 2 and 3 with loads 21, 22 and 23.
    for (int number = 1; number <= 3; ++number) {
        form->blastNumberSpin_->setValue(number);
        type(form, SKRSettings::PRESSURE_LOAD, QString::number(20 + number));
        run();
    }
    const QStringList before = shownLedger(takes);
    QCOMPARE(before.size(), 3);
    QAction *undo = window_->undoAction();
    QAction *redo = window_->redoAction();
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());

    // Delete: listed as removed, and taken back by Undo.
    selectRows({1});
    // Row 1 is blast 2, as the removed key checked below confirms.
    window_->getAction(SKRWindow::ACTION_DELETE_ROWS)->trigger();
    QCOMPARE(takes->rowCount(), 2);
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), QStringLiteral("Undo Delete"));
    window_->showRemovedAction()->trigger();
    QTableView *removedView = window_->removedView();
    QVERIFY(removedView && removedView->isVisible());
    QAbstractItemModel *removed = removedView->model();
    QCOMPARE(removed->rowCount(), 1);
    QCOMPARE(removed->index(0, RemovedTakesModel::REASON).data().toString(),
             QStringLiteral("deleted"));
    QCOMPARE(removed->index(0, RemovedTakesModel::KEY).data().toString(), keyOf(2));
    // Removed results are shown read-only.
    QVERIFY(!(removed->flags(removed->index(0, RemovedTakesModel::TAKE)) & Qt::ItemIsEditable));
    // Undo must restore each take and each cumulative sum exactly. Redo deletes again, and the
    // last undo leaves three rows for the clear.
    undo->trigger();
    QCOMPARE(shownLedger(takes), before);
    QCOMPARE(removed->rowCount(), 0);
    QVERIFY(redo->isEnabled());
    redo->trigger();
    QCOMPARE(takes->rowCount(), 2);
    QCOMPARE(removed->rowCount(), 1);
    undo->trigger();
    QCOMPARE(shownLedger(takes), before);

    // Clear, then a replace: each taken back in turn, the last first.
    window_->onClearResults(false);
    QCOMPARE(takes->rowCount(), 0);
    QCOMPARE(removed->rowCount(), 3);
    undo->trigger();
    QCOMPARE(shownLedger(takes), before);
    form->blastNumberSpin_->setValue(2);
    type(form, SKRSettings::PRESSURE_LOAD, QStringLiteral("40"));
    // Blast 2 with load 40 already has a stored result, so the queued Yes answers the replace
    // question. The old row is listed as "replaced".
    boxes_.answers = {QMessageBox::Yes};
    run();
    QCOMPARE(takes->rowCount(), 3);
    QVERIFY(shownLedger(takes) != before);
    QCOMPARE(undo->text(), QStringLiteral("Undo Replace"));
    QCOMPARE(removed->index(0, RemovedTakesModel::REASON).data().toString(),
             QStringLiteral("replaced"));
    undo->trigger();
    QCOMPARE(shownLedger(takes), before);
    QCOMPARE(removed->rowCount(), 0);
    // Index 0 means every command on the stack is undone: delete, clear and replace.
    QCOMPARE(window_->undoStack()->index(), 0);

    // A result stored beside the others makes the earlier changes final.
    selectRows({0});
    window_->getAction(SKRWindow::ACTION_DELETE_ROWS)->trigger();
    QVERIFY(undo->isEnabled());
    // Blast 9 has no stored result, so this run adds a row instead of replacing one. Afterwards
    // neither Undo nor Redo is enabled.
    form->blastNumberSpin_->setValue(9);
    run();
    QVERIFY(!undo->isEnabled());
    QVERIFY(!redo->isEnabled());
}

void TestLedgerAudit::exportWithInputs()
{
    run();
    storeOldResult(QStringLiteral("2001-01-01"), 1, 0.5);
    QAction *exportAction = window_->exportWithInputsAction();
    QVERIFY(exportAction->isEnabled());
    QCOMPARE(kel::KelMainWindow::withoutAccessKey(exportAction->text()),
             QStringLiteral("Export Ledger with Inputs\u2026"));

    const QString path = home_->path() + QStringLiteral("/audit.csv");
    QString caption;
    QString filter;
    // The handler records the dialog's caption and filters and returns the path, so no dialog is
    // shown.
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &dialog) {
        caption = dialog.windowTitle();
        filter = dialog.nameFilters().join(QStringLiteral(";;"));
        return path;
    });
    exportAction->trigger();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(caption, QStringLiteral("Export Ledger with Inputs"));
    QCOMPARE(filter, QStringLiteral("CSV files (*.csv);;All files (*)"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The file must equal csvTextWithInputs encoded as UTF-8.
    QCOMPARE(written, window_->takesModel()->csvTextWithInputs().toUtf8());
    const QList<QByteArray> lines = written.split('\n');
    // Lines end in CRLF, so splitting on '\n' leaves "\r" on each line. The four pieces are the
    // header, the two results, and the empty piece after the last newline.
    QCOMPARE(lines.size(), 4);
    // The result without inputs has date, number, take 0.5 and cumulative 0.5, then empty input
    // columns.
    QVERIFY(lines[1].startsWith("2001-01-01,1,0.5,0.5,,,"));
    QVERIFY(lines[2].startsWith(keyOf(1).left(10).toUtf8() + ",1,0.35991833259261119,"));
    // The run's row ends with 100 cross-river bins, 1 downriver bin and strata "1-100:5", then
    // doubles written with 17 significant digits.
    QVERIFY(lines[2].endsWith(",100,1,1-100:5,3150.0000000000005,1.1299999999999999,"
                              "305.20000000000005,1.05,pressure,,,\r"));
}

SKR_TEST_MAIN(TestLedgerAudit)
#include "tst_ledgeraudit.moc"
