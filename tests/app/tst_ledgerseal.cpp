// The ledger's seal: a clean close records the state of the ledger file, and the next start
// trusts an unchanged file instead of reading all of it; a file that anything else has
// written since, or that was cut short, is checked in full again.
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "settings/kelsettingsproxy.h"
#include "skrwindowtesting.h"
#include "sqlfile.h"
#include "storage/fileseal.h"
#include "storage/singletons.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

const QString kSealKey = QStringLiteral("ledger_seal");

// The cumulative takes in ledger order, read on a connection of their own.
QList<double> storedSums(const QString &path)
{
    const QString name = QStringLiteral("sums");
    QList<double> sums;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT cumulative FROM takes ORDER BY date, number, id"));
            while (query.next())
                sums.append(query.value(0).toDouble());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return sums;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLedgerSeal : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cleanCloseSealsTheLedger();
    void unchangedLedgerIsTrusted();
    void changedLedgerIsCheckedAgain_data();
    void changedLedgerIsCheckedAgain();

private:
    // Closes the window and lets the process-wide settings and database go, as the end of
    // the program does.
    void stop();
    // A start of the program over the same home.
    void start();
    QString seal() const;
    QString ledgerPath_;
};

void TestLedgerSeal::init()
{
    QVERIFY(enterNewHome());
    start();
    ledgerPath_ = SKRSettings::instance().dbPath();
    QVERIFY(!ledgerPath_.isEmpty());
}

void TestLedgerSeal::cleanup()
{
    stop();
    // The per-user store outlives the home of one test function.
    if (kel::KelSettingsProxy *perUser = SKRSettings::instance().storeFor(SKRSettings::DB_NAME))
        perUser->remove(kSealKey);
    kel::Singletons::destroyAll();
    leaveHome();
}

void TestLedgerSeal::stop()
{
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
    }
    kel::Singletons::destroyAll();
}

void TestLedgerSeal::start()
{
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

QString TestLedgerSeal::seal() const
{
    kel::KelSettingsProxy *perUser = SKRSettings::instance().storeFor(SKRSettings::DB_NAME);
    return perUser ? perUser->value(kSealKey).toString() : QString();
}

void TestLedgerSeal::cleanCloseSealsTheLedger()
{
    QVERIFY(seal().isEmpty());
    stop();
    const QString expected = kel::FileSeal::of(ledgerPath_);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(seal(), expected);

    // A sealed start opens the ledger as usual.
    start();
    QVERIFY(window_->takesModel());
    QVERIFY(boxes_.seen.isEmpty());
}

void TestLedgerSeal::unchangedLedgerIsTrusted()
{
    stop();
    // A sum made wrong behind the program's back, with the seal made to match: the start
    // trusts the file and leaves the sums alone, which shows it did not read them all.
    QVERIFY(
        execOnFile(ledgerPath_,
                   {QStringLiteral("INSERT INTO takes (key, date, number, take, cumulative) VALUES "
                                   "('2026-05-01_1', '2026-05-01', 1, 1.5, 7)")}));
    SKRSettings::instance()
        .storeFor(SKRSettings::DB_NAME)
        ->setValue(kSealKey, kel::FileSeal::of(ledgerPath_));
    start();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(storedSums(ledgerPath_), QList<double>({7}));
}

void TestLedgerSeal::changedLedgerIsCheckedAgain_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<int>("cutTo");
    QTest::addColumn<bool>("refused");
    const QString insert = QStringLiteral(
        "INSERT INTO takes (key, date, number, take, cumulative) VALUES "
        "('2026-05-01_1', '2026-05-01', 1, 1.5, 7), ('2026-05-01_2', '2026-05-01', 2, 2, 9)");
    QTest::newRow("sums changed elsewhere") << QStringList({insert}) << -1 << false;
    QTest::newRow("a take of the wrong kind")
        << QStringList({insert, QStringLiteral("UPDATE takes SET take = 'abc' WHERE number = 2")})
        << -1 << true;
    // Rows enough for many pages, of which the cut loses the second half.
    QTest::newRow("cut short")
        << QStringList({QStringLiteral(
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
               "INSERT INTO takes (key, date, number, take, cumulative) "
               "SELECT '2026-05-01_' || i, '2026-05-01', i, 1, i FROM n")})
        << 2 << true;
}

void TestLedgerSeal::changedLedgerIsCheckedAgain()
{
    QFETCH(QStringList, statements);
    QFETCH(int, cutTo);
    QFETCH(bool, refused);

    if (cutTo > 0) {
        // The rows come first and get sealed by a clean close; then the copy is cut short.
        stop();
        QVERIFY(execOnFile(ledgerPath_, statements));
        start();
        QVERIFY(boxes_.seen.isEmpty());
        stop();
        QCOMPARE(seal(), kel::FileSeal::of(ledgerPath_));
        QFile file(ledgerPath_);
        QVERIFY(file.resize(file.size() / cutTo));
    } else {
        stop();
        QVERIFY(!seal().isEmpty());
        QVERIFY(execOnFile(ledgerPath_, statements));
    }
    const QByteArray before = contents(ledgerPath_);

    start();
    if (refused) {
        QCOMPARE(boxes_.seen.size(), 1);
        QCOMPARE(boxes_.seen.first().text, QStringLiteral("Unable to open initialize db."));
        QVERIFY(!window_->takesModel());
        QCOMPARE(contents(ledgerPath_), before);
    } else {
        QVERIFY(boxes_.seen.isEmpty());
        QCOMPARE(storedSums(ledgerPath_), QList<double>({1.5, 3.5}));
    }
}

SKR_TEST_MAIN(TestLedgerSeal)
#include "tst_ledgerseal.moc"
