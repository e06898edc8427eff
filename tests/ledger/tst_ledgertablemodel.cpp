// The ledger as a table of any length: rows in ledger order read a page at a time, the same
// values in every role as the take model, exact running sums computed on read after a far
// jump, and the results of rows found by their ids.
#include "ledger/ledgertablemodel.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "ledger/taketext.h"
#include "storage/transaction.h"

#include "bitcompare.h"
#include "fileledger.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// A take that is not a short binary fraction, so that running sums round.
double takeOf(int i)
{
    return 0.1 * (i % 97) + 1.0 / (3 + i % 11) + 1e-9 * i;
}

} // namespace

class TestLedgerTableModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsAreThoseOfTheTakeModel_data();
    void rowsAreThoseOfTheTakeModel();
    void aJumpReadsOnePage_data();
    void aJumpReadsOnePage();
    void sumsOnReadStayExactAfterAFarJump();
    void removesTheResultsOfRowsFarDown();
    void followsTheLedger();

private:
    // Writes count results straight to the table in one transaction, in an order other than
    // the ledger order (ids disagree with it; blast 10 of a day after its blast 2), with their
    // stored running sums left at 0, or brought up to date when `summed`.
    void fill(int count, bool summed);
    // The takes in ledger order, read straight from the table.
    static std::vector<double> takesInLedgerOrder();

    FileLedger ledger_;
    TakeModel *takes_ = nullptr;
};

void TestLedgerTableModel::init()
{
    ledger_.open();
    takes_ = ledger_.takes();
    QVERIFY(takes_);
}

void TestLedgerTableModel::cleanup()
{
    takes_ = nullptr;
    ledger_.close();
}

void TestLedgerTableModel::fill(int count, bool summed)
{
    {
        kel::Transaction transaction(takes_->database());
        QVERIFY(transaction.isActive());
        QSqlQuery insert(takes_->database());
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                              "cumulative) VALUES (?, ?, ?, ?, 0)")));
        for (int i = 0; i < count; ++i) {
            // A scrambled walk: the ids then disagree with the ledger order.
            const int j = int((qint64(i) * 7919) % count);
            const QString day =
                QDate(2009, 1, 1).addDays(j / 3).toString(QStringLiteral("yyyy-MM-dd"));
            const int number = j % 3 == 0 ? 2 : j % 3 == 1 ? 10 : 11;
            insert.addBindValue(day + QLatin1Char('_') + QString::number(number));
            insert.addBindValue(day);
            insert.addBindValue(number);
            insert.addBindValue(takeOf(j));
            QVERIFY(insert.exec());
        }
        QVERIFY(transaction.commit());
    }
    if (summed)
        QVERIFY(takes_->updateCumulative());
    else
        QVERIFY(takes_->select());
}

std::vector<double> TestLedgerTableModel::takesInLedgerOrder()
{
    std::vector<double> takes;
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("SELECT take FROM takes ORDER BY date, number, id"));
    while (query.next())
        takes.push_back(query.value(0).toDouble());
    return takes;
}

void TestLedgerTableModel::rowsAreThoseOfTheTakeModel_data()
{
    QTest::addColumn<bool>("sumsOnRead");
    QTest::addColumn<QList<int>>("rows");
    const int n = 1000;
    const QList<int> boundaries = {0, 255, 256, 511, 512, 767, 768, 999};
    QList<int> backwards = boundaries;
    std::reverse(backwards.begin(), backwards.end());
    const QList<int> jumps = {999, 0, 512, 255, 768, 511, 256, 767};
    for (bool onRead : {false, true}) {
        const char *sums = onRead ? "sums on read" : "stored sums";
        QTest::addRow("%s, forwards", sums) << onRead << boundaries;
        QTest::addRow("%s, backwards", sums) << onRead << backwards;
        QTest::addRow("%s, jumps", sums) << onRead << jumps;
        QTest::addRow("%s, every row", sums) << onRead << [n] {
            QList<int> all;
            for (int row = 0; row < n; ++row)
                all.append(row);
            return all;
        }();
    }
}

