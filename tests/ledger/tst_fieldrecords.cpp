/*
 * Checks that a blast's field record is written to and read back from the ledger's field_records
 * table exactly, through the FieldRecordModel that the manager of a FileLedger hands out. Each
 * test opens a fresh ledger in init and closes it in cleanup. Records are keyed by date and blast
 * number. They are checked against the results kept by TakeModel: deleting or clearing results
 * moves the matching records into removed_field_records, and an undo brings them back. Some tests
 * check the stored SQL text directly, or damage it, through the default connection.
 */
#include "ledger/fieldrecord.h"
#include "ledger/fieldrecordmodel.h"
#include "ledger/ledgerchange.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include "bitcompare.h"
#include "fileledger.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

// Lets FieldRecord be a column of QTest data rows.
Q_DECLARE_METATYPE(FieldRecord)

namespace {

// The single day every record here is dated; only the blast number tells records apart.
const QDate kDay(2026, 5, 12);

// Builds a time with a fixed offset in seconds from UTC, not a named zone, so the stored offset is
// exactly the one given.
QDateTime localMoment(int hour, int minute, int second, int offsetSeconds)
{
    return QDateTime(kDay, QTime(hour, minute, second), Qt::OffsetFromUTC, offsetSeconds);
}

// A record with every field given.
FieldRecord fullRecord(int number)
{
    // Each field is chosen to be awkward to store: fractions, quotes, tabs, newlines and survey
    // entries with empty counts.
    FieldRecord record;
    record.date = kDay;
    record.number = number;
    record.detonatedAt = localMoment(9, 41, 7, -5 * 3600);
    record.holes = 24;
    record.chargePerDelay = 12.375 + number;
    // The charge depends on the number, so the records for blasts 1, 2 and 3 differ (13.375,
    // 14.375, 15.375) and a record read back under the wrong blast fails the comparison.
    record.delays = 8;
    record.stemming = true;
    record.bubbleCurtain = false;
    // A product through a repeating binary fraction, so it reads back equal only if every bit is
    // kept.
    record.exclusionRadius = 1.0 / 3.0 * 900;
    record.zoneClear = true;
    record.zoneCheckedAt = localMoment(9, 30, 0, -5 * 3600);
    record.observer = QStringLiteral("R. Ortiz, \"Tern\" crew");
    // Survey entries mix given, zero and empty counts, so a zero cannot be mistaken for a missing
    // count on reading.
    record.survey = {
        {QStringLiteral("Gizzard shad"), 14, 3, FieldRecord::CAUSE_BLAST},
        {QStringLiteral("Sauger, juvenile"), 0, std::nullopt, FieldRecord::CAUSE_OTHER},
        {QStringLiteral("Unidentified; line 2\ttab"), std::nullopt, 1, FieldRecord::CAUSE_UNKNOWN}};
    record.notes = QStringLiteral("Turbid water.\nSurvey by boat, 400 m downstream.");
    return record;
}

// Returns -1 when the query fails or gives no row, for example when the table does not exist, so a
// missing table never passes as an empty one.
int count(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

// The field record of a blast: stored and read back field for field, empty fields kept
// empty, local times kept with their offset; deleted, cleared and brought back by an undo
// with the blast's result; planned blasts are the records without a result.
class TestFieldRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void recordReadsBack_data();
    void recordReadsBack();
    void localTimeKeepsItsOffset_data();
    void localTimeKeepsItsOffset();
    void unreadableValuesAreRefused_data();
    void unreadableValuesAreRefused();
    void recordsGoAndComeBackWithTheirResults_data();
    void recordsGoAndComeBackWithTheirResults();
    void replacedResultKeepsItsRecord();
    void plannedBlastsAreRecordsWithoutResult();
    void olderLedgerGetsTheTables();

private:
    // The model is fetched from the manager on each call, so it follows the manager when the file
    // is opened again.
    FieldRecordModel *records() const
    {
        return static_cast<FieldRecordModel *>(
            ledger_.manager()->model(SKRDbMgr::FIELD_RECORDS_MODEL));
    }

    FileLedger ledger_;
};

// Every test starts on a newly opened ledger and fails at once if the manager has no field-record
// model.
void TestFieldRecords::init()
{
    ledger_.open();
    QVERIFY(records());
}

void TestFieldRecords::cleanup()
{
    ledger_.close();
}

void TestFieldRecords::recordReadsBack_data()
{
    QTest::addColumn<FieldRecord>("record");
    QTest::newRow("every field") << fullRecord(3);
    // Only the key is set; every other field is left empty.
    FieldRecord empty;
    empty.date = kDay;
    empty.number = 7;
    QTest::newRow("every field empty") << empty;
    // Values of false and zero must come back as false and zero, not as empty fields.
    FieldRecord falses = empty;
    falses.stemming = false;
    falses.bubbleCurtain = false;
    falses.zoneClear = false;
    falses.holes = 0;
    falses.chargePerDelay = 0.0;
    falses.survey = {{QString(), std::nullopt, std::nullopt, FieldRecord::CAUSE_UNKNOWN}};
    QTest::newRow("no and zero are not empty") << falses;
}

void TestFieldRecords::recordReadsBack()
{
    QFETCH(FieldRecord, record);
    QVERIFY(records()->storeRecord(record));
    // A second store replaces the first.
    QVERIFY(records()->storeRecord(record));
    // Storing the same date and number twice leaves one row.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM field_records")), 1);
    FieldRecord read;
    bool ok = false;
    // The return value says whether a record was found; ok says whether the read itself worked.
    QVERIFY(records()->recordOf(record.date, record.number, &read, &ok));
    QVERIFY(ok);
    QVERIFY(read == record);
    // Whether each field is set is checked on its own, beside the == comparison, so an empty field
    // and a false or zero one are told apart.
    QCOMPARE(read.holes.has_value(), record.holes.has_value());
    QCOMPARE(read.stemming.has_value(), record.stemming.has_value());
    QCOMPARE(read.detonatedAt.has_value(), record.detonatedAt.has_value());
    QCOMPARE(read.survey.size(), record.survey.size());
    // Doubles are compared bit for bit, and only when the field is set.
    if (record.chargePerDelay)
        SKR_COMPARE_BITS(*read.chargePerDelay, *record.chargePerDelay);
    if (record.exclusionRadius)
        SKR_COMPARE_BITS(*read.exclusionRadius, *record.exclusionRadius);
    // Another blast has none.
    QVERIFY(!records()->recordOf(record.date, record.number + 1, &read, &ok));
    // Finding no record is not an error, so ok stays true.
    QVERIFY(ok);
}

// Includes offsets of a half hour and of 45 minutes, so the minutes of the offset must survive as
// well as the hours.
void TestFieldRecords::localTimeKeepsItsOffset_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("stored");
    QTest::newRow("west") << -5 * 3600 << QStringLiteral("2026-05-12T23:59:30-05:00");
    QTest::newRow("half hour west")
        << -(9 * 3600 + 1800) << QStringLiteral("2026-05-12T23:59:30-09:30");
    QTest::newRow("utc") << 0 << QStringLiteral("2026-05-12T23:59:30+00:00");
    QTest::newRow("east, 45 minutes")
        << (5 * 3600 + 45 * 60) << QStringLiteral("2026-05-12T23:59:30+05:45");
}

