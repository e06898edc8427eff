/*
 * Checks that a take's inputs (site constants, route, charge weight, explosive, TNT factor and
 * load) survive storage bit for bit, both in take_inputs and through deletion and undo via
 * removed_takes, and that the ledger verifier still matches them. makeOlder stores two results
 * with the current model, removes one, then rebuilds both inputs tables with the older schema and
 * copies the file into a temporary directory before closing the live ledger. The older-ledger
 * tests open that copy with SKRDbMgr: a writable open adds the later columns once, while a
 * read-only open leaves the file byte-identical.
 */
#include "ledger/analysisinputs.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerverifier.h"
#include "ledger/removedtakesmodel.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include "bitcompare.h"
#include "defaultinputs.h"
#include "fileledger.h"
#include "freshhome.h"
#include "olderschema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The inputs of a run with the constants and route given, and its take as a run computes it.
TakeInputs runOf(const SiteConstants &constants, bool charge, int number, double *take)
{
    // Starts from the shared default inputs; only the blast number, the constants and, on the
    // charge route, the charge fields change below.
    AnalysisInputs in = defaultInputs(30, 2);
    in.blastNumber = number;
    in.siteConstants = constants;
    // On the charge route the load is derived, not given: 12.5 × 0.82 = 10.25 goes through the
    // site's pressure law at the pressure distance, so the constants shape both the load and the
    // take.
    if (charge) {
        in.route = AnalysisInputs::Route::Charge;
        in.chargeWeight = 12.5;
        in.explosive = QStringLiteral("ANFO");
        in.tntFactor = 0.82;
        in.pressureLoad = TakeCalculator::pressureAtDistance(in.chargeWeight * in.tntFactor,
                                                             in.pressureDistance, constants);
    }
    *take = TakeCalculator().computeTake(in.binFlux, in.downriverBinsCount, in.binSize,
                                         in.pressureLoad, in.pressureDistance, in.fishSpeed,
                                         in.mortalityIntercept, in.mortalitySlope, constants) *
            in.speciesProportion;
    // Fixed extra arguments keep every call identical apart from constants, route and number, so
    // two rows differ only where the test means them to.
    return TakeInputs::of(in, {{1, 30, 5.0}}, QStringLiteral("1.0"),
                          QStringLiteral("2026-12-16T09:00:00Z"));
}

// Compares by bits, not tolerance: any round-off through storage would make the recomputed take
// differ from the stored one.
void compareInputs(const TakeInputs &read, const TakeInputs &stored)
{
    SKR_COMPARE_BITS(read.siteConstants.pressureCoefficient,
                     stored.siteConstants.pressureCoefficient);
    SKR_COMPARE_BITS(read.siteConstants.pressureExponent, stored.siteConstants.pressureExponent);
    SKR_COMPARE_BITS(read.siteConstants.exposureCoefficient,
                     stored.siteConstants.exposureCoefficient);
    SKR_COMPARE_BITS(read.siteConstants.exposureExponent, stored.siteConstants.exposureExponent);
    SKR_COMPARE_BITS(read.pressureLoad, stored.pressureLoad);
    QCOMPARE(read.route, stored.route);
    SKR_COMPARE_BITS(read.chargeWeight, stored.chargeWeight);
    QCOMPARE(read.explosive, stored.explosive);
    SKR_COMPARE_BITS(read.tntFactor, stored.tntFactor);
}

// Column names as the database reports them for the table, used to confirm that an upgrade added
// every later column.
QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList names;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i);
    return names;
}

// An unreadable file yields an empty array, so the byte comparisons below also need the file to
// exist to be meaningful.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(SiteConstants)

class TestSiteConstantsStorage : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts from a fresh ledger and no leftover older copy, since QFile::copy in
    // makeOlder does not overwrite an existing target.
    void init()
    {
        ledger_.open();
        QFile::remove(olderPath());
    }
    void cleanup() { ledger_.close(); }

    void everyColumnRoundTrips_data();
    void everyColumnRoundTrips();
    void olderLedgerGetsTheColumns();
    void readOnlyOlderLedgerIsLeftAlone();