void TestLedgerTableModel::rowsAreThoseOfTheTakeModel()
{
    QFETCH(bool, sumsOnRead);
    QFETCH(QList<int>, rows);
    // Stored sums left at 0 when they are computed on read: the stored column is never shown.
    fill(1000, !sumsOnRead);
    takes_->setSumsComputedOnRead(sumsOnRead);
    while (takes_->canFetchMore())
        takes_->fetchMore();
    QCOMPARE(takes_->rowCount(), 1000);

    LedgerTableModel table(takes_);
    QCOMPARE(table.rowCount(), 1000);
    QCOMPARE(table.columnCount(), int(TakeModel::COLUMN_COUNT));
    for (int column = 0; column < TakeModel::COLUMN_COUNT; ++column) {
        for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::EditRole)})
            QCOMPARE(table.headerData(column, Qt::Horizontal, role),
                     takes_->headerData(column, Qt::Horizontal, role));
    }
    for (int row : rows) {
        for (int column = 0; column < TakeModel::COLUMN_COUNT; ++column) {
            const QModelIndex ours = table.index(row, column);
            const QModelIndex theirs = takes_->index(row, column);
            for (int role : {int(Qt::DisplayRole), int(Qt::TextAlignmentRole), int(Qt::ToolTipRole),
                             int(Qt::DecorationRole)})
                QCOMPARE(ours.data(role), theirs.data(role));
            const QVariant value = ours.data(Qt::EditRole);
            if (column == TakeModel::TAKE || column == TakeModel::CUMULATIVE)
                SKR_COMPARE_BITS(value.toDouble(), theirs.data(Qt::EditRole).toDouble());
            else
                QCOMPARE(value, theirs.data(Qt::EditRole));
            QCOMPARE(table.value(row, column), value);
        }
    }
}

void TestLedgerTableModel::aJumpReadsOnePage_data()
{
    QTest::addColumn<QList<int>>("rows");
    // Each row in turn: the number of SELECTs that reading it may take.
    QTest::addColumn<QList<int>>("reads");
    // 20000 rows: 78 full pages and a last one of 32 rows.
    const int last = 20000 - 1;
    QTest::newRow("last row first") << QList<int>{last, last - 40, 0} << QList<int>{1, 1, 1};
    QTest::newRow("middle, then its neighbours")
        << QList<int>{10000, 10000 - 256, 10000 + 256, 10001} << QList<int>{1, 1, 1, 0};
    QTest::newRow("near the end, then the end")
        << QList<int>{last - 1000, last, last - 20} << QList<int>{1, 1, 0};
}

void TestLedgerTableModel::aJumpReadsOnePage()
{
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, reads);
    fill(20000, false);
    LedgerTableModel table(takes_);
    QCOMPARE(table.rowCount(), 20000);
    QCOMPARE(table.rowReads(), 0);
    // The ledger's rows straight from the table: ids by ledger position.
    std::vector<qint64> ids;
    {
        QSqlQuery query(QSqlDatabase::database());
        QVERIFY(query.exec(QStringLiteral("SELECT id FROM takes ORDER BY date, number, id")));
        while (query.next())
            ids.push_back(query.value(0).toLongLong());
    }
    for (int i = 0; i < rows.size(); ++i) {
        const int before = table.rowReads();
        const int row = rows.at(i);
        QCOMPARE(table.index(row, TakeModel::ID).data().toLongLong(), ids[std::size_t(row)]);
        QCOMPARE(table.rowReads() - before, reads.at(i));
    }
}

