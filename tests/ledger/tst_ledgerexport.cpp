// The streaming writer of the ledger's exports: the bytes of Save and of Export Ledger with
// Inputs for ledgers of every kind, the same bytes on a connection of its own on another
// thread, a cancel that stops after the first batch and writes nothing to the ledger, and the
// rows of the results table as the table shows them.
#include "ledger/ledgerexport.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"
#include "storage/transaction.h"

#include "fileledger.h"
#include "freshhome.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

Q_DECLARE_METATYPE(LedgerExport::Format)

namespace {

const QByteArray kHeader = "Date,Number,Take,Cumulative Take\n";
const QByteArray kInputsHeader =
    "Date,Number,Take,Cumulative Take,computed_at,program_version,pressure_load,"
    "pressure_distance,species_proportion,fish_speed,mort_prob_intercept,mort_prob_slope,"
    "bin_size,bins_count,downriver_bins_count,strata"
    ",site_pressure_coefficient,site_pressure_exponent,site_exposure_coefficient,site_exposure_"
    "exponent,input_route,charge_weight,explosive,tnt_factor\r\n";

TakeInputs someInputs(const QString &version)
{
    TakeInputs inputs;
    inputs.computedAt = QStringLiteral("2026-12-15T20:30:00Z");
    inputs.programVersion = version;
    inputs.pressureLoad = 20;
    inputs.pressureDistance = 140;
    inputs.speciesProportion = 0.005;
    inputs.fishSpeed = 2.46;
    inputs.mortProbIntercept = -15.7897;
    inputs.mortProbSlope = 0.19488;
    inputs.binSize = 1;
    inputs.binsCount = 100;
    inputs.downriverBinsCount = 1;
    inputs.strata = QStringLiteral("1-50:5;51-100:2.5");
    return inputs;
}

bool exec(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(sql);
}

// Both tables, every value as text: equal lists are equal tables.
QStringList snapshot()
{
    QStringList rows;
    for (const QString &sql : {QStringLiteral("SELECT * FROM takes ORDER BY id"),
                               QStringLiteral("SELECT * FROM take_inputs ORDER BY key")}) {
        QSqlQuery query(QSqlDatabase::database());
        query.exec(sql);
        while (query.next()) {
            QString row;
            const QSqlRecord record = query.record();
            for (int c = 0; c < record.count(); ++c)
                row += record.value(c).toString() + QLatin1Char('|');
            rows << row;
        }
    }
    return rows;
}

QByteArray written(const LedgerExport &exporter, LedgerExport::Format format,
                   LedgerExport::Status *status)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    *status = exporter.write(QSqlDatabase::database(), format, buffer);
    return bytes;
}

} // namespace

class TestLedgerExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writesTheBytesOfTheExports_data();
    void writesTheBytesOfTheExports();
    void ownConnectionOnAnotherThreadWritesTheSameBytes_data();
    void ownConnectionOnAnotherThreadWritesTheSameBytes();
    void cancelStopsAfterTheFirstBatch();
    void shownRowsAreTheTableText_data();
    void shownRowsAreTheTableText();

private:
    // Stores `count` results, three a day, every other one with inputs.
    void storeMany(int count);
    QString path() const { return ledger_.path(); }

    FileLedger ledger_;
    TakeModel *takes_ = nullptr;
};

void TestLedgerExport::init()
{
    ledger_.open();
    takes_ = ledger_.takes();
    QVERIFY(takes_);
}

void TestLedgerExport::cleanup()
{
    takes_ = nullptr;
    ledger_.close();
}

void TestLedgerExport::storeMany(int count)
{
    // Written straight into the tables in one transaction, the running sums brought up to
    // date after.
    kel::Transaction transaction;
    QVERIFY(transaction.isActive());
    QSqlQuery insert(QSqlDatabase::database());
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO takes (key, date, number, take, cumulative) VALUES (?, ?, ?, ?, 0)")));
    QByteArray names = "key";
    QByteArray marks = "?";
    for (const QByteArray &name : TakeInputs::columnNames()) {
        names += ", " + name;
        marks += ", ?";
    }
    QSqlQuery insertInputs(QSqlDatabase::database());
    QVERIFY(insertInputs.prepare(
        QString::fromUtf8("INSERT INTO take_inputs (" + names + ") VALUES (" + marks + ')')));
    const TakeInputs inputs = someInputs(QStringLiteral("1.0"));
    for (int i = 0; i < count; ++i) {
        const QString day = QDate(2009, 1, 1).addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
        // The blasts of a day stored last first: the ledger order is not the order of ids.
        const int number = 3 - i % 3;
        const QString key = day + QLatin1Char('_') + QString::number(number);
        insert.addBindValue(key);
        insert.addBindValue(day);
        insert.addBindValue(number);
        insert.addBindValue(0.1 * (i % 97) + 1.0 / (3 + i % 11));
        QVERIFY(insert.exec());
        if (i % 2) {
            insertInputs.addBindValue(key);
            for (const QVariant &value : inputs.values())
                insertInputs.addBindValue(value);
            QVERIFY(insertInputs.exec());
        }
    }
    insert.finish();
    insertInputs.finish();
    QVERIFY(transaction.commit());
    QVERIFY(takes_->updateCumulative());
}