void TestFieldRecords::localTimeKeepsItsOffset()
{
    QFETCH(int, offset);
    QFETCH(QString, stored);
    FieldRecord record;
    record.date = kDay;
    record.number = 1;
    // At -05:00, 23:59:30 on the 12th is 04:59:30 on the 13th in UTC, so a time moved to UTC would
    // show the wrong date.
    record.detonatedAt = localMoment(23, 59, 30, offset);
    QVERIFY(records()->storeRecord(record));
    QSqlQuery query(QSqlDatabase::database());
    // The raw column text is read, not the model's parsed value.
    QVERIFY(query.exec(QStringLiteral("SELECT detonated_at FROM field_records")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), stored);
    FieldRecord read;
    QVERIFY(records()->recordOf(kDay, 1, &read));
    QVERIFY(read.detonatedAt);
    // The local date and time as given, in the zone of the offset: never moved to UTC or to
    // this computer's zone, whatever the day after in UTC.
    QCOMPARE(read.detonatedAt->offsetFromUtc(), offset);
    QCOMPARE(read.detonatedAt->date(), kDay);
    QCOMPARE(read.detonatedAt->time(), QTime(23, 59, 30));
    // The model's text form of a time must match what is stored, offset included.
    QCOMPARE(FieldRecord::localMomentText(*read.detonatedAt), stored);
}

