// The results table as people use it: whole rows selected by mouse or keyboard, the Delete
// key and the table's menu acting on them, Copy giving the rows as tab-separated text with
// the header line, columns wide enough for their values and headers, numbers on the right,
// and the unit of the takes on their headers.

#include "app/resultinputspane.h"
#include "app/resultsview.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

namespace {

const QDate kDay(2009, 5, 1);

// The blast numbers of the model's rows, in order.
QList<int> shownNumbers(const TakeModel *model)
{
    QList<int> numbers;
    for (int row = 0; row < model->rowCount(); ++row)
        numbers.append(model->index(row, TakeModel::NUMBER).data().toInt());
    return numbers;
}

QList<int> selectedRowNumbers(const QTableView *view)
{
    QList<int> rows;
    for (const QModelIndex &index : view->selectionModel()->selectedRows(0))
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QPoint cellCenter(const QTableView *view, int row, int column)
{
    return view->visualRect(view->model()->index(row, column)).center();
}

} // namespace

class TestResultsTable : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionIsByWholeRows_data();
    void selectionIsByWholeRows();
    void deleteKeyActsOnTheTableOnly();
    void copyGivesRowsWithHeader();
    void contextMenuActsOnRowUnderPointer();
    void columnsFitAndNumbersAlignRight();
    void commandsActOnRowsFarDown();

private:
    // Stores blasts 1 to count of kDay with takes 1.5, 2.5, ... and shows the table with the
    // focus in it.
    void storeBlasts(int count);
    QTableView *view() const { return window_->takesView(); }
};

void TestResultsTable::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    // Waits until the window is on screen, so that cell rectangles have a layout and synthetic
    // mouse clicks land on real cells.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->takesModel());
}

void TestResultsTable::cleanup()
{
    // window_ is tested and then deleted through data(), so it is a guarded pointer that reads as
    // null once the window is gone; a test that already deleted it is skipped here.
    if (window_) {
        window_->close();
        delete window_.data();
    }
    // Settings changed during one test function, such as form values, are put back so the next
    // function starts from the defaults.
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

// Example for count 3: blasts 1, 2 and 3 with takes 1.5, 2.5 and 3.5, so the running sums are 1.5,
// 4.0 and 7.5. recordResult's return is not checked; the row count below is the check that every
// blast was stored.
void TestResultsTable::storeBlasts(int count)
{
    for (int i = 1; i <= count; ++i)
        window_->recordResult(kDay, i, i + 0.5);
    QCOMPARE(window_->takesModel()->rowCount(), count);
    // The results subwindow and the main window must both be active, and the view must have focus.
    // Otherwise key clicks and shortcuts such as Delete and Copy would not reach the table. A
    // failing check here returns only from this helper, but the failure is still recorded.
    QMdiSubWindow *results = window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    QVERIFY(results->isVisible());
    window_->mdiArea()->setActiveSubWindow(results);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    view()->setFocus(Qt::OtherFocusReason);
    QVERIFY(view()->hasFocus());
}

// Rows are table row indices of the four stored blasts, not blast numbers. Shift+click spans from
// row 0 to row 2. Ctrl+click adds row 2 to row 0 without the row between.
void TestResultsTable::selectionIsByWholeRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("click") << "click" << QList<int>{1};
    QTest::newRow("shift+click") << "shift+click" << QList<int>{0, 1, 2};
    QTest::newRow("ctrl+click") << "ctrl+click" << QList<int>{0, 2};
    QTest::newRow("shift+down") << "shift+down" << QList<int>{0, 1};
    QTest::newRow("select all key") << "select all" << QList<int>{0, 1, 2, 3};
}

