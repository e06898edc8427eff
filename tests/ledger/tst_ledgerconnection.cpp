#include "ledger/ledgerchange.h"
#include "ledger/ledgerconnection.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/transaction.h"

#include "defaultinputs.h"
#include "fileledger.h"
#include "freshhome.h"

#include <QFuture>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>

namespace {

// Enough results that a clear runs many thousand steps of SQLite, so that a cancel is seen
// inside its statements.
constexpr int kResults = 3000;
// Every this many results has inputs.
constexpr int kInputsEvery = 150;

QDate dateOf(int i)
{
    return QDate(2011, 3, 1).addDays(i / 4);
}

int numberOf(int i)
{
    return i % 4 + 1;
}

// Every table of the ledger, doubles with all 17 digits: equal lists are equal tables.
QStringList snapshot(const QString &table)
{
    QStringList rows;
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
    while (query.next()) {
        QString row;
        const QSqlRecord record = query.record();
        for (int c = 0; c < record.count(); ++c) {
            const QVariant value = record.value(c);
            row += (value.typeId() == QMetaType::Double ? TakeInputs::digits17(value.toDouble())
                                                        : value.toString()) +
                   QLatin1Char('|');
        }
        rows << row;
    }
    return rows;
}

int countOf(const QString &table)
{
    QSqlQuery query(QSqlDatabase::database());
    query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class TestLedgerConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changesOnAWorkerAreTheWindowsOwn();
    void cancelLeavesTheLedgerAsItWas_data();
    void cancelLeavesTheLedgerAsItWas();

private:
    // Runs the change on a worker thread through a connection of its own, as the window does.
    bool onWorker(const std::function<bool(TakeModel &)> &change,
                  const std::atomic<bool> *cancel = nullptr);
    QString path() const { return ledger_.path(); }

    FileLedger ledger_;
    TakeModel *takes_ = nullptr;
};

void TestLedgerConnection::init()
{
    ledger_.open();
    takes_ = ledger_.takes();
    QVERIFY(takes_);
    kel::Transaction transaction;
    QVERIFY(transaction.isActive());
    for (int i = 0; i < kResults; ++i) {
        const double take = 0.25 + 1.0 / (3 + i % 17);
        if (i % kInputsEvery == 0) {
            AnalysisInputs in = defaultInputs(10, 2);
            in.blastDate = dateOf(i);
            in.blastNumber = numberOf(i);
            const TakeInputs inputs = TakeInputs::of(in, {}, QStringLiteral("1.0"),
                                                     QStringLiteral("2026-12-16T09:00:00Z"));
            QVERIFY(takes_->storeResult(dateOf(i), numberOf(i), take, &inputs));
        } else {
            QVERIFY(takes_->storeResult(dateOf(i), numberOf(i), take));
        }
    }
    QVERIFY(transaction.commit());
    QVERIFY(takes_->select());
}

void TestLedgerConnection::cleanup()
{
    takes_ = nullptr;
    ledger_.close();
}

bool TestLedgerConnection::onWorker(const std::function<bool(TakeModel &)> &change,
                                    const std::atomic<bool> *cancel)
{
    // The window's connection lets go of the rows it reads, so the worker can write.
    QSqlQuery reading = takes_->query();
    reading.finish();
    const LedgerConnection::Tables tables = LedgerConnection::tablesOf(*takes_);
    const QString file = path();
    QFuture<bool> done = QtConcurrent::run([&, file, tables] {
        LedgerConnection connection(file, tables, 2000, cancel);
        return connection.isOpen() && change(*connection.takes());
    });
    const bool made = done.result();
    takes_->select();
    return made;
}

void TestLedgerConnection::changesOnAWorkerAreTheWindowsOwn()
{
    const QStringList takesBefore = snapshot(QStringLiteral("takes"));
    const QStringList inputsBefore = snapshot(QStringLiteral("take_inputs"));
    const QStringList connections = QSqlDatabase::connectionNames();

    LedgerChange change;
    QVERIFY(onWorker([&change](TakeModel &takes) { return takes.clearResults(&change); }));
    QCOMPARE(change.kind, LedgerChange::CLEARED);
    QCOMPARE(change.lastRemoved - change.firstRemoved + 1, qint64(kResults));
    QCOMPARE(countOf(QStringLiteral("takes")), 0);
    QCOMPARE(countOf(QStringLiteral("take_inputs")), 0);
    QCOMPARE(countOf(QStringLiteral("removed_takes")), kResults);
    // The window's model sees the cleared ledger.
    QCOMPARE(takes_->rowCount(), 0);
    QCOMPARE(takes_->storedCount(), 0);

    // Undone on a worker: every result back with its id, take, running sum and inputs.
    QVERIFY(onWorker([&change](TakeModel &takes) { return takes.undoChange(change); }));
    QCOMPARE(snapshot(QStringLiteral("takes")), takesBefore);
    QCOMPARE(snapshot(QStringLiteral("take_inputs")), inputsBefore);
    QCOMPARE(countOf(QStringLiteral("removed_takes")), 0);
    QCOMPARE(takes_->storedCount(), kResults);

    // Made again, and undone on the window's own connection: the same change either way.
    QVERIFY(onWorker([&change](TakeModel &takes) { return takes.redoChange(&change); }));
    QCOMPARE(countOf(QStringLiteral("takes")), 0);
    QVERIFY(takes_->undoChange(change));
    QCOMPARE(snapshot(QStringLiteral("takes")), takesBefore);
    QCOMPARE(snapshot(QStringLiteral("take_inputs")), inputsBefore);

    // Nothing is left of the workers' connections.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
}

void TestLedgerConnection::cancelLeavesTheLedgerAsItWas_data()
{
    QTest::addColumn<bool>("undoing");
    QTest::newRow("clear") << false;
    QTest::newRow("undo of a clear") << true;
}

void TestLedgerConnection::cancelLeavesTheLedgerAsItWas()
{
    QFETCH(bool, undoing);
    LedgerChange change;
    if (undoing)
        QVERIFY(takes_->clearResults(&change));
    const QStringList takesBefore = snapshot(QStringLiteral("takes"));
    const QStringList inputsBefore = snapshot(QStringLiteral("take_inputs"));
    const QStringList removedBefore = snapshot(QStringLiteral("removed_takes"));

    // A cancel interrupts the change inside its first long statement: the transaction is
    // rolled back, whatever it had written.
    const std::atomic<bool> cancel{true};
    QVERIFY(!onWorker(
        [&](TakeModel &takes) {
            return undoing ? takes.undoChange(change) : takes.clearResults(&change);
        },
        &cancel));
    QCOMPARE(snapshot(QStringLiteral("takes")), takesBefore);
    QCOMPARE(snapshot(QStringLiteral("take_inputs")), inputsBefore);
    QCOMPARE(snapshot(QStringLiteral("removed_takes")), removedBefore);
    QCOMPARE(takes_->storedCount(), undoing ? 0 : kResults);

    // And the ledger takes the change afterwards.
    QVERIFY(onWorker([&](TakeModel &takes) {
        return undoing ? takes.undoChange(change) : takes.clearResults(&change);
    }));
    QCOMPARE(takes_->storedCount(), undoing ? kResults : 0);
}

SKR_CORE_TEST_MAIN(TestLedgerConnection)

#include "tst_ledgerconnection.moc"
