// The results table on its own, over a ledger without a window: the selection reported in
// ledger order, the copied rows without the hidden columns, Select All over rows not read
// yet, the permit that follows the ledger, and the table's menu.
#include "app/permitbar.h"
#include "app/resultsview.h"
#include "app/rowscopy.h"
#include "inputs/skrsettings.h"
#include "ledger/ledgertablemodel.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "storage/transaction.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLayout>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <memory>

namespace {

// Base day of every stored result; storeFour puts results on it and on the two days after, shown
// in the table as 05/01/2009 to 05/03/2009.
const QDate kDay(2009, 5, 1);

// The rows of the last report of the selection.
QList<int> lastReport(const QSignalSpy &spy)
{
    // When nothing was reported yet, this gives {-1} rather than an empty list, so a test
    // expecting an empty report fails instead of passing when no signal came at all.
    return spy.isEmpty() ? QList<int>{-1} : spy.last().at(0).value<QList<int>>();
}

} // namespace

// Qt Test runs init before each test slot and cleanup after it, so every test starts from an empty
// ledger in a new directory with a new view.
class TestResultsView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void selectionIsReportedInLedgerOrder();
    // Each _data slot feeds rows to the test slot of the same name, which reads them with QFETCH.
    void copiedRowsLeaveHiddenColumnsOut_data();
    void copiedRowsLeaveHiddenColumnsOut();
    void selectAllReadsTheWholeLedger();
    void manyRowsAreCopiedFromTheLedger_data();
    void manyRowsAreCopiedFromTheLedger();
    void cancelledCopyKeepsTheClipboard();
    void permitFollowsTheLedger();
    void menuOffersDeleteAndCopy();
    void keysAndScrollBarReachTheEndAtOnce();

private:
    // Stores four results out of ledger order: the ledger then holds May 1 #2 (take 2), May 1
    // #10 (3), May 2 #1 (4) and May 3 #1 (1), in this order.
    void storeFour();
    // Selects the whole rows, as a click and Ctrl+clicks do.
    void selectRows(const QList<int> &rows);
    // Stores `count` results (written straight into the table, the running sums brought up
    // to date) and lets the table read every one.
    void storeMany(int count);

    // Holds the database file; it must outlive the database manager, so cleanup resets it last.
    std::unique_ptr<QTemporaryDir> dir_;
    // Borrowed from the database manager and not deleted here; cleanup only clears the pointer.
    TakeModel *takes_ = nullptr;
    std::unique_ptr<ResultsView> view_;
};

// open returns 0 on success; the settings are bound to the fresh database before the view is
// built, and the view gets the ledger only once it exists.
void TestResultsView::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    SKRDbMgr &manager = SKRDbMgr::instance();
    QCOMPARE(manager.open(dir_->filePath(QStringLiteral("skrdb")).toUtf8()), 0);
    SKRSettings::instance().initDbSettings(manager.db(), manager.model(SKRDbMgr::SETTINGS_MODEL));
    takes_ = dynamic_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    QVERIFY(takes_);
    view_ = std::make_unique<ResultsView>();
    view_->setLedger(takes_);
}

// Order matters: the view goes first because it refers to the ledger, then the singletons (among
// them the manager holding the database), and only then the directory with the database file.
void TestResultsView::cleanup()
{
    view_.reset();
    takes_ = nullptr;
    kel::Singletons::destroyAll();
    dir_.reset();
}

void TestResultsView::storeFour()
{
    // Stored out of order (takes 1, 3, 4, 2), so the ledger must sort them; the running sums in
    // ledger order become 2, 5, 9, 10, which the copy test expects (9.00000000 on May 2).
    QVERIFY(takes_->storeResult(kDay.addDays(2), 1, 1.0));
    QVERIFY(takes_->storeResult(kDay, 10, 3.0));
    QVERIFY(takes_->storeResult(kDay.addDays(1), 1, 4.0));
    QVERIFY(takes_->storeResult(kDay, 2, 2.0));
    QCOMPARE(takes_->rowCount(), 4);
}