void TestResultsTable::selectionIsByWholeRows()
{
    QFETCH(QString, how);
    QFETCH(QList<int>, rows);
    storeBlasts(4);
    QAction *deleteRows = window_->getAction(SKRWindow::ACTION_DELETE_ROWS);
    // With nothing selected, both Delete rows and Copy start disabled; the end of the test shows
    // that selecting turns them on.
    QVERIFY(!deleteRows->isEnabled());
    QVERIFY(!window_->copyRowsAction()->isEnabled());

    QWidget *viewport = view()->viewport();
    if (how == QLatin1String("click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(view(), 1, TakeModel::TAKE));
    } else if (how == QLatin1String("shift+click")) {
        // The two clicks are in different columns, yet the result must still be whole rows 0 to 2.
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(view(), 0, TakeModel::DATE));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier,
                          cellCenter(view(), 2, TakeModel::CUMULATIVE));
    } else if (how == QLatin1String("ctrl+click")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(view(), 0, TakeModel::NUMBER));
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                          cellCenter(view(), 2, TakeModel::NUMBER));
    } else if (how == QLatin1String("shift+down")) {
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(view(), 0, TakeModel::TAKE));
        QTest::keyClick(view(), Qt::Key_Down, Qt::ShiftModifier);
    } else {
        QTest::keySequence(view(), QKeySequence::SelectAll);
    }

    // selectedRowNumbers only reports rows whose every column is selected, so a selection of
    // single cells would fail here.
    QCOMPARE(selectedRowNumbers(view()), rows);
    // Every cell of each selected row, the hidden id and key included.
    QCOMPARE(view()->selectionModel()->selectedIndexes().size(),
             rows.size() * int(TakeModel::COLUMN_COUNT));
    QVERIFY(deleteRows->isEnabled());
    QVERIFY(window_->copyRowsAction()->isEnabled());
}

void TestResultsTable::deleteKeyActsOnTheTableOnly()
{
    storeBlasts(3);
    QWidget *viewport = view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(view(), 0, TakeModel::TAKE));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                      cellCenter(view(), 2, TakeModel::TAKE));
    QCOMPARE(selectedRowNumbers(view()), QList<int>({0, 2}));
    // Delete is the shortcut of the table's action, so the rest of this test checks that it only
    // fires when focus is in the table.
    QCOMPARE(window_->getAction(SKRWindow::ACTION_DELETE_ROWS)->shortcut(),
             QKeySequence(QKeySequence::Delete));

    // In a field of the form, Delete deletes text and leaves the ledger alone.
    QLineEdit *load = window_->configWidget()->pressureLoadEdit_;
    window_->showSubWindow(SKRWindow::SUBWINDOW_INPUT);
    window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT));
    // Cursor at position 0, so Delete removes the field's first character; the expected "0" is
    // what is left.
    load->setFocus(Qt::OtherFocusReason);
    load->setCursorPosition(0);
    // Sent to whatever widget Qt actually gave focus to, so the test follows real key routing
    // rather than assuming the field has it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QCOMPARE(load->text(), QStringLiteral("0"));
    QCOMPARE(shownNumbers(window_->takesModel()), QList<int>({1, 2, 3}));

    // In the table it removes the selected results.
    window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));
    view()->setFocus(Qt::OtherFocusReason);
    // Switching subwindows and back keeps the selection of rows 0 and 2.
    QCOMPARE(selectedRowNumbers(view()), QList<int>({0, 2}));
    QTest::keyClick(view(), Qt::Key_Delete);
    QVERIFY(boxes_.seen.isEmpty());
    // Rows 0 and 2 held blasts 1 and 3, so only blast 2 remains; no message box asked for
    // confirmation.
    QCOMPARE(shownNumbers(window_->takesModel()), QList<int>({2}));
    // The selection went with the deleted rows, which turns the action off again.
    QVERIFY(!window_->getAction(SKRWindow::ACTION_DELETE_ROWS)->isEnabled());
}

void TestResultsTable::copyGivesRowsWithHeader()
{
    storeBlasts(3);
    // A cell outside the selection is what the view alone would copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The anchor is on row 2 and the shift-click on row 1, so the selection grows upward. The text
    // still lists the rows in table order.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      cellCenter(view(), 2, TakeModel::DATE));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      cellCenter(view(), 1, TakeModel::TAKE));
    QTest::keySequence(view(), QKeySequence::Copy);
    // Only the four shown columns appear, not the hidden id and key. The takes 2.5 and 3.5 give
    // running sums 1.5+2.5=4.0 and 4.0+3.5=7.5, printed with eight decimals.
    const QString expected = QStringLiteral("Blast Date\tNumber\tDaily Take\tCumulative Take\n"
                                            "05/01/2009\t2\t2.50000000\t4.00000000\n"
                                            "05/01/2009\t3\t3.50000000\t7.50000000\n");
    QCOMPARE(QApplication::clipboard()->text(), expected);
    QCOMPARE(window_->selectedRowsText(), expected);

    // Select All takes every row.
    QTest::keySequence(view(), QKeySequence::SelectAll);
    QTest::keySequence(view(), QKeySequence::Copy);
    // Three rows plus the header line end in four newlines.
    QCOMPARE(QApplication::clipboard()->text().count(QLatin1Char('\n')), 4);

    // Without a selection nothing is copied.
    view()->clearSelection();
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    window_->onCopyRows();
    // With an empty selection the clipboard keeps its old text instead of being set to an empty
    // string.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(window_->selectedRowsText().isEmpty());
}