private:
    // Turns the ledger's file into one of an older program: its two tables of inputs
    // without the later columns, holding the rows they held.
    void makeOlder();
    // The older copy lives in the temporary directory, apart from the live ledger's file.
    QString olderPath() const { return older_.filePath(QStringLiteral("older.skr")); }

    FileLedger ledger_;
    QTemporaryDir older_;
};

void TestSiteConstantsStorage::everyColumnRoundTrips_data()
{
    QTest::addColumn<SiteConstants>("constants");
    QTest::addColumn<bool>("charge");
    // Fitted rows use doubles with full 17-digit tails, so a lossy text or float conversion on
    // storage would show up as a bit mismatch.
    QTest::newRow("defaults, pressure") << SiteConstants::defaults() << false;
    QTest::newRow("fitted site, pressure")
        << SiteConstants{21600.000000000004, 1.1300000000000001, 41.25, 0.8} << false;
    QTest::newRow("fitted site, charge")
        << SiteConstants{1234.5678901234567, 1.6, 305.20000000000005, 1.4} << true;
    QTest::newRow("defaults, charge") << SiteConstants::defaults() << true;
}

// Stored, read, verified; deleted (the removal record keeps every column) and undone: the
// inputs come back bit for bit and verify again.
void TestSiteConstantsStorage::everyColumnRoundTrips()
{
    QFETCH(SiteConstants, constants);
    QFETCH(bool, charge);
    TakeModel *takes = ledger_.takes();
    double take = 0;
    const TakeInputs stored = runOf(constants, charge, 1, &take);
    // The date and number become the key "2009-05-01_1" used to read the inputs back.
    QVERIFY2(takes->storeResult(QDate(2009, 5, 1), 1, take, &stored),
             qPrintable(takes->lastError().text()));
    // The constants matter: another law gives another take.
    double other = 0;
    // Guard for the round trip: if the constants did not change the take, losing them in storage
    // would go unnoticed.
    runOf(SiteConstants{3000, 1.2, 300, 1.1}, charge, 1, &other);
    QVERIFY(!testsupport::sameBits(take, other));

    TakeInputs read;
    QVERIFY(takes->inputsOf(QStringLiteral("2009-05-01_1"), &read));
    compareInputs(read, stored);
    double again = 0;
    // Recomputing from the inputs as read must give the stored take exactly, which is what the
    // verifier relies on.
    QVERIFY(read.recomputeTake(&again));
    SKR_COMPARE_BITS(again, take);

    // The charge's columns are NULL on the pressure route.
    QSqlQuery raw(QSqlDatabase::database());
    // Read the columns directly, bypassing the model, to check how each route is written.
    QVERIFY(raw.exec(QStringLiteral("SELECT input_route, charge_weight, explosive, tnt_factor, "
                                    "site_pressure_coefficient FROM take_inputs")));
    QVERIFY(raw.next());
    QCOMPARE(raw.value(0).toString(),
             charge ? QStringLiteral("charge") : QStringLiteral("pressure"));
    QCOMPARE(raw.value(1).isNull(), !charge);
    QCOMPARE(raw.value(2).isNull(), !charge);
    QCOMPARE(raw.value(3).isNull(), !charge);
    SKR_COMPARE_BITS(raw.value(4).toDouble(), constants.pressureCoefficient);
    // Release the active query before the verifier and the removal run their own statements on the
    // same connection.
    raw.finish();

    const LedgerVerifier verifier;
    LedgerVerifier::Summary summary = verifier.verify(QSqlDatabase::database(), {}, true);
    QVERIFY(summary.ok);
    // The one stored row must recompute to its stored take.
    QCOMPARE(summary.matching, 1);

    // Delete and undo: the removal record carries the columns both ways.
    LedgerChange change;
    QSqlQuery id(QSqlDatabase::database());
    QVERIFY(id.exec(QStringLiteral("SELECT id FROM takes")) && id.next());
    // The removal moves the row into removed_takes and records in change what undo needs.
    QVERIFY(takes->removeResultIds({id.value(0).toLongLong()}, &change));
    id.finish();
    // Once removed, the key no longer resolves to inputs.
    QVERIFY(!takes->inputsOf(QStringLiteral("2009-05-01_1"), &read));
    QVERIFY(raw.exec(QStringLiteral("SELECT site_exposure_exponent, input_route, tnt_factor FROM "
                                    "removed_takes")));
    QVERIFY(raw.next());
    SKR_COMPARE_BITS(raw.value(0).toDouble(), constants.exposureExponent);
    QCOMPARE(raw.value(1).toString(),
             charge ? QStringLiteral("charge") : QStringLiteral("pressure"));
    QCOMPARE(raw.value(2).isNull(), !charge);
    raw.finish();
    // Undo restores the row from removed_takes; its inputs must then equal the originals and
    // verify again.
    QVERIFY(takes->undoChange(change));
    TakeInputs back;
    QVERIFY(takes->inputsOf(QStringLiteral("2009-05-01_1"), &back));
    compareInputs(back, stored);
    summary = verifier.verify(QSqlDatabase::database(), {}, true);
    QCOMPARE(summary.matching, 1);
    QCOMPARE(summary.notMatching, 0);
}