void TestResultsView::selectRows(const QList<int> &rows)
{
    // clearSelection makes each call replace the selection; selecting column 0 with the Rows flag
    // takes every cell of the row.
    QItemSelectionModel *selection = view_->table()->selectionModel();
    selection->clearSelection();
    for (int row : rows)
        selection->select(view_->table()->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TestResultsView::selectionIsReportedInLedgerOrder()
{
    storeFour();
    QSignalSpy spy(view_.get(), &ResultsView::selectedRowsChanged);
    // Rows are picked last first; the report must still come sorted, {1, 3}.
    selectRows({3, 1});
    QCOMPARE(lastReport(spy), QList<int>({1, 3}));
    QCOMPARE(view_->selectedRows(), QList<int>({1, 3}));
    // Row 1 is number 10, after number 2 on the same day, so numbers sort as numbers, not as text.
    QCOMPARE(takes_->index(1, TakeModel::NUMBER).data().toInt(), 10);
    QCOMPARE(takes_->index(3, TakeModel::DATE).data().toString(), QStringLiteral("05/03/2009"));

    // One cell selects its result.
    view_->table()->selectionModel()->select(view_->table()->model()->index(2, TakeModel::TAKE),
                                             QItemSelectionModel::ClearAndSelect);
    // A single cell already counts as its row here, unlike selectedRowsText, which needs whole
    // rows.
    QCOMPARE(lastReport(spy), QList<int>({2}));

    // A change of the ledger re-reads it and clears the selection: that is reported too.
    const qsizetype before = spy.size();
    QVERIFY(takes_->storeResult(kDay.addDays(5), 1, 0.5));
    QVERIFY(spy.size() > before);
    QCOMPARE(lastReport(spy), QList<int>());
    QVERIFY(view_->selectedRows().isEmpty());
}

void TestResultsView::copiedRowsLeaveHiddenColumnsOut_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("expected");
    // Empty layout keeps the default columns. Rows 2 and 0 give May 1 #2 (take 2, sum 2) then May
    // 2 #1 (take 4, sum 9): a header of the visible titles, tab-separated cells, eight decimals.
    QTest::newRow("as shown") << ""
                              << "Blast Date\tNumber\tDaily Take\tCumulative Take\n"
                                 "05/01/2009\t2\t2.00000000\t2.00000000\n"
                                 "05/02/2009\t1\t4.00000000\t9.00000000\n";
    QTest::newRow("sum hidden") << "hide sum"
                                << "Blast Date\tNumber\tDaily Take\n"
                                   "05/01/2009\t2\t2.00000000\n"
                                   "05/02/2009\t1\t4.00000000\n";
    // moveSection moves the take column to the visual place of the hidden ID column, so it becomes
    // the first visible column and the copied text follows the visual order.
    QTest::newRow("take moved first") << "take first"
                                      << "Daily Take\tBlast Date\tNumber\tCumulative Take\n"
                                         "2.00000000\t05/01/2009\t2\t2.00000000\n"
                                         "4.00000000\t05/02/2009\t1\t9.00000000\n";
}

void TestResultsView::copiedRowsLeaveHiddenColumnsOut()
{
    QFETCH(QString, layout);
    QFETCH(QString, expected);
    storeFour();
    QTableView *table = view_->table();
    // The view hides ID and KEY on its own; they never appear in the expected text.
    QVERIFY(table->isColumnHidden(TakeModel::ID));
    QVERIFY(table->isColumnHidden(TakeModel::KEY));
    if (layout == QLatin1String("hide sum"))
        table->hideColumn(TakeModel::CUMULATIVE);
    else if (layout == QLatin1String("take first"))
        table->horizontalHeader()->moveSection(TakeModel::TAKE, TakeModel::ID);

    selectRows({2, 0});
    QCOMPARE(view_->selectedRowsText(), expected);
    // The clipboard is set first so the next comparison proves the Copy action wrote to it.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    view_->copyAction()->trigger();
    QCOMPARE(QApplication::clipboard()->text(), expected);

    // A cell alone is no whole row: nothing is copied.
    table->selectionModel()->select(table->model()->index(1, TakeModel::TAKE),
                                    QItemSelectionModel::ClearAndSelect);
    QVERIFY(view_->selectedRowsText().isEmpty());
    // After the single-cell selection, copyRows must leave this text untouched.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    view_->copyRows();
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

void TestResultsView::selectAllReadsTheWholeLedger()
{
    // More results than the table reads at first.
    constexpr int kCount = 600;
    {
        // One transaction for all 600 stores; i / 50 spreads them over 12 days with numbers 1 to
        // 50.
        kel::Transaction transaction(takes_->database());
        QVERIFY(transaction.isActive());
        for (int i = 0; i < kCount; ++i)
            QVERIFY(takes_->storeResult(kDay.addDays(i / 50), 1 + i % 50, 0.25));
        QVERIFY(transaction.commit());
    }
    // select reads only the first part of the ledger; canFetchMore and the row count below 600
    // show that rows remain unread.
    QVERIFY(takes_->select());
    QVERIFY(takes_->canFetchMore());
    QVERIFY(takes_->rowCount() < kCount);

    QSignalSpy spy(view_.get(), &ResultsView::selectedRowsChanged);
    // Select All must read the unread rows before selecting, or fewer than 600 rows would be
    // selected and reported.
    view_->selectAllAction()->trigger();
    QCOMPARE(view_->table()->model()->rowCount(), kCount);
    QCOMPARE(view_->table()->selectionModel()->selectedRows(0).size(), kCount);
    const QList<int> reported = lastReport(spy);
    QCOMPARE(reported.size(), kCount);
    QCOMPARE(reported.first(), 0);
    QCOMPARE(reported.last(), kCount - 1);
    // One line per row plus the header line, each ending in a newline: 601.
    QCOMPARE(view_->selectedRowsText().count(QLatin1Char('\n')), kCount + 1);
}

void TestResultsView::permitFollowsTheLedger()
{
    PermitBar *permit = view_->permitBar();
    QVERIFY(permit);
    // The permit bar sits above the table, first in the view's layout.
    QCOMPARE(view_->layout()->indexOf(permit), 0);
    QCOMPARE(view_->layout()->indexOf(view_->table()), 1);
    storeFour();
    // 1 + 3 + 4 + 2 = 10; removing row 1 (take 3) leaves 7.
    SKR_COMPARE_BITS(permit->total(), 10.0);
    QVERIFY(takes_->removeResults({1}));
    SKR_COMPARE_BITS(permit->total(), 7.0);

    // Without a ledger the table shows nothing of it and the permit is gone; the next ledger
    // gets a permit of its own.
    view_->setLedger(nullptr);
    QVERIFY(!view_->permitBar());
    QVERIFY(!view_->ledger());
    QVERIFY(!view_->tableModel());
    QVERIFY(!view_->table()->model());
    QVERIFY(view_->selectedRows().isEmpty());
    // A new permit bar is made for the reattached ledger and reads its total, 7, from it.
    view_->setLedger(takes_);
    QVERIFY(view_->permitBar());
    QCOMPARE(view_->table()->model(), view_->tableModel());
    QCOMPARE(view_->tableModel()->ledger(), takes_);
    SKR_COMPARE_BITS(view_->permitBar()->total(), 7.0);
}

// The menu of the table: Delete rows when given, and Copy; Delete is the table's key.
void TestResultsView::menuOffersDeleteAndCopy()
{
    // The action given to the constructor gets the Delete shortcut and is added to the table's
    // actions, so the key works while the table has focus.
    QAction deleteRows(QStringLiteral("Delete rows"));
    ResultsView withDelete(&deleteRows);
    QCOMPARE(deleteRows.shortcut(), QKeySequence(QKeySequence::Delete));
    QVERIFY(withDelete.table()->actions().contains(&deleteRows));
    // view_ was built without a delete action, so its menu holds Copy alone.
    for (ResultsView *view : {view_.get(), &withDelete}) {
        // The caller deletes the menu, here through the unique_ptr.
        std::unique_ptr<QMenu> menu(view->createContextMenu(nullptr));
        QStringList entries;
        for (QAction *action : menu->actions())
            entries << action->text();
        QCOMPARE(entries, view == &withDelete ? QStringList({"Delete rows", "Copy"})
                                              : QStringList({"Copy"}));
    }
}

// A long ledger in the table: Ctrl+End shows its last row with one key press, Ctrl+Home its
// first, the scroll bar at its end the last rows, and each reads only the rows it shows.
void TestResultsView::keysAndScrollBarReachTheEndAtOnce()
{
    // 100000 rows are written straight into the table inside one transaction, with the running sum
    // computed here; three blasts a day, numbered 1 to 3, each keyed as date_number.
    constexpr int kCount = 100000;
    {
        kel::Transaction transaction(takes_->database());
        QVERIFY(transaction.isActive());
        QSqlQuery insert(takes_->database());
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                              "cumulative) VALUES (?, ?, ?, ?, ?)")));
        double running = 0;
        for (int i = 0; i < kCount; ++i) {
            const QString day = kDay.addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
            // The takes vary with i, e.g. i = 0 gives 0 + 1/3 and i = 1 gives 0.1 + 1/4.
            const double take = 0.1 * (i % 97) + 1.0 / (3 + i % 11);
            running = take + running;
            insert.addBindValue(day + QLatin1Char('_') + QString::number(i % 3 + 1));
            insert.addBindValue(day);
            insert.addBindValue(i % 3 + 1);
            insert.addBindValue(take);
            insert.addBindValue(running);
            QVERIFY(insert.exec());
        }
        QVERIFY(transaction.commit());
    }
    // After select the table model reports all 100000 rows, while the ledger itself has read only
    // part of them (checked at the end).
    QVERIFY(takes_->select());
    QTableView *table = view_->table();
    const LedgerTableModel *model = view_->tableModel();
    QVERIFY(model);
    QCOMPARE(table->model()->rowCount(), kCount);
    view_->resize(700, 500);
    view_->show();
    QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    table->setFocus(Qt::OtherFocusReason);
    table->setCurrentIndex(table->model()->index(0, TakeModel::DATE));
    // Grabbing the viewport forces a paint, so the rows in view are read before the read counts
    // are taken.
    table->viewport()->grab();

    // Each step shows its rows (a paint) and reads at most a few pages.
    const auto shown = [table](int row) {
        const QRect cell = table->visualRect(table->model()->index(row, TakeModel::DATE));
        return cell.isValid() && table->viewport()->rect().contains(cell);
    };
    // (100000 - 1) / 3 = 33333 days after kDay, in the table's MM/dd/yyyy form.
    const QString lastDate = kDay.addDays((kCount - 1) / 3).toString(QStringLiteral("MM/dd/yyyy"));
    // rowReads is sampled before each step so the difference counts only that step's reads.
    int reads = model->rowReads();
    QTest::keyClick(table, Qt::Key_End, Qt::ControlModifier);
    table->viewport()->grab();
    QCOMPARE(table->currentIndex().row(), kCount - 1);
    QVERIFY(shown(kCount - 1));
    QCOMPARE(table->currentIndex().sibling(kCount - 1, TakeModel::DATE).data().toString(),
             lastDate);
    QVERIFY2(model->rowReads() - reads <= 5,
             qPrintable(QString::number(model->rowReads() - reads)));

    reads = model->rowReads();
    QTest::keyClick(table, Qt::Key_Home, Qt::ControlModifier);
    table->viewport()->grab();
    QCOMPARE(table->currentIndex().row(), 0);
    QVERIFY(shown(0));
    QVERIFY2(model->rowReads() - reads <= 5,
             qPrintable(QString::number(model->rowReads() - reads)));

    reads = model->rowReads();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    table->viewport()->grab();
    QVERIFY(shown(kCount - 1));
    // Two pixels above the bottom of the viewport lies the last row: the scroll bar's maximum puts
    // it at the bottom.
    QCOMPARE(table->rowAt(table->viewport()->height() - 2), kCount - 1);
    QVERIFY2(model->rowReads() - reads <= 5,
             qPrintable(QString::number(model->rowReads() - reads)));
    // Reaching the end through the table model did not make the ledger read all rows.
    QVERIFY(takes_->rowCount() < kCount);
}