// Each row writes text that the model must refuse to read into one column of an otherwise valid
// row.
void TestFieldRecords::unreadableValuesAreRefused_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::newRow("moment without offset") << "detonated_at"
                                           << "2026-05-12T09:41:07";
    // A trailing Z is refused even though it means UTC; only a numeric offset is read.
    QTest::newRow("moment in UTC letter") << "zone_checked_at"
                                          << "2026-05-12T09:41:07Z";
    QTest::newRow("survey not JSON") << "survey"
                                     << "14 shad";
    QTest::newRow("survey cause unknown to us") << "survey"
                                                << R"([{"species":"x","cause":"heat"}])";
    QTest::newRow("survey count not whole") << "survey"
                                            << R"([{"dead":1.5,"cause":"blast"}])";
}

void TestFieldRecords::unreadableValuesAreRefused()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    // A valid row is stored first, so the UPDATE below has exactly one row to change.
    QVERIFY(records()->storeRecord(fullRecord(1)));
    QSqlQuery query(QSqlDatabase::database());
    // The column name is put into the SQL text because placeholders cannot stand for column names;
    // every row of the table is updated.
    QVERIFY(query.prepare(QStringLiteral("UPDATE field_records SET `%1` = ?").arg(column)));
    query.addBindValue(value);
    QVERIFY(query.exec());
    FieldRecord read;
    // ok starts true, so the check below proves recordOf itself set it to false.
    bool ok = true;
    // A refused row is reported as not found and as a failed read.
    QVERIFY(!records()->recordOf(kDay, 1, &read, &ok));
    QVERIFY(!ok);
}

void TestFieldRecords::recordsGoAndComeBackWithTheirResults_data()
{
    QTest::addColumn<bool>("clear");
    QTest::newRow("delete") << false;
    QTest::newRow("clear") << true;
}

void TestFieldRecords::recordsGoAndComeBackWithTheirResults()
{
    QFETCH(bool, clear);
    TakeModel *takes = ledger_.takes();
    // Blasts 1 and 2 get results; blast 3 gets only a record.
    QVERIFY(takes->storeResult(kDay, 1, 0.25));
    QVERIFY(takes->storeResult(kDay, 2, 0.5));
    for (int number = 1; number <= 3; ++number)
        QVERIFY(records()->storeRecord(fullRecord(number)));
    // Blast 3 is planned: it has no result.
    LedgerChange change;
    if (clear) {
        QVERIFY(takes->clearResults(&change));
    } else {
        QCOMPARE(takes->rowCount(), 2);
        // Row 0 is the result of blast 1, the only one the list of gone blasts names for a delete.
        QVERIFY(takes->removeResults({0}, &change));
    }
    const QList<int> gone = clear ? QList<int>{1, 2} : QList<int>{1};
    FieldRecord read;
    for (int number = 1; number <= 3; ++number) {
        bool ok = false;
        // A record can be read only if its blast still has a result; ok is true either way.
        QCOMPARE(records()->recordOf(kDay, number, &read, &ok), !gone.contains(number));
        QVERIFY(ok);
    }
    // Each record that went is kept in removed_field_records, one row per gone blast.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM removed_field_records")), gone.size());

    // Undone, redone and undone again: each time the records are where their results are.
    for (int pass = 0; pass < 2; ++pass) {
        QVERIFY(takes->undoChange(change));
        for (int number = 1; number <= 3; ++number) {
            QVERIFY(records()->recordOf(kDay, number, &read));
            QVERIFY(read == fullRecord(number));
        }
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM field_records")), 3);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM removed_field_records")), 0);
        if (pass == 1)
            break;
        QVERIFY(takes->redoChange(&change));
        for (int number = 1; number <= 3; ++number)
            QCOMPARE(records()->recordOf(kDay, number, &read), !gone.contains(number));
    }
    // After the last undo both results are stored again.
    QCOMPARE(takes->storedCount(), 2);
}