void TestResultsTable::contextMenuActsOnRowUnderPointer()
{
    storeBlasts(3);
    // With this policy the view emits a request rather than showing a menu itself, and the window
    // builds the menu.
    QCOMPARE(view()->contextMenuPolicy(), Qt::CustomContextMenu);
    QWidget *viewport = view()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCenter(view(), 0, TakeModel::TAKE));

    // A right-click on a row outside the selection selects that row; the menu acts on it.
    const QPoint pos = cellCenter(view(), 1, TakeModel::TAKE);
    // The event goes straight to the viewport at row 1. sendEvent only returns here with the menu
    // still open if the menu is shown without a blocking exec.
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QVERIFY(menu);
    QStringList entries;
    for (QAction *action : menu->actions()) {
        entries << kel::KelMainWindow::withoutAccessKey(action->text());
        QVERIFY(action->isEnabled());
    }
    // The entries' order matters: index 1 is triggered as Copy and index 0 as Delete rows below.
    QCOMPARE(entries, QStringList({"Delete rows", "Copy"}));
    QCOMPARE(selectedRowNumbers(view()), QList<int>({1}));
    menu->actions().at(1)->trigger();
    // A header line plus the one row under the pointer.
    QCOMPARE(QApplication::clipboard()->text().count(QLatin1Char('\n')), 2);
    menu->actions().at(0)->trigger();
    menu->close();
    // Row 1 held blast 2, so blasts 1 and 3 remain.
    QCOMPARE(shownNumbers(window_->takesModel()), QList<int>({1, 3}));

    // A right-click inside the selection keeps all of it.
    view()->selectAll();
    QContextMenuEvent again(QContextMenuEvent::Mouse, cellCenter(view(), 0, TakeModel::TAKE),
                            viewport->mapToGlobal(cellCenter(view(), 0, TakeModel::TAKE)));
    QApplication::sendEvent(viewport, &again);
    // After the delete two rows are left, and a right-click on row 0 inside the full selection
    // leaves both selected.
    QCOMPARE(selectedRowNumbers(view()), QList<int>({0, 1}));
    // Closes any menu this click opened, so no popup is left for cleanup.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