void TestResultsView::storeMany(int count)
{
    QSqlDatabase db = takes_->database();
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    // Sums are stored as 0 and filled by updateCumulative after the commit.
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO takes (key, date, number, take, cumulative) VALUES (?, ?, ?, ?, 0)")));
    for (int i = 0; i < count; ++i) {
        const QString day = kDay.addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
        // Out of ledger order: the blasts of a day are stored last first.
        const int number = 3 - i % 3;
        insert.addBindValue(day + QLatin1Char('_') + QString::number(number));
        insert.addBindValue(day);
        insert.addBindValue(number);
        insert.addBindValue(0.1 * (i % 97) + 1.0 / (3 + i % 11));
        QVERIFY(insert.exec());
    }
    // finish releases the prepared statement before the commit.
    insert.finish();
    QVERIFY(db.commit());
    QVERIFY(takes_->updateCumulative());
    // Reads every row into the ledger, so the row count below equals count.
    while (takes_->canFetchMore())
        takes_->fetchMore();
    QCOMPARE(takes_->rowCount(), count);
}

void TestResultsView::manyRowsAreCopiedFromTheLedger_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("sumsOnRead");
    for (bool sumsOnRead : {false, true}) {
        // Each of the three selections is run twice, with and without sums on read.
        const char *const suffix = sumsOnRead ? ", sums on read" : "";
        QTest::addRow("all%s", suffix) << "all" << sumsOnRead;
        QTest::addRow("ranges%s", suffix) << "ranges" << sumsOnRead;
        QTest::addRow("columns moved%s", suffix) << "columns moved" << sumsOnRead;
    }
}