void TestLedgerExport::writesTheBytesOfTheExports_data()
{
    QTest::addColumn<QString>("ledger");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QByteArray>("withInputs");
    QTest::newRow("empty") << "empty" << kHeader << kInputsHeader;
    QTest::newRow("one row") << "one row" << kHeader + "2009-05-01,2,0.1,0.1\n"
                             << kInputsHeader + "2009-05-01,2,0.10000000000000001,"
                                                "0.10000000000000001,,,,,,,,,,,,,,,,,,,,\r\n";
    const QByteArray inputsRow =
        "2026-12-15T20:30:00Z,1.0,20,140,0.0050000000000000001,2.46,"
        "-15.7897,0.19488,1,100,1,1-50:5;51-100:2.5"
        ",3150.0000000000005,1.1299999999999999,305.20000000000005,1.05,pressure,,,\r\n";
    QTest::newRow("with and without inputs")
        << "with and without inputs" << kHeader + "2009-04-30,1,0.25,0.25\n2009-05-01,2,0.1,0.35\n"
        << kInputsHeader +
               "2009-04-30,1,0.25,0.25,,,,,,,,,,,,,,,,,,,,\r\n"
               "2009-05-01,2,0.10000000000000001,0.34999999999999998," +
               inputsRow;
    // The stored sums are wrong; the sums computed as the rows are read are not.
    QTest::newRow("sums computed on read")
        << "sums computed on read" << kHeader + "2009-04-30,1,0.25,0.25\n2009-05-01,2,0.1,0.35\n"
        << kInputsHeader +
               "2009-04-30,1,0.25,0.25,,,,,,,,,,,,,,,,,,,,\r\n"
               "2009-05-01,2,0.10000000000000001,0.34999999999999998," +
               inputsRow;
    QTest::newRow("values needing quotes")
        << "values needing quotes" << kHeader + "2009-05-01,2,0.1,0.1\n,3,1,1.1\n"
        << kInputsHeader +
               "2009-05-01,2,0.10000000000000001,0.10000000000000001,2026-12-15T20:30:00Z,"
               "\"1.0, \"\"beta\"\"\",20,140,0.0050000000000000001,2.46,-15.7897,0.19488,1,100,"
               "1,1-50:5;51-100:2.5,3150.0000000000005,1.1299999999999999,305.20000000000005,1.05,"
               "pressure,,,\r\n"
               ",3,1,1.1000000000000001,\"line\nbreak\",'=1+1,,,,,,,,,,,,,,,,,,\r\n";
    // Dates written elsewhere: each as QDate reads it from the stored text and writes it
    // again (a text that names no day is written empty).
    QByteArray csv = kHeader;
    QByteArray withInputs = kInputsHeader;
    const char *const dates[] = {"0999-12-31", "2009-02-30", "2009-05-01x", "2009-5-1"};
    const char *const numbers[] = {"1,1,1", "2,2,3", "4,8,15", "3,4,7"};
    for (int i = 0; i < 4; ++i) {
        const QByteArray date = QVariant(QString::fromLatin1(dates[i]))
                                    .toDate()
                                    .toString(QStringLiteral("yyyy-MM-dd"))
                                    .toUtf8();
        csv += date + ',' + numbers[i] + '\n';
        withInputs += date + ',' + numbers[i] + ",,,,,,,,,,,,,,,,,,,,\r\n";
    }
    QTest::newRow("dates written elsewhere") << "dates written elsewhere" << csv << withInputs;
}