void TestResultsTable::columnsFitAndNumbersAlignRight()
{
    // A five-digit blast number and takes with many digits make the widest values the columns must
    // fit.
    window_->recordResult(kDay, 12345, 3599.18);
    window_->recordResult(kDay.addDays(1), 7, 0.35991833);
    QTableView *table = view();
    const QHeaderView *header = table->horizontalHeader();
    const TakeModel *model = window_->takesModel();
    // Cell text is measured with the table's font and titles with the header's font, since the two
    // can differ.
    const QFontMetrics metrics(table->font());
    // The loop relies on DATE through CUMULATIVE being consecutive column numbers.
    for (int column = TakeModel::DATE; column <= TakeModel::CUMULATIVE; ++column) {
        // Each header and each value fits its column in full.
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        // Strictly greater, so a column exactly as wide as its text fails.
        QVERIFY2(header->sectionSize(column) >
                     QFontMetrics(header->font()).horizontalAdvance(title),
                 qPrintable(title));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, column).data().toString();
            QVERIFY2(header->sectionSize(column) > metrics.horizontalAdvance(text),
                     qPrintable(text));
        }
        const Qt::Alignment alignment =
            model->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Alignment is read from row 0; every column except the date must be right-aligned.
        QCOMPARE(bool(alignment & Qt::AlignRight), column != TakeModel::DATE);
    }
    // Takes are shown with eight decimals: 3599.18 becomes "3599.18000000".
    QCOMPARE(model->index(0, TakeModel::TAKE).data().toString(), QStringLiteral("3599.18000000"));
    QCOMPARE(model->headerData(TakeModel::TAKE, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Expected take of the blast, in fish"));
    QCOMPARE(model->headerData(TakeModel::CUMULATIVE, Qt::Horizontal, Qt::ToolTipRole).toString(),
             QStringLiteral("Running sum of the takes in ledger order, in fish"));
    QCOMPARE(model->headerData(TakeModel::TAKE, Qt::Horizontal).toString(),
             QStringLiteral("Daily Take"));
}

// A ledger longer than any page of the table: the rows selected far down, after Ctrl+End,
// are the results the commands act on.
void TestResultsTable::commandsActOnRowsFarDown()
{
    constexpr int kCount = 3000;
    // One blast goes through the window so the model and view exist. The other 2999 rows are
    // written by SQL in one transaction, which is far faster than recording them one by one.
    storeBlasts(1);
    TakeModel *takes = window_->takesModel();
    {
        QSqlQuery insert(takes->database());
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                              "cumulative) VALUES (?, ?, ?, ?, 0)")));
        QVERIFY(takes->database().transaction());
        for (int i = 1; i < kCount; ++i) {
            // Example: i=1 gives 2009-05-02 #2, i=2 gives 2009-05-02 #3 and i=3 gives 2009-05-03
            // #1. Day and number never repeat, so every key is unique.
            const QString day = kDay.addDays(1 + i / 3).toString(QStringLiteral("yyyy-MM-dd"));
            insert.addBindValue(day + QLatin1Char('_') + QString::number(i % 3 + 1));
            insert.addBindValue(day);
            insert.addBindValue(i % 3 + 1);
            insert.addBindValue(0.25 * i);
            QVERIFY(insert.exec());
        }
        QVERIFY(takes->database().commit());
    }
    // Rows were inserted with a running sum of 0, so the sums are recomputed before the table is
    // read.
    QVERIFY(takes->updateCumulative());
    QCOMPARE(view()->model()->rowCount(), kCount);
    // The ids in ledger order, straight from the table.
    QList<qint64> ids;
    {
        QSqlQuery query(takes->database());
        // This ordering is what the test takes as ledger order; row n of the table must match
        // ids[n].
        QVERIFY(query.exec(QStringLiteral("SELECT id FROM takes ORDER BY date, number, id")));
        while (query.next())
            ids.append(query.value(0).toLongLong());
    }
    QCOMPARE(ids.size(), kCount);

    // The last row, by the keyboard: its inputs are those shown (none were recorded).
    view()->setFocus(Qt::OtherFocusReason);
    view()->setCurrentIndex(view()->model()->index(0, TakeModel::DATE));
    // Ctrl+End moves to row 2999 and scrolls it into view. Without that, the click below would
    // have no visible cell to hit.
    QTest::keyClick(view(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view()->currentIndex().row(), kCount - 1);
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                      cellCenter(view(), kCount - 1, TakeModel::TAKE));
    QCOMPARE(window_->resultsView()->selectedRows(), QList<int>({kCount - 1}));
    window_->inputsDock()->show();
    // Row 2999 is i=2999: day kDay + 1 + 999, and number 2999 % 3 + 1 = 3.
    const QString lastBlast =
        kDay.addDays(1 + (kCount - 1) / 3).toString(QStringLiteral("yyyy-MM-dd")) +
        QStringLiteral(" #") + QString::number((kCount - 1) % 3 + 1);
    // Polls until the inputs pane shows the last blast, since it may not have updated yet when the
    // dock is shown.
    QTRY_VERIFY2(window_->inputsPane()->toPlainText().contains(lastBlast),
                 qPrintable(window_->inputsPane()->toPlainText()));

    // Two more rows far down, then Delete: exactly those three results go.
    view()->selectionModel()->select(view()->model()->index(2000, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view()->selectionModel()->select(view()->model()->index(1500, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(selectedRowNumbers(view()), QList<int>({1500, 2000, kCount - 1}));
    QTest::keyClick(view(), Qt::Key_Delete);
    QVERIFY(boxes_.seen.isEmpty());
    QList<qint64> left;
    {
        QSqlQuery query(takes->database());
        QVERIFY(query.exec(QStringLiteral("SELECT id FROM takes ORDER BY date, number, id")));
        while (query.next())
            left.append(query.value(0).toLongLong());
    }
    // Removing the highest index first keeps the lower indexes valid; removing 1500 first would
    // shift 2000 and 2999 down by one.
    QList<qint64> expected = ids;
    expected.removeAt(kCount - 1);
    expected.removeAt(2000);
    expected.removeAt(1500);
    QCOMPARE(left, expected);
    // 3000 − 3 = 2997 rows are left in the view.
    QCOMPARE(view()->model()->rowCount(), kCount - 3);
}

SKR_TEST_MAIN(TestResultsTable)
#include "tst_resultstable.moc"