void TestLedgerTableModel::sumsOnReadStayExactAfterAFarJump()
{
    const int n = 100000;
    fill(n, false);
    takes_->setSumsComputedOnRead(true);
    const std::vector<double> takes = takesInLedgerOrder();
    QCOMPARE(int(takes.size()), n);
    std::vector<double> sums;
    double running = 0;
    for (double take : takes) {
        running = take + running;
        sums.push_back(running);
    }

    LedgerTableModel table(takes_);
    // The last row first: one pass over the takes before its page, then the page.
    SKR_COMPARE_BITS(table.index(n - 1, TakeModel::CUMULATIVE).data(Qt::EditRole).toDouble(),
                     sums.back());
    QCOMPARE(table.index(n - 1, TakeModel::CUMULATIVE).data().toString(),
             TakeText::shown(sums.back()));
    QCOMPARE(table.rowReads(), 2);
    QCOMPARE(table.summedTakes(), qint64(n - n % LedgerTableModel::kPageRows));
    // Anywhere before it the sums kept at the page boundaries serve: one page, no pass.
    for (int row : {0, 256, 40000, 77777, n - 257}) {
        const int reads = table.rowReads();
        SKR_COMPARE_BITS(table.value(row, TakeModel::CUMULATIVE).toDouble(),
                         sums[std::size_t(row)]);
        QCOMPARE(table.rowReads() - reads, 1);
    }
    QCOMPARE(table.summedTakes(), qint64(n - n % LedgerTableModel::kPageRows));
}

void TestLedgerTableModel::removesTheResultsOfRowsFarDown()
{
    fill(5000, true);
    LedgerTableModel table(takes_);
    const QList<int> rows = {4999, 3000, 257, 4000};
    bool ok = false;
    const QList<qint64> ids = table.idsOf(rows, &ok);
    QVERIFY(ok);
    QCOMPARE(ids.size(), rows.size());
    QList<QStringList> kept;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (!rows.contains(row))
            kept.append({table.value(row, TakeModel::ID).toString(),
                         table.value(row, TakeModel::KEY).toString()});
    }
    QVERIFY(!takes_->removeResultIds({ids.first(), -5}));
    QCOMPARE(table.rowCount(), 5000);

    QVERIFY(takes_->removeResultIds(ids + QList<qint64>{ids.first()}));
    QCOMPARE(table.rowCount(), 5000 - rows.size());
    QCOMPARE(takes_->storedCount(), 5000 - int(rows.size()));
    const std::vector<double> takes = takesInLedgerOrder();
    double running = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        QCOMPARE(QStringList({table.value(row, TakeModel::ID).toString(),
                              table.value(row, TakeModel::KEY).toString()}),
                 kept.at(row));
        running = takes[std::size_t(row)] + running;
        SKR_COMPARE_BITS(table.value(row, TakeModel::CUMULATIVE).toDouble(), running);
    }
    QVERIFY(!table.idsOf({table.rowCount()}, &ok).size());
    QVERIFY(!ok);
}

void TestLedgerTableModel::followsTheLedger()
{
    fill(600, true);
    LedgerTableModel table(takes_);
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    QCOMPARE(table.index(599, TakeModel::NUMBER).data().toInt(), 11);
    // A store after every row: one more row, read afresh.
    QVERIFY(takes_->storeResult(QDate(2012, 1, 1), 1, 0.5));
    QVERIFY(resets.size() >= 1);
    QCOMPARE(table.rowCount(), 601);
    QCOMPARE(table.index(600, TakeModel::DATE).data().toString(), QStringLiteral("01/01/2012"));
    QCOMPARE(table.index(599, TakeModel::NUMBER).data().toInt(), 11);
    // Rows the take model fetches for a view are no change.
    const qsizetype before = resets.size();
    while (takes_->canFetchMore())
        takes_->fetchMore();
    QCOMPARE(resets.size(), before);
    QVERIFY(takes_->clearResults());
    QCOMPARE(table.rowCount(), 0);
    QVERIFY(!table.index(0, TakeModel::ID).data().isValid());
}

SKR_CORE_TEST_MAIN(TestLedgerTableModel)

#include "tst_ledgertablemodel.moc"