void TestSiteConstantsStorage::makeOlder()
{
    // Rows of an older program: the inputs columns it knew, nothing else.
    double take = 0;
    // Two results, the second then removed, so the older ledger holds both a live row and a
    // removal record.
    const TakeInputs older = runOf(SiteConstants::defaults(), false, 1, &take);
    QVERIFY(ledger_.takes()->storeResult(QDate(2009, 5, 1), 1, take, &older));
    double second = 0;
    const TakeInputs removed = runOf(SiteConstants::defaults(), false, 2, &second);
    QVERIFY(ledger_.takes()->storeResult(QDate(2009, 5, 1), 2, second, &removed));
    QSqlQuery id(QSqlDatabase::database());
    QVERIFY(id.exec(QStringLiteral("SELECT id FROM takes WHERE number = 2")) && id.next());
    QVERIFY(ledger_.takes()->removeResultIds({id.value(0).toLongLong()}));
    id.finish();
    QSqlQuery sql(QSqlDatabase::database());
    // The older program knew only the inputs columns before kFirstLaterColumn.
    const QList<QByteArray> old = TakeInputs::columnNames().mid(0, TakeInputs::kFirstLaterColumn);
    QString names = QStringLiteral("key");
    for (const QByteArray &name : old)
        names += QStringLiteral(", ") + QString::fromLatin1(name);
    // Leading columns of removed_takes, ahead of the inputs columns.
    QString removedNames = QStringLiteral("id, removed_at, reason, take_id, key, date, number, "
                                          "take, cumulative");
    for (const QByteArray &name : old)
        removedNames += QStringLiteral(", ") + QString::fromLatin1(name);
    // For each table: rename it aside, create the older layout, copy rows through the older column
    // list only, then drop the renamed table.
    for (const QString &statement :
         {QStringLiteral("ALTER TABLE take_inputs RENAME TO new_inputs"),
          QString::fromLatin1(kOlderTakeInputsSql),
          QStringLiteral("INSERT INTO take_inputs (%1) SELECT %1 FROM new_inputs").arg(names),
          QStringLiteral("DROP TABLE new_inputs"),
          QStringLiteral("ALTER TABLE removed_takes RENAME TO new_removed"),
          QString::fromLatin1(kOlderRemovedTakesSql),
          QStringLiteral("INSERT INTO removed_takes (%1) SELECT %1 FROM new_removed")
              .arg(removedNames),
          QStringLiteral("DROP TABLE new_removed")})
        QVERIFY2(sql.exec(statement), qPrintable(statement));
    sql.finish();
    QVERIFY(older_.isValid());
    // The copy is taken after every statement has finished, so it holds the converted tables.
    QVERIFY(QFile::copy(ledger_.path(), olderPath()));
    // Closing the live ledger lets the tests open the copy on a connection of their own.
    ledger_.close();
}