void TestLedgerExport::writesTheBytesOfTheExports()
{
    QFETCH(QString, ledger);
    QFETCH(QByteArray, csv);
    QFETCH(QByteArray, withInputs);
    if (ledger == QLatin1String("one row")) {
        QVERIFY(takes_->storeResult(QDate(2009, 5, 1), 2, 0.1));
    } else if (ledger == QLatin1String("with and without inputs") ||
               ledger == QLatin1String("sums computed on read")) {
        const TakeInputs inputs = someInputs(QStringLiteral("1.0"));
        QVERIFY(takes_->storeResult(QDate(2009, 5, 1), 2, 0.1, &inputs));
        QVERIFY(takes_->storeResult(QDate(2009, 4, 30), 1, 0.25));
        if (ledger == QLatin1String("sums computed on read")) {
            QVERIFY(exec(QStringLiteral("UPDATE takes SET cumulative = 7")));
            takes_->setSumsComputedOnRead(true);
        }
    } else if (ledger == QLatin1String("values needing quotes")) {
        const TakeInputs inputs = someInputs(QStringLiteral("1.0, \"beta\""));
        QVERIFY(takes_->storeResult(QDate(2009, 5, 1), 2, 0.1, &inputs));
        // A row written elsewhere: a date that is no date, a version with a line break and
        // one that a spreadsheet would run as a formula.
        QVERIFY(exec(QStringLiteral("INSERT INTO takes (key, date, number, take, cumulative) "
                                    "VALUES ('x', 'x', 3, 1.0, 1.1)")));
        QVERIFY(exec(QStringLiteral("INSERT INTO take_inputs (key, computed_at, program_version) "
                                    "VALUES ('x', 'line\nbreak', '=1+1')")));
    } else if (ledger == QLatin1String("dates written elsewhere")) {
        QVERIFY(exec(
            QStringLiteral("INSERT INTO takes (key, date, number, take, cumulative) VALUES "
                           "('a', '0999-12-31', 1, 1.0, 1.0), ('b', '2009-02-30', 2, 2.0, 3.0), "
                           "('c', '2009-5-1', 3, 4.0, 7.0), ('d', '2009-05-01x', 4, 8.0, 15.0)")));
    }

    const LedgerExport exporter = takes_->exporter();
    LedgerExport::Status status;
    QCOMPARE(written(exporter, LedgerExport::RESULTS, &status), csv);
    QVERIFY(status.ok);
    QVERIFY(!status.canceled);
    QCOMPARE(written(exporter, LedgerExport::RESULTS_WITH_INPUTS, &status), withInputs);
    QVERIFY(status.ok);
    QCOMPARE(status.rows, int(csv.count('\n')) - 1);
    // The model's texts are the same bytes.
    bool ok = false;
    QCOMPARE(takes_->csvText(&ok).toUtf8(), csv);
    QVERIFY(ok);
    QCOMPARE(takes_->csvTextWithInputs(&ok).toUtf8(), withInputs);
    QVERIFY(ok);
}

void TestLedgerExport::ownConnectionOnAnotherThreadWritesTheSameBytes_data()
{
    QTest::addColumn<LedgerExport::Format>("format");
    QTest::addColumn<bool>("sumsOnRead");
    QTest::newRow("csv") << LedgerExport::RESULTS << false;
    QTest::newRow("with inputs") << LedgerExport::RESULTS_WITH_INPUTS << false;
    QTest::newRow("csv, sums on read") << LedgerExport::RESULTS << true;
    QTest::newRow("with inputs, sums on read") << LedgerExport::RESULTS_WITH_INPUTS << true;
}

void TestLedgerExport::ownConnectionOnAnotherThreadWritesTheSameBytes()
{
    QFETCH(LedgerExport::Format, format);
    QFETCH(bool, sumsOnRead);
    // More rows than one chunk of text holds.
    storeMany(3000);
    if (sumsOnRead) {
        QVERIFY(exec(QStringLiteral("UPDATE takes SET cumulative = 0")));
        takes_->setSumsComputedOnRead(true);
    }
    const LedgerExport exporter = takes_->exporter();
    LedgerExport::Status status;
    const QByteArray here = written(exporter, format, &status);
    QVERIFY(status.ok);
    QCOMPARE(status.rows, 3000);
    QCOMPARE(QString::fromUtf8(here),
             format == LedgerExport::RESULTS ? takes_->csvText() : takes_->csvTextWithInputs());
    QVERIFY(here.size() > 100000);

    QByteArray there;
    LedgerExport::Status threadStatus;
    QList<int> calls;
    std::thread worker([&] {
        QBuffer buffer(&there);
        buffer.open(QIODevice::WriteOnly);
        threadStatus = exporter.writeFile(path(), format, buffer, nullptr,
                                          [&](int done, int total) { calls << done << total; });
    });
    worker.join();
    QVERIFY(threadStatus.ok);
    QCOMPARE(threadStatus.rows, 3000);
    QCOMPARE(there, here);
    QCOMPARE(calls.size(), 2 * (3000 / LedgerExport::kBatch + 1));
    QCOMPARE(calls.mid(0, 2), QList<int>({LedgerExport::kBatch, 3000}));
    QCOMPARE(calls.mid(calls.size() - 2), QList<int>({3000, 3000}));
}