void TestFieldRecords::replacedResultKeepsItsRecord()
{
    TakeModel *takes = ledger_.takes();
    QVERIFY(takes->storeResult(kDay, 1, 0.25));
    QVERIFY(records()->storeRecord(fullRecord(1)));
    LedgerChange change;
    // Storing over an existing result is recorded in the change as a replacement.
    QVERIFY(takes->storeResult(kDay, 1, 0.75, nullptr, &change));
    QCOMPARE(change.kind, LedgerChange::REPLACED);
    FieldRecord read;
    QVERIFY(records()->recordOf(kDay, 1, &read));
    // Undoing the replacement restores the old result and leaves the record where it was.
    QVERIFY(takes->undoChange(change));
    QVERIFY(records()->recordOf(kDay, 1, &read));
    QVERIFY(read == fullRecord(1));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM removed_field_records")), 0);
}

void TestFieldRecords::plannedBlastsAreRecordsWithoutResult()
{
    TakeModel *takes = ledger_.takes();
    // Only blast 2 has a result. The records are stored in the order 2, 4, 3.
    QVERIFY(takes->storeResult(kDay, 2, 0.5));
    QVERIFY(records()->storeRecord(fullRecord(2)));
    QVERIFY(records()->storeRecord(fullRecord(4)));
    QVERIFY(records()->storeRecord(fullRecord(3)));
    bool ok = false;
    const QList<FieldRecord> planned = records()->plannedRecords(&ok);
    QVERIFY(ok);
    QCOMPARE(planned.size(), 2);
    // Planned records come back in blast-number order, 3 before 4, whatever the order they were
    // stored in.
    QCOMPARE(planned.at(0).number, 3);
    QCOMPARE(planned.at(1).number, 4);
    // A record whose blast has a result is not planned.
    QVERIFY(!records()->isPlanned(kDay, 2, &ok));
    QVERIFY(ok);
    QVERIFY(records()->isPlanned(kDay, 3, &ok));
    // A blast with no record at all is not planned either.
    QVERIFY(!records()->isPlanned(kDay, 5, &ok));
    // A take computed for a planned blast makes it a blast like the others.
    QVERIFY(takes->storeResult(kDay, 3, 0.125));
    QCOMPARE(records()->plannedRecords().size(), 1);
    // recordsOn returns every record of the day, planned or not.
    QCOMPARE(records()->recordsOn(kDay).size(), 3);
}

void TestFieldRecords::olderLedgerGetsTheTables()
{
    {
        // The query lives in its own block, so it is gone before the file is opened again.
        QSqlQuery drop(QSqlDatabase::database());
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE field_records")));
        QVERIFY(drop.exec(QStringLiteral("DROP TABLE removed_field_records")));
    }
    SKRDbMgr *manager = ledger_.manager();
    const QByteArray path = ledger_.path().toUtf8();
    // Read-only, the file is used without them.
    manager->db()->setReadOnly(true);
    // Zero from open means the file was opened.
    QCOMPARE(manager->open(path), 0);
    QVERIFY(!records()->isAvailable());
    bool ok = false;
    // Without the tables, reading gives empty results and ok stays true: a missing table is not a
    // read error.
    QVERIFY(records()->plannedRecords(&ok).isEmpty());
    QVERIFY(ok);
    FieldRecord read;
    QVERIFY(!records()->recordOf(kDay, 1, &read, &ok));
    QVERIFY(ok);
    // A file that may be written gets them.
    manager->db()->setReadOnly(false);
    // Opened for writing, the file gets both tables created.
    QCOMPARE(manager->open(path), 0);
    QVERIFY(records()->isAvailable());
    QVERIFY(records()->storeRecord(fullRecord(1)));
    QVERIFY(records()->recordOf(kDay, 1, &read));
    // This count is 0 rather than -1, which shows that removed_field_records was created.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM removed_field_records")), 0);
}

// Supplies main for this test class.
SKR_CORE_TEST_MAIN(TestFieldRecords)
#include "tst_fieldrecords.moc"