// A writable older ledger gets the columns at its open; its rows read as the defaults and
// verify unchanged, and the row it had removed comes back with the defaults on undo.
void TestSiteConstantsStorage::olderLedgerGetsTheColumns()
{
    makeOlder();
    {
        SKRDbMgr manager;
        // A return of 0 is success; opening writable is what adds the missing columns.
        QCOMPARE(manager.open(olderPath().toUtf8()), 0);
        const QSqlDatabase db = QSqlDatabase::database();
        for (const QString &table :
             {QStringLiteral("take_inputs"), QStringLiteral("removed_takes")}) {
            const QStringList columns = columnsOf(db, table);
            for (const QByteArray &name : TakeInputs::laterColumnNames())
                QVERIFY2(columns.contains(QString::fromLatin1(name)), qPrintable(table + name));
        }
        auto *takes = dynamic_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
        QVERIFY(takes);
        TakeInputs read;
        QVERIFY(takes->inputsOf(QStringLiteral("2009-05-01_1"), &read));
        // Rows written without the later columns read as the default constants on the pressure
        // route.
        QVERIFY(read.siteConstants == SiteConstants::defaults());
        QCOMPARE(read.route, QStringLiteral("pressure"));
        QVERIFY(!read.isChargeRoute());
        const LedgerVerifier verifier;
        const LedgerVerifier::Summary summary = verifier.verify(db, {}, true);
        QCOMPARE(summary.verified, 1);
        QCOMPARE(summary.matching, 1);
        // The result the older program removed comes back, its inputs NULL = the defaults.
        LedgerChange change;
        // Built by hand because the older removal was done without keeping a change; only the
        // removed take id is looked up.
        change.kind = LedgerChange::DELETED;
        change.firstRemoved = 1;
        change.lastRemoved = 1;
        QSqlQuery id(db);
        QVERIFY(id.exec(QStringLiteral("SELECT take_id FROM removed_takes")) && id.next());
        change.removedIds = {id.value(0).toLongLong()};
        id.finish();
        QVERIFY(takes->undoChange(change));
        QVERIFY(takes->inputsOf(QStringLiteral("2009-05-01_2"), &read));
        QVERIFY(read.siteConstants == SiteConstants::defaults());
        // Both the original row and the restored one now verify.
        QCOMPARE(verifier.verify(db, {}, true).matching, 2);
    }
    // A second open finds the columns and writes nothing.
    const QByteArray opened = fileBytes(olderPath());
    {
        SKRDbMgr manager;
        QCOMPARE(manager.open(olderPath().toUtf8()), 0);
    }
    QCOMPARE(fileBytes(olderPath()), opened);
}

// Opened read-only, an older ledger is read and verified without its later columns, and
// the file stays as it was.
void TestSiteConstantsStorage::readOnlyOlderLedgerIsLeftAlone()
{
    makeOlder();
    const QByteArray before = fileBytes(olderPath());
    {
        SKRDbMgr manager;
        // Read-only must be set before open so the upgrade step never writes.
        manager.db()->setReadOnly(true);
        QCOMPARE(manager.open(olderPath().toUtf8()), 0);
        auto *takes = dynamic_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
        QVERIFY(takes);
        TakeInputs read;
        QVERIFY(takes->inputsOf(QStringLiteral("2009-05-01_1"), &read));
        QVERIFY(read.siteConstants == SiteConstants::defaults());
        const LedgerVerifier verifier;
        QCOMPARE(verifier.verify(QSqlDatabase::database(), {}, true).matching, 1);
        // The removal record shows its rows, the later columns empty.
        auto *removed =
            dynamic_cast<RemovedTakesModel *>(manager.model(SKRDbMgr::REMOVED_TAKES_MODEL));
        QVERIFY(removed);
        // Showing rows must work even though the file lacks the later columns.
        QVERIFY(removed->showRows());
        QCOMPARE(removed->rowCount(), 1);
        // The model still reports its full column count; the last column, absent from the file,
        // reads as null.
        QCOMPARE(removed->columnCount(), int(RemovedTakesModel::COLUMN_COUNT));
        QCOMPARE(removed->data(removed->index(0, RemovedTakesModel::NUMBER)).toInt(), 2);
        QVERIFY(removed->data(removed->index(0, RemovedTakesModel::COLUMN_COUNT - 1)).isNull());
    }
    QCOMPARE(fileBytes(olderPath()), before);
    // Verify on a connection of its own too.
    const LedgerVerifier verifier;
    // verifyFile opens the path itself; the file must still be unchanged afterwards.
    QCOMPARE(verifier.verifyFile(olderPath(), {}, true).matching, 1);
    QCOMPARE(fileBytes(olderPath()), before);
}

SKR_CORE_TEST_MAIN(TestSiteConstantsStorage)
#include "tst_siteconstantsstorage.moc"