void TestLedgerExport::cancelStopsAfterTheFirstBatch()
{
    storeMany(1000);
    const QStringList before = snapshot();
    const LedgerExport exporter = takes_->exporter();
    for (LedgerExport::Format format : {LedgerExport::RESULTS, LedgerExport::RESULTS_WITH_INPUTS}) {
        std::atomic<bool> cancel{false};
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        int calls = 0;
        const LedgerExport::Status status =
            exporter.writeFile(path(), format, buffer, &cancel, [&](int, int) {
                ++calls;
                cancel = true;
            });
        QVERIFY(status.ok);
        QVERIFY(status.canceled);
        QCOMPARE(status.rows, LedgerExport::kBatch);
        QCOMPARE(calls, 1);
        // Less than the whole ledger reached the device.
        QVERIFY(bytes.count('\n') <= LedgerExport::kBatch + 1);
    }
    QCOMPARE(snapshot(), before);
}

void TestLedgerExport::shownRowsAreTheTableText_data()
{
    QTest::addColumn<bool>("sumsOnRead");
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("columns");
    for (bool sumsOnRead : {false, true}) {
        const char *const suffix = sumsOnRead ? ", sums on read" : "";
        QTest::addRow("every row%s", suffix) << sumsOnRead << "0-299"
                                             << "2,3,4,5";
        QTest::addRow("ranges%s", suffix) << sumsOnRead << "3-3,10-40,200-299"
                                          << "2,3,4,5";
        QTest::addRow("columns moved and hidden%s", suffix) << sumsOnRead << "5-150"
                                                            << "4,0,1,2,5";
    }
}

void TestLedgerExport::shownRowsAreTheTableText()
{
    QFETCH(bool, sumsOnRead);
    QFETCH(QString, ranges);
    QFETCH(QString, columns);
    storeMany(300);
    if (sumsOnRead) {
        QVERIFY(exec(QStringLiteral("UPDATE takes SET cumulative = 0")));
        takes_->setSumsComputedOnRead(true);
    }
    while (takes_->canFetchMore())
        takes_->fetchMore();
    QList<LedgerExport::RowRange> rowRanges;
    for (const QString &range : ranges.split(QLatin1Char(','))) {
        const QStringList ends = range.split(QLatin1Char('-'));
        rowRanges.append({ends.at(0).toInt(), ends.at(1).toInt()});
    }
    QList<int> shownColumns;
    for (const QString &column : columns.split(QLatin1Char(',')))
        shownColumns.append(column.toInt());

    // The text the table's cells show.
    QString expected;
    for (const LedgerExport::RowRange &range : std::as_const(rowRanges)) {
        for (int row = range.first; row <= range.last; ++row) {
            QStringList cells;
            for (int column : std::as_const(shownColumns))
                cells << takes_->index(row, column).data(Qt::DisplayRole).toString();
            expected += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    const LedgerExport exporter = takes_->exporter();
    QString here = QStringLiteral("head\n");
    LedgerExport::Status status =
        exporter.shownRows(QSqlDatabase::database(), rowRanges, shownColumns, &here);
    QVERIFY(status.ok);
    QCOMPARE(status.rows, LedgerExport::rowCount(rowRanges));
    QCOMPARE(here, QStringLiteral("head\n") + expected);

    QString there;
    std::thread worker(
        [&] { status = exporter.shownRowsOfFile(path(), rowRanges, shownColumns, &there); });
    worker.join();
    QVERIFY(status.ok);
    QCOMPARE(there, expected);
}

SKR_CORE_TEST_MAIN(TestLedgerExport)
#include "tst_ledgerexport.moc"