// Many rows are copied from the ledger on a thread of their own; the clipboard gets the text
// the table's own rows give, byte for byte.
void TestResultsView::manyRowsAreCopiedFromTheLedger()
{
    QFETCH(QString, selection);
    QFETCH(bool, sumsOnRead);
    constexpr int kCount = 2500;
    storeMany(kCount);
    if (sumsOnRead) {
        QSqlQuery wrong(takes_->database());
        // Storing a sum of 1 in every row makes a copy that took the stored sums differ from one
        // computed on read; the loop then reads all rows again.
        QVERIFY(wrong.exec(QStringLiteral("UPDATE takes SET cumulative = 1")));
        takes_->setSumsComputedOnRead(true);
        while (takes_->canFetchMore())
            takes_->fetchMore();
    }
    QTableView *table = view_->table();
    QItemSelectionModel *selected = table->selectionModel();
    if (selection == QLatin1String("all")) {
        view_->selectAllAction()->trigger();
    } else {
        if (selection == QLatin1String("columns moved")) {
            table->horizontalHeader()->moveSection(TakeModel::CUMULATIVE, 0);
            table->hideColumn(TakeModel::NUMBER);
        }
        // A range, a single row, a range from a Shift+click and one cell (no whole row).
        const QAbstractItemModel *shown = table->model();
        const auto rows = [shown](int first, int last) {
            // The selection spans every column, so each row in it is whole.
            return QItemSelection(shown->index(first, 0),
                                  shown->index(last, TakeModel::COLUMN_COUNT - 1));
        };
        // Rows 10 to 900 (891), 950 (1) and the overlapping 1100 to 2100 (1001) give 1893 whole
        // rows; the one cell at 2300 is left out of the text.
        selected->select(rows(10, 900), QItemSelectionModel::Select);
        selected->select(rows(950, 950), QItemSelectionModel::Select);
        selected->select(rows(1200, 2100), QItemSelectionModel::Select);
        selected->select(rows(1100, 1300), QItemSelectionModel::Select);
        selected->select(shown->index(2300, TakeModel::TAKE), QItemSelectionModel::Select);
    }
    // The text is built on the spot by the view; the threaded copy must match it exactly.
    const QString expected = view_->selectedRowsText();
    // More rows than RowsCopy copies at once, so the copy must go to its own thread.
    QVERIFY(expected.count(QLatin1Char('\n')) > RowsCopy::kCopyAtOnce);

    QApplication::clipboard()->setText(QStringLiteral("before"));
    view_->copyAction()->trigger();
    QVERIFY(view_->rowsCopy());
    // Still running right after the trigger: the copy did not complete inside the call.
    QVERIFY(view_->rowsCopy()->running());
    QTRY_VERIFY_WITH_TIMEOUT(!view_->rowsCopy()->running(), 60000);
    QVERIFY(QApplication::clipboard()->text() == expected);
}

void TestResultsView::cancelledCopyKeepsTheClipboard()
{
    storeMany(1500);
    view_->selectAllAction()->trigger();
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    {
        // Every thread of the pool is held while the dialog's Cancel is pressed.
        QThreadPool *pool = QThreadPool::globalInstance();
        // started tells when each holding task runs; gate keeps them blocked until after Cancel.
        QSemaphore started;
        QSemaphore gate;
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            pool->start([&] {
                started.release();
                gate.acquire();
            });
        // Waits until every pool thread is held, so any work the copy queues on the global pool
        // cannot begin before Cancel.
        started.acquire(pool->maxThreadCount());
        view_->copyRows();
        QVERIFY(view_->rowsCopy() && view_->rowsCopy()->running());
        // The progress dialog is a child of the view.
        QProgressDialog *progress = view_->findChild<QProgressDialog *>();
        QVERIFY(progress);
        QSignalSpy ended(view_->rowsCopy(), &RowsCopy::finished);
        // The dialog's Cancel button, as the user presses it.
        QPushButton *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        cancel->click();
        // Releasing the held threads lets the cancelled copy wind down.
        gate.release(pool->maxThreadCount());
        QTRY_VERIFY_WITH_TIMEOUT(!view_->rowsCopy()->running(), 60000);
        QCOMPARE(ended.size(), 1);
        // finished comes once, with false for the cancelled copy, and the clipboard keeps its
        // text.
        QCOMPARE(ended.first().at(0).toBool(), false);
    }
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

SKR_TEST_MAIN(TestResultsView)
#include "tst_resultsview.moc"
