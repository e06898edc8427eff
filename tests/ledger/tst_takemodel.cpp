/*
 * Qt Test cases for TakeModel and StratumModel. TakeModel is the ledger of daily takes: it shows
 * them in ledger order with running cumulative sums, stores, replaces and removes results with
 * their inputs, records every removal, supports undo and redo, and exports CSV. init opens a
 * ledger before each test function and each data row, and cleanup closes it. The helpers in the
 * anonymous namespace read the takes table straight through the default QSqlDatabase connection,
 * so stored values can be checked against what the model shows. Doubles are compared by their
 * bits, and running sums are rebuilt in ledger order (date, number, id). Refusals by the database
 * are staged with temporary triggers that raise ABORT, to check that a failed step leaves every
 * table as it was.
 */
#include "ledger/analysisinputs.h"
#include "ledger/ledgerchange.h"
#include "ledger/skrdbmgr.h"
#include "ledger/stratummodel.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"
#include "storage/transaction.h"

#include "bitcompare.h"
#include "fileledger.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// One stored row of the takes table, holding only the fields that the sum and export checks
// compare with the model.
struct Row
{
    // The key text, a date and blast number joined as key() builds it; tests split it again at the
    // underscore to match CSV lines.
    QString key;
    double take;
    double cumulative;
};

// The rows of the table in ledger order (date, then blast number as a number), read straight
// from the database.
std::vector<Row> storedRows()
{
    // Reads the table on every call, so the result shows what was committed, not what the model
    // caches.
    std::vector<Row> rows;
    QSqlQuery query(QSqlDatabase::database());
    // number is compared as an integer, so blast 10 sorts after blast 2. id comes last so rows
    // that share a date and number still have one fixed order.
    query.exec(QStringLiteral("SELECT key, take, cumulative FROM takes ORDER BY date, number, id"));
    while (query.next())
        rows.push_back(
            {query.value(0).toString(), query.value(1).toDouble(), query.value(2).toDouble()});
    return rows;
}

// Gives the first column of the first result row as an int. A failed statement or an empty result
// gives -1, so an expected count of 0 cannot pass by accident.
int count(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(sql) || !query.next())
        return -1;
    return query.value(0).toInt();
}

// The ISO date, an underscore, then the number in plain decimal without padding. As text, a suffix
// "_10" therefore sorts before "_2"; numbersTwoAndTenOnOneDate relies on this.
QString key(const QDate &date, int number)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') + QString::number(number);
}

// A take that is not a short binary fraction, so that sums round.
double takeOf(int i)
{
    // Worked: i = 5 gives 0.1*5 + 1/(3+5) + 5e-9 = 0.5 + 0.125 + 0.000000005. The terms repeat
    // with periods 97 and 11, and the last term grows with i, so long sums keep rounding.
    return 0.1 * (i % 97) + 1.0 / (3 + i % 11) + 1e-9 * i;
}

// printf's own "%.10g" in the C locale.
QString printfG10(double value)
{
    // setlocale's returned text may be overwritten by the next call, so the current name is copied
    // before the locale is switched. It is restored afterwards, so the rest of the process keeps
    // its locale.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    std::setlocale(LC_NUMERIC, "C");
    char buffer[64];
    // "%.10g" never needs more than about 16 characters for a double, so 64 bytes always fit. The
    // C locale makes the decimal separator a point whatever the environment.
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    std::setlocale(LC_NUMERIC, saved.c_str());
    return QString::fromLatin1(buffer);
}

} // namespace

// The takes table model (display, running sum, export) and the strata table model.
class TestTakeModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and before every row of a data-driven one, so
    // each case starts from its own opened ledger.
    void init();
    // Runs after each case. The model pointer is dropped before the ledger closes, so no case can
    // reach a model from an earlier case.
    void cleanup();

    // Tests of the takes model: display, running sums in ledger order, minimal writes,
    // all-or-nothing passes, removal, and plain CSV export.
    void headers();
    void displayFormats_data();
    void displayFormats();
    void numbersTwoAndTenOnOneDate();
    void resultsOutOfDateOrder();
    void cumulativeOverManyRows();
    void writesOnlyChangedRows();
    void missingCumulativeIsFilled();
    void passThatTheDatabaseRefusesChangesNothing();
    void emptyTable();
    void clearingManyRows();
    void clearingThatTheDatabaseRefusesChangesNothing();
    void deletingOneOfManyRows();
    void csvNumbers_data();
    void csvNumbers();
    void csvText();
    void csvTextOfManyRows();

    // Tests of storeResult and removeResults, which keep every stored sum exact on each change,
    // inside transactions and under refusals.
    void storeReplaceAndRemove();
    void storeWritesOnlyTheSumsThatChange();
    void refusedStepsChangeNothing_data();
    void refusedStepsChangeNothing();
    void storeInsideATransactionThatIsRolledBack();
    void sumsStayExactUnderRandomChanges();
    void indexesServeTheLookups();

    // Tests of the inputs stored beside each result, removal records, undo and redo, and the
    // export that carries the inputs.
    void inputsAreStoredBitForBit_data();
    void inputsAreStoredBitForBit();
    void inputsFollowTheirResults();
    void strataTextReadsBack_data();
    void strataTextReadsBack();
    void strataAlwaysGiveBackTheBins_data();
    void strataAlwaysGiveBackTheBins();
    void removedResultsAreRecorded();
    void undoRestoresTheLedgerBitForBit_data();
    void undoRestoresTheLedgerBitForBit();
    void csvTextWithInputs();
    void csvTextKeepsFormulasAsText();

    // Tests of the strata model: headers, immediate writes, and removal of trailing rows.
    void strataHeaders();
    void strataEditsAreWrittenAtOnce();
    void removingTheLastStrata();

private:
    // Records a result through the model, as an analysis run does.
    void addResult(const QDate &date, int number, double take);
    // Writes count results straight to the table, in an order other than key order, then
    // selects them into the model.
    void fillTable(int count);
    // The model reads its rows lazily: fetches the rest, as a view scrolled to the end would,
    // and gives the number of rows it then shows.
    int fetchAll();

    // A run's inputs drawn at random from the seed (strata of random widths over random bins,
    // doubles of every magnitude), and the take the run computes from them.
    static AnalysisInputs randomInputs(quint32 seed, std::vector<TakeInputs::Stratum> *ranges);
    // TakeCalculator's raw take times the species proportion. inputsAreStoredBitForBit expects
    // TakeInputs::recomputeTake to give the same bits from the stored inputs.
    static double runTake(const AnalysisInputs &inputs);
    // Every row of the named tables, doubles by their bits, in id (or key) order: equal lists
    // are equal tables, bit for bit.
    static QStringList snapshot(const QString &sql);
    // Takes rows by id, followed by take_inputs rows by key. Equal lists mean equal tables, down
    // to ids and the bits of every double.
    static QStringList ledgerSnapshot();

    // Opened in init and closed in cleanup. Its manager's database is also where the tests insert
    // rows and triggers directly.
    FileLedger ledger_;
    // Taken from ledger_ in init and only set to null in cleanup; this class never deletes it.
    TakeModel *takes_ = nullptr;
};

void TestTakeModel::init()
{
    ledger_.open();
    takes_ = ledger_.takes();
    // Every case dereferences takes_ without checking, so a missing model stops the case here.
    QVERIFY(takes_);
}

void TestTakeModel::cleanup()
{
    takes_ = nullptr;
    ledger_.close();
}

// Inserts through the model's record API at row -1, which appends. The cumulative starts at 0
// because only updateCumulative sets the sums, so callers run it afterwards.
void TestTakeModel::addResult(const QDate &date, int number, double take)
{
    // record() with no row gives an empty record with the table's field names, so setValue by name
    // places each value in its column.
    QSqlRecord row = takes_->record();
    row.setValue(QStringLiteral("key"), key(date, number));
    row.setValue(QStringLiteral("date"), date.toString(QStringLiteral("yyyy-MM-dd")));
    row.setValue(QStringLiteral("number"), number);
    row.setValue(QStringLiteral("take"), take);
    row.setValue(QStringLiteral("cumulative"), 0.0);
    QVERIFY(takes_->insertRecord(-1, row));
}

// With rows below 7919, rows and 7919 share no factor, so j runs through every value 0..rows-1
// exactly once. Worked: rows = 1000 gives j = 0, 919, 838 for i = 0, 1, 2. Each day gets blasts 1
// to 3, so the keys are unique.
void TestTakeModel::fillTable(int rows)
{
    kel::SqliteDb *db = ledger_.manager()->db();
    // One transaction for all inserts, so a thousand rows commit in a single write.
    QVERIFY(db->transaction());
    const QDate first(2009, 1, 1);
    for (int i = 0; i < rows; ++i) {
        // Walk the rows in a scrambled order: the ids then disagree with the key order.
        const int j = int((qint64(i) * 7919) % rows);
        const QDate date = first.addDays(j / 3);
        QCOMPARE(db->exec("INSERT INTO takes (key, date, number, take, cumulative) "
                          "VALUES (?, ?, ?, ?, 0)",
                          {key(date, j % 3 + 1), date.toString(QStringLiteral("yyyy-MM-dd")),
                           j % 3 + 1, takeOf(j)}),
                 0);
    }
    QVERIFY(db->commit());
    // The rows went in behind the model, so select() is needed before the model shows them.
    QVERIFY(takes_->select());
    // storedCount counts the table itself, while fetchAll counts the rows the model has read. The
    // two must agree.
    QCOMPARE(takes_->storedCount(), rows);
    QCOMPARE(fetchAll(), rows);
}

int TestTakeModel::fetchAll()
{
    // canFetchMore stays true until the model has read every selected row. Without this loop,
    // rowCount would report only the first batch.
    while (takes_->canFetchMore())
        takes_->fetchMore();
    return takes_->rowCount();
}

// Columns 0 to 5 are ID, Key, date, Number, take and cumulative. Other tests use these positions
// as bare numbers.
void TestTakeModel::headers()
{
    const QStringList expected = {"ID",     "Key",        "Blast Date",
                                  "Number", "Daily Take", "Cumulative Take"};
    for (int column = 0; column < 6; ++column)
        QCOMPARE(takes_->headerData(column, Qt::Horizontal).toString(), expected.at(column));
}

// The display role shows takes and sums with eight decimals, dates as month/day/year, and the
// number unchanged. Worked: 0.000012345678901 to eight decimals is 0.00001234|57…, which rounds up
// to 0.00001235.
void TestTakeModel::displayFormats_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("take");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("shown");

    QTest::newRow("take 1.5") << "2009-05-01" << 1.5 << 4 << "1.50000000";
    QTest::newRow("take rounded to 8 decimals")
        << "2009-05-01" << 0.3599183325926112 << 4 << "0.35991833";
    QTest::newRow("tiny take") << "2009-05-01" << 1.2345678901e-05 << 4 << "0.00001235";
    QTest::newRow("cumulative") << "2009-05-01" << 0.3599183325926112 << 5 << "0.35991833";
    QTest::newRow("date") << "2009-12-31" << 1.0 << 2 << "12/31/2009";
    QTest::newRow("date with leading zeros") << "2009-05-01" << 1.0 << 2 << "05/01/2009";
    QTest::newRow("number as stored") << "2009-05-01" << 1.0 << 3 << "7";
}

// The date text is parsed as ISO, and blast number 7 is used for every row of the data table.
void TestTakeModel::displayFormats()
{
    QFETCH(QString, date);
    QFETCH(double, take);
    QFETCH(int, column);
    QFETCH(QString, shown);

    addResult(QDate::fromString(date, Qt::ISODate), 7, take);
    // Sets the single row's sum, which then equals its take, so columns 4 and 5 can both be
    // checked against one value.
    takes_->updateCumulative();
    QCOMPARE(takes_->rowCount(), 1);
    const QModelIndex index = takes_->index(0, column);
    QCOMPARE(takes_->data(index, Qt::DisplayRole).toString(), shown);

    // Other roles see the stored values.
    SKR_COMPARE_BITS(takes_->data(takes_->index(0, 4), Qt::EditRole).toDouble(), take);
    SKR_COMPARE_BITS(takes_->data(takes_->index(0, 5), Qt::EditRole).toDouble(), take);
    QCOMPARE(takes_->data(takes_->index(0, 2), Qt::EditRole).toString(), date);
    // An invalid index gives an invalid QVariant rather than an empty string.
    QVERIFY(!takes_->data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestTakeModel::numbersTwoAndTenOnOneDate()
{
    // Blasts of one day in the order 1, 10, 2, 20, 3 as text would have them; the ledger
    // lists, sums and exports them by number.
    const QDate date(2009, 5, 1);
    // Blasts are stored in the order text sorting would give. The model must still list, sum and
    // export them by number.
    const QList<QPair<int, double>> blasts = {
        {1, 0.3599183325926112}, {10, 0.1}, {2, 1.0 / 3}, {20, 0.7}, {3, 1e-3}};
    for (const auto &[number, take] : blasts)
        QVERIFY(takes_->storeResult(date, number, take));
    // One stored before the others, straight into the table, summed at the next pass.
    QCOMPARE(
        ledger_.manager()->db()->exec("INSERT INTO takes (key, date, number, take, cumulative) "
                                      "VALUES ('2009-05-01_4', '2009-05-01', 4, 0.25, 0)"),
        0);
    // This pass must include the row inserted behind the model, which sits in the middle of the
    // day's order as blast 4.
    QVERIFY(takes_->updateCumulative());

    const QList<int> numbers = {1, 2, 3, 4, 10, 20};
    // The takes in the order of the numbers above; the expected sums are built from this list.
    const QList<double> inOrder = {0.3599183325926112, 1.0 / 3, 1e-3, 0.25, 0.1, 0.7};
    QCOMPARE(takes_->rowCount(), 6);
    double running = 0;
    QString csv = QStringLiteral("Date,Number,Take,Cumulative Take\n");
    for (int i = 0; i < 6; ++i) {
        // The sum is built one row at a time from zero. A different grouping of the same additions
        // could round to other bits.
        running = inOrder.at(i) + running;
        const QSqlRecord row = takes_->record(i);
        QCOMPARE(row.value(TakeModel::NUMBER).toInt(), numbers.at(i));
        // The key keeps its text.
        QCOMPARE(row.value(TakeModel::KEY).toString(),
                 QStringLiteral("2009-05-01_%1").arg(numbers.at(i)));
        SKR_COMPARE_BITS(row.value(TakeModel::CUMULATIVE).toDouble(), running);
        // Row i of the database and row i of the model must be the same blast, so both orders
        // agree.
        SKR_COMPARE_BITS(storedRows()[std::size_t(i)].cumulative, running);
        // The plain export uses "\n" line ends and printf's "%.10g" for both the take and the sum.
        csv += QStringLiteral("2009-05-01,%1,%2,%3\n")
                   .arg(numbers.at(i))
                   .arg(printfG10(inOrder.at(i)), printfG10(running));
    }
    QCOMPARE(takes_->csvText(), csv);
}

void TestTakeModel::resultsOutOfDateOrder()
{
    const double june = 0.7;
    const double may = 0.2;
    // The first result stands alone, so its sum is its own take.
    addResult(QDate(2009, 6, 1), 1, june);
    takes_->updateCumulative();
    SKR_COMPARE_BITS(takes_->record(0).value(5).toDouble(), june);
    // A result dated before the first must move to row 0 at the next pass, and every later sum
    // must then include it.
    addResult(QDate(2009, 5, 1), 1, may);
    takes_->updateCumulative();

    QCOMPARE(takes_->record(0).value(2).toString(), QStringLiteral("2009-05-01"));
    QCOMPARE(takes_->record(1).value(2).toString(), QStringLiteral("2009-06-01"));
    // may + 0.0 mirrors a running sum that starts at zero. june + (may + 0.0) is the second row's
    // sum in ledger order.
    SKR_COMPARE_BITS(takes_->record(0).value(5).toDouble(), may + 0.0);
    SKR_COMPARE_BITS(takes_->record(1).value(5).toDouble(), june + (may + 0.0));
    // The display text of the sum is the rounded sum, formatted with eight decimals.
    QCOMPARE(takes_->data(takes_->index(1, 5)).toString(), QString::number(june + may, 'f', 8));
    SKR_COMPARE_BITS(storedRows()[1].cumulative, june + (may + 0.0));
}

void TestTakeModel::cumulativeOverManyRows()
{
    // 1500 rows, inserted in scrambled id order, so the pass must follow ledger order, not ids.
    fillTable(1500);
    takes_->updateCumulative();

    const std::vector<Row> stored = storedRows();
    QCOMPARE(int(stored.size()), 1500);
    QCOMPARE(fetchAll(), 1500);
    double running = 0;
    for (int i = 0; i < 1500; ++i) {
        running = stored[std::size_t(i)].take + running;
        SKR_COMPARE_BITS(stored[std::size_t(i)].cumulative, running);
        // Model row i and stored row i carry the same key, so the model also shows rows in ledger
        // order.
        QCOMPARE(takes_->record(i).value(1).toString(), stored[std::size_t(i)].key);
        SKR_COMPARE_BITS(takes_->record(i).value(5).toDouble(), running);
    }
}

// A temporary trigger logs each updated id into a temporary table. Only UPDATE statements are
// counted, not inserts.
void TestTakeModel::writesOnlyChangedRows()
{
    fillTable(1200);
    takes_->updateCumulative();
    kel::SqliteDb *db = ledger_.manager()->db();
    QCOMPARE(db->exec("CREATE TEMP TABLE written (id INTEGER)"), 0);
    QCOMPARE(db->exec("CREATE TEMP TRIGGER log_update AFTER UPDATE ON takes BEGIN "
                      "INSERT INTO written VALUES (new.id); END"),
             0);
    const QString written = QStringLiteral("SELECT count(*) FROM written");

    // A second pass with no changes must issue no updates.
    takes_->updateCumulative();
    QCOMPARE(count(written), 0);

    // A result after every other: only its own row changes.
    addResult(QDate(2020, 1, 1), 1, 2.5);
    takes_->updateCumulative();
    QCOMPARE(count(written), 1);
    QCOMPARE(fetchAll(), 1201);
    // Index 1199 is the last of the older rows, because the new row sorts after all of them.
    const double total = storedRows()[1199].cumulative;
    SKR_COMPARE_BITS(takes_->record(1200).value(5).toDouble(), 2.5 + total);

    // A result before every other: every row changes.
    QCOMPARE(db->exec("DELETE FROM written"), 0);
    // Dated before every row: each of the 1201 older sums grows by 0.125, and the new row's sum is
    // written too, giving 1202 updates in total.
    addResult(QDate(2000, 1, 1), 1, 0.125);
    takes_->updateCumulative();
    QCOMPARE(count(written), 1202);
    QCOMPARE(fetchAll(), 1202);
    const std::vector<Row> stored = storedRows();
    double running = 0;
    for (int i = 0; i < 1202; ++i) {
        running = stored[std::size_t(i)].take + running;
        SKR_COMPARE_BITS(stored[std::size_t(i)].cumulative, running);
        SKR_COMPARE_BITS(takes_->record(i).value(5).toDouble(), running);
    }
}

void TestTakeModel::missingCumulativeIsFilled()
{
    // No cumulative is given, so the column holds NULL, and the model shows a null value after
    // select.
    QCOMPARE(ledger_.manager()->db()->exec("INSERT INTO takes (key, date, number, take) VALUES "
                                           "('2009-05-01_1', '2009-05-01', 1, 0)"),
             0);
    QVERIFY(takes_->select());
    QVERIFY(takes_->record(0).value(5).isNull());
    takes_->updateCumulative();
    // In SQL, NULL = 0 is not true, so a count of 1 proves the pass wrote a sum of 0 for the zero
    // take.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM takes WHERE cumulative = 0")), 1);
    QVERIFY(!takes_->record(0).value(5).isNull());
}

void TestTakeModel::passThatTheDatabaseRefusesChangesNothing()
{
    fillTable(1100);
    // The highest id is the last row fillTable inserted; the trigger refuses only that row's
    // update.
    const int lastId = count(QStringLiteral("SELECT max(id) FROM takes"));
    QCOMPARE(ledger_.manager()->db()->exec(
                 "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON takes WHEN new.id = " +
                 QByteArray::number(lastId) + " BEGIN SELECT RAISE(ABORT, 'refused'); END"),
             0);
    takes_->updateCumulative();
    // All rows or none: the rows written before the refused one are rolled back.
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM takes WHERE cumulative != 0")), 0);
    QCOMPARE(fetchAll(), 1100);
    // Sampled rows of the model still show 0, so the model reselected the unchanged table as well.
    for (int i = 0; i < 1100; i += 99)
        SKR_COMPARE_BITS(takes_->record(i).value(5).toDouble(), 0.0);
}

void TestTakeModel::emptyTable()
{
    // A pass over no rows succeeds without error, and the export is then the header line alone.
    takes_->updateCumulative();
    QCOMPARE(takes_->rowCount(), 0);
    QCOMPARE(takes_->csvText(), QStringLiteral("Date,Number,Take,Cumulative Take\n"));
}

void TestTakeModel::clearingManyRows()
{
    fillTable(1500);
    // One removeRows call covers every row, including those the model had to fetch first.
    QVERIFY(takes_->removeRows(0, takes_->rowCount()));
    QCOMPARE(takes_->rowCount(), 0);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM takes")), 0);
    // The removal is committed, not left pending in the model.
    QVERIFY(!takes_->isDirty());
}

void TestTakeModel::clearingThatTheDatabaseRefusesChangesNothing()
{
    fillTable(1100);
    // One row in three has number 3, so the trigger refuses deletes spread across the whole range.
    QCOMPARE(
        ledger_.manager()->db()->exec("CREATE TEMP TRIGGER keep BEFORE DELETE ON takes "
                                      "WHEN old.number = 3 BEGIN SELECT RAISE(ABORT, 'kept'); END"),
        0);
    // A single refused delete fails the whole call, and all 1100 rows stay.
    QVERIFY(!takes_->removeRows(0, takes_->rowCount()));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM takes")), 1100);
    QCOMPARE(fetchAll(), 1100);
    // Nothing is left pending after the failure.
    QVERIFY(!takes_->isDirty());
}

void TestTakeModel::removingTheLastStrata()
{
    // Columns 1, 2 and 3 of the strata table are the range start, the range end and the flux.
    StratumModel strata("strata");
    for (int i = 0; i < 3; ++i) {
        QSqlRecord row = strata.record();
        row.setValue(1, i * 10 + 1);
        row.setValue(2, i * 10 + 10);
        row.setValue(3, 5.0);
        QVERIFY(strata.insertRecord(-1, row));
    }
    // Removes the last two of three rows; the first, covering 1 to 10, must remain.
    QVERIFY(strata.removeRows(1, 2));
    QCOMPARE(strata.rowCount(), 1);
    QCOMPARE(strata.record(0).value(2).toInt(), 10);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM strata")), 1);
}

void TestTakeModel::deletingOneOfManyRows()
{
    fillTable(1300);
    // Column 1 is the key of row 5 before removal, read from the model.
    const QString removed = takes_->record(5).value(1).toString();
    QVERIFY(takes_->removeRow(5));
    // The reselect after the removal shows every remaining row.
    QCOMPARE(fetchAll(), 1299);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM takes")), 1299);
    QVERIFY(takes_->record(5).value(1).toString() != removed);
    // The model's last row is the database's last in ledger order.
    QCOMPARE(takes_->record(1298).value(1).toString(), storedRows().back().key);
}

// "%.10g" keeps ten significant digits and drops trailing zeros. It switches to exponent form when
// the decimal exponent is below -4 or at least 10. Worked: 12345678901 has exponent 10, so it
// becomes 1.234567890e+10, shown as 1.23456789e+10. 9.99999999999 rounds to 10.00000000, shown as
// 10.
void TestTakeModel::csvNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("written");
    QTest::newRow("1.5") << 1.5 << "1.5";
    QTest::newRow("2.25") << 2.25 << "2.25";
    QTest::newRow("ten digits") << 0.3599183325926112 << "0.3599183326";
    QTest::newRow("small, exponent form") << 0.000012345678901 << "1.23456789e-05";
    QTest::newRow("1e-4 stays fixed") << 0.0001 << "0.0001";
    QTest::newRow("ten integer digits") << 1234567890.0 << "1234567890";
    QTest::newRow("eleven integer digits") << 12345678901.0 << "1.23456789e+10";
    QTest::newRow("large") << 1e20 << "1e+20";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -3.0 << "-3";
    QTest::newRow("rounds up to a power of ten") << 9.99999999999 << "10";
    // The smallest subnormal double; its exact value begins 4.9406564584…, so ten digits give
    // 4.940656458.
    QTest::newRow("tiny") << 5e-324 << "4.940656458e-324";
}

void TestTakeModel::csvNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, written);
    // The first check is of the helper itself against the table, so a locale problem shows up here
    // and not in the export.
    QCOMPARE(printfG10(value), written); // the table itself is printf's
    QCOMPARE(
        ledger_.manager()->db()->exec("INSERT INTO takes (key, date, number, take, cumulative) "
                                      "VALUES ('2009-05-01_1', '2009-05-01', 1, ?, ?)",
                                      {value, value}),
        0);
    QVERIFY(takes_->select());
    QCOMPARE(takes_->csvText(),
             "Date,Number,Take,Cumulative Take\n2009-05-01,1," + written + ',' + written + '\n');
}

void TestTakeModel::csvText()
{
    // The stored values are written, not recomputed: 2.25 stays although 1.5 is the sum.
    QCOMPARE(ledger_.manager()->db()->exec(
                 "INSERT INTO takes (key, date, number, take, cumulative) VALUES "
                 "('2009-05-01_3', '2009-05-01', 3, 1.5, 2.25), "
                 "('2009-05-01_10', '2009-05-01', 10, 0.5, 0.5), "
                 "('2008-12-31_1', '2008-12-31', 1, 0.3599183325926112, 1)"),
             0);
    QVERIFY(takes_->select());
    // Rows come out in ledger order: the earlier date first, then blast 3 before blast 10 as
    // numbers.
    QCOMPARE(takes_->csvText(), QStringLiteral("Date,Number,Take,Cumulative Take\n"
                                               "2008-12-31,1,0.3599183326,1\n"
                                               "2009-05-01,3,1.5,2.25\n"
                                               "2009-05-01,10,0.5,0.5\n"));
}

void TestTakeModel::csvTextOfManyRows()
{
    fillTable(1500);
    takes_->updateCumulative();
    const QString text = takes_->csvText();
    // Every line, the last included, ends with a line feed.
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting at "\n" leaves an empty string after the final line feed, so 1500 rows give 1502
    // parts.
    QCOMPARE(lines.size(), 1502); // header, 1500 rows, empty after the last line feed
    const std::vector<Row> stored = storedRows();
    const QStringList last = lines.at(1500).split(QLatin1Char(','));
    QCOMPARE(last.size(), 4);
    // Date and number joined with an underscore rebuild the stored key.
    QCOMPARE(last.at(0) + QLatin1Char('_') + last.at(1), stored.back().key);
    QCOMPARE(last.at(2), printfG10(stored.back().take));
    QCOMPARE(last.at(3), printfG10(stored.back().cumulative));
}

// Checks every stored running sum against a sum taken afresh in ledger order, bit for bit.
static void verifySums()
{
    double running = 0;
    const std::vector<Row> rows = storedRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        running = rows[i].take + running;
        // QFAIL returns only from this helper and the test function goes on. Callers that loop
        // check QTest::currentTestFailed, as sumsStayExactUnderRandomChanges does.
        if (testsupport::bitsOf(rows[i].cumulative) != testsupport::bitsOf(running))
            QFAIL(qPrintable(QStringLiteral("row %1 (%2): cumulative %3, running sum %4")
                                 .arg(i)
                                 .arg(rows[i].key)
                                 .arg(rows[i].cumulative, 0, 'g', 17)
                                 .arg(running, 0, 'g', 17)));
    }
}

void TestTakeModel::storeReplaceAndRemove()
{
    const QDate may(2009, 5, 1);
    // Results stored out of date order; storeResult keeps the sums right without a separate pass.
    QVERIFY(takes_->storeResult(may, 2, 0.5));
    QVERIFY(takes_->storeResult(QDate(2009, 4, 30), 1, 0.25));
    QVERIFY(takes_->storeResult(may, 3, 0.125));
    QCOMPARE(takes_->storedCount(), 3);
    QVERIFY(takes_->hasResult(may, 2));
    QVERIFY(!takes_->hasResult(may, 4));
    bool ok = false;
    // The ok flag reports whether the lookup ran, separately from whether the result exists.
    QVERIFY(takes_->hasResult(may, 3, &ok));
    QVERIFY(ok);

    // The model shows the stored rows in ledger order, with their ids.
    QCOMPARE(takes_->rowCount(), 3);
    QCOMPARE(takes_->record(0).value(TakeModel::KEY).toString(), QStringLiteral("2009-04-30_1"));
    QCOMPARE(takes_->record(1).value(TakeModel::KEY).toString(), QStringLiteral("2009-05-01_2"));
    QVERIFY(!takes_->record(1).value(TakeModel::ID).isNull());
    QCOMPARE(takes_->record(1).value(TakeModel::DATE).toString(), QStringLiteral("2009-05-01"));
    QCOMPARE(takes_->record(1).value(TakeModel::NUMBER).toInt(), 2);
    // Worked: 0.25 + 0.5 + 0.125 = 0.875. These values are short binary fractions, so the sum is
    // exact.
    SKR_COMPARE_BITS(takes_->record(2).value(TakeModel::CUMULATIVE).toDouble(), 0.875);
    verifySums();

    // The same blast again replaces it: one row, the later sums follow.
    QVERIFY(takes_->storeResult(may, 2, 0.0625));
    QCOMPARE(takes_->storedCount(), 3);
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM takes WHERE key = '2009-05-01_2' AND "
                                  "take = 0.0625")),
             1);
    SKR_COMPARE_BITS(takes_->record(2).value(TakeModel::CUMULATIVE).toDouble(), 0.4375);
    verifySums();

    // Removing the first row changes every later sum.
    QVERIFY(takes_->removeResults({0}));
    QCOMPARE(takes_->storedCount(), 2);
    verifySums();
    SKR_COMPARE_BITS(storedRows().back().cumulative, 0.0625 + 0.125);

    QVERIFY(takes_->clearResults());
    QCOMPARE(takes_->storedCount(), 0);
    QCOMPARE(takes_->rowCount(), 0);
    // Rows that are not shown cannot be removed.
    QVERIFY(!takes_->removeResults({0}));
}

void TestTakeModel::storeWritesOnlyTheSumsThatChange()
{
    // Every sum is set first, so later counts include only the updates caused by each store.
    fillTable(1000);
    QVERIFY(takes_->updateCumulative());
    kel::SqliteDb *db = ledger_.manager()->db();
    QCOMPARE(db->exec("CREATE TEMP TABLE written (id INTEGER)"), 0);
    QCOMPARE(db->exec("CREATE TEMP TRIGGER log_update AFTER UPDATE ON takes BEGIN "
                      "INSERT INTO written VALUES (new.id); END"),
             0);
    const QString written = QStringLiteral("SELECT count(*) FROM written");

    // Last in the ledger: only the new row's own sum is written.
    QVERIFY(takes_->storeResult(QDate(2030, 1, 1), 1, 2.5));
    QCOMPARE(count(written), 1);
    verifySums();

    // Replacing it changes nothing before it.
    QVERIFY(takes_->storeResult(QDate(2030, 1, 1), 1, 0.75));
    // Replacing the last row rewrites only its own sum, so the count rises by one.
    QCOMPARE(count(written), 2);
    verifySums();

    // First in the ledger: every sum changes.
    QVERIFY(takes_->storeResult(QDate(2000, 1, 1), 1, 0.1));
    // Dated before every row: the new row's sum plus all 1001 later sums are written, 1002 updates
    // in addition to the earlier 2.
    QCOMPARE(count(written), 2 + 1002);
    verifySums();
}

// Each row refuses one kind of statement that storeResult needs, given the number stored next.
void TestTakeModel::refusedStepsChangeNothing_data()
{
    QTest::addColumn<QByteArray>("trigger");
    QTest::addColumn<int>("number");
    // Replacing the stored blast 2: its DELETE is refused.
    QTest::newRow("delete of the replaced result")
        << QByteArray("BEFORE DELETE ON takes BEGIN SELECT RAISE(ABORT, 'refused'); END") << 2;
    // Every insert is refused, so neither a new blast nor a replacement can be written.
    QTest::newRow("insert")
        << QByteArray("BEFORE INSERT ON takes BEGIN SELECT RAISE(ABORT, 'refused'); END") << 2;
    // A new blast 1, first in the ledger: the update of a later sum is refused.
    QTest::newRow("update of a later sum")
        << QByteArray("BEFORE UPDATE ON takes WHEN old.number = 3 BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END")
        << 1;
}

// Two stored results, a refused store, then a check that both rows and their sums are unchanged
// bit for bit.
void TestTakeModel::refusedStepsChangeNothing()
{
    QFETCH(QByteArray, trigger);
    QFETCH(int, number);
    const QDate may(2009, 5, 1);
    QVERIFY(takes_->storeResult(may, 2, 0.5));
    QVERIFY(takes_->storeResult(may, 3, 0.25));
    const std::vector<Row> before = storedRows();
    QCOMPARE(ledger_.manager()->db()->exec("CREATE TEMP TRIGGER refuse " + trigger), 0);

    // The store must report failure. Which step fails depends on the trigger and the number.
    QVERIFY(!takes_->storeResult(may, number, 0.125));
    const std::vector<Row> after = storedRows();
    QCOMPARE(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        QCOMPARE(after[i].key, before[i].key);
        SKR_COMPARE_BITS(after[i].take, before[i].take);
        SKR_COMPARE_BITS(after[i].cumulative, before[i].cumulative);
    }
    // The model still shows only the original two rows.
    QCOMPARE(takes_->rowCount(), 2);
    // No transaction is left open: a later store works once the database allows it.
    QCOMPARE(ledger_.manager()->db()->exec("DROP TRIGGER refuse"), 0);
    // The same store succeeds once the trigger is dropped, so the failed attempt left nothing open
    // or half-written.
    QVERIFY(takes_->storeResult(may, number, 0.125));
    verifySums();
}

void TestTakeModel::storeInsideATransactionThatIsRolledBack()
{
    const QDate may(2009, 5, 1);
    QVERIFY(takes_->storeResult(may, 5, 0.5));
    {
        // An outer transaction already open: the stores below run inside it and do not commit by
        // themselves.
        kel::Transaction outer;
        QVERIFY(outer.isActive());
        // Replaces blast 5 and puts a new blast before it: both are part of the outer
        // transaction.
        QVERIFY(takes_->storeResult(may, 5, 0.75));
        QVERIFY(takes_->storeResult(may, 1, 0.25));
        // Inside the transaction, the replacement and the new blast are visible.
        QCOMPARE(takes_->storedCount(), 2);
        // Rolling back removes both. The original take of 0.5, with its own sum, is all that
        // remains.
        outer.rollback();
    }
    QCOMPARE(takes_->storedCount(), 1);
    const std::vector<Row> rows = storedRows();
    QCOMPARE(rows.front().key, QStringLiteral("2009-05-01_5"));
    SKR_COMPARE_BITS(rows.front().take, 0.5);
    SKR_COMPARE_BITS(rows.front().cumulative, 0.5);
}

void TestTakeModel::sumsStayExactUnderRandomChanges()
{
    // Stores at random places in the ledger (new blasts and replacements) and removals of
    // random rows; after each step every stored sum must equal a sum taken afresh.
    fillTable(300);
    QVERIFY(takes_->updateCumulative());
    // A fixed seed makes the 150 steps the same on every run, so a failure can be repeated.
    std::mt19937 random(20091215);
    const QDate first(2008, 12, 1);
    for (int step = 0; step < 150; ++step) {
        // About one step in four removes rows; the others store results.
        const int kind = int(random() % 4);
        if (kind == 0 && takes_->rowCount() > 0) {
            const int rows = int(random() % 3) + 1;
            QList<int> removed;
            for (int i = 0; i < rows; ++i)
                removed.append(int(random() % unsigned(takes_->rowCount())));
            QVERIFY(takes_->removeResults(removed));
        } else {
            // 400 days and 12 numbers, against 300 existing rows, give both new blasts and
            // replacements.
            const QDate date = first.addDays(int(random() % 400));
            const int number = int(random() % 12) + 1;
            // Takes of every magnitude, so that the sums round in many ways.
            const double take =
                std::ldexp(double(random() % 1000003) / 7.0, int(random() % 40) - 30);
            QVERIFY(takes_->storeResult(date, number, take));
        }
        verifySums();
        // verifySums' QFAIL only leaves that helper, so the step number is reported here and the
        // loop stops.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("after step %1").arg(step)));
    }
}

void TestTakeModel::indexesServeTheLookups()
{
    // The lookups of a store and the ledger order use the indexes, never a scan of the
    // table or a sort of all its rows.
    const QStringList statements = {
        QStringLiteral("SELECT 1 FROM takes WHERE date = '2009-05-01' AND number = 1"),
        QStringLiteral("SELECT cumulative FROM takes WHERE (date, number, id) < ('2009-05-01', "
                       "1, 3) ORDER BY date DESC, number DESC, id DESC LIMIT 1"),
        QStringLiteral("SELECT id, take, cumulative FROM takes WHERE (date, number, id) >= "
                       "('2009-05-01', 1, 3) ORDER BY date, number, id"),
        QStringLiteral("SELECT * FROM takes ORDER BY date, number, id")};
    for (const QString &statement : statements) {
        QSqlQuery plan(QSqlDatabase::database());
        // The fourth column of SQLite's EXPLAIN QUERY PLAN output is the detail text of each plan
        // step.
        QVERIFY(plan.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + statement));
        QStringList details;
        while (plan.next())
            details.append(plan.value(3).toString());
        const QString text = details.join(QLatin1Char(';'));
        // The plan must name an index whose name starts with takes_. "TEMP B-TREE" would mean
        // SQLite sorts the rows itself.
        QVERIFY2(text.contains(QStringLiteral("INDEX takes_")) &&
                     !text.contains(QStringLiteral("TEMP B-TREE")),
                 qPrintable(statement + QStringLiteral(": ") + text));
    }
}

AnalysisInputs TestTakeModel::randomInputs(quint32 seed, std::vector<TakeInputs::Stratum> *ranges)
{
    // Every value below comes from this one generator in a fixed order, so a seed always gives the
    // same inputs.
    std::mt19937 random(seed);
    // A positive double with a random mantissa and a binary exponent from low to high.
    const auto number = [&random](int low, int high) {
        // The mantissa lies in [1, 2) and is scaled by 2 to a power drawn uniformly from low to
        // high. Worked: number(-3, 5) yields values from 0.125 up to just under 64.
        const double mantissa = 1.0 + double(random() % 1000000007u) / 1000000007.0;
        return std::ldexp(mantissa, low + int(random() % unsigned(high - low + 1)));
    };
    AnalysisInputs inputs;
    inputs.valid = true;
    inputs.blastDate = QDate(2009, 1, 1).addDays(int(random() % 500));
    inputs.blastNumber = int(random() % 20) + 1;
    inputs.downriverBinsCount = int(random() % 30) + 1;
    inputs.binSize = number(-3, 5);
    inputs.pressureLoad = number(-2, 12);
    inputs.pressureDistance = number(-2, 10);
    inputs.fishSpeed = number(-6, 3);
    // Negated, so the intercept is always negative.
    inputs.mortalityIntercept = -number(-4, 4);
    inputs.mortalitySlope = number(-8, 2);
    inputs.speciesProportion = number(-10, -1);
    const int bins = int(random() % 60) + 1;
    // Cleared first, so a caller can reuse one vector across calls.
    ranges->clear();
    for (qint64 start = 1; start <= bins;) {
        TakeInputs::Stratum stratum;
        stratum.start = start;
        // Each stratum spans 1 to 9 bins and is cut at the last bin. Worked: with bins = 5, widths
        // of 4 and then 3 give 1-4 and 5-5.
        stratum.end = std::min<qint64>(bins, start + qint64(random() % 9));
        // The strata's own flux: the inputs below take theirs from the bins.
        stratum.flux = -1;
        ranges->push_back(stratum);
        const double flux = number(-20, 20);
        // Every bin of a stratum gets the stratum's flux, so the strata describe binFlux exactly.
        for (qint64 bin = stratum.start; bin <= stratum.end; ++bin)
            inputs.binFlux.push_back(flux);
        // The next stratum starts right after this one, so the strata leave no gaps and do not
        // overlap.
        start = stratum.end + 1;
    }
    return inputs;
}

double TestTakeModel::runTake(const AnalysisInputs &inputs)
{
    const double raw =
        TakeCalculator().computeTake(inputs.binFlux, inputs.downriverBinsCount, inputs.binSize,
                                     inputs.pressureLoad, inputs.pressureDistance, inputs.fishSpeed,
                                     inputs.mortalityIntercept, inputs.mortalitySlope);
    return raw * inputs.speciesProportion;
}

void TestTakeModel::inputsAreStoredBitForBit_data()
{
    QTest::addColumn<quint32>("seed");
    // Seeds up to the top of the quint32 range; seed * 31 + i then wraps modulo 2^32, which is
    // defined for unsigned types.
    for (quint32 seed : {1u, 7u, 42u, 2009u, 65537u, 4000000007u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestTakeModel::inputsAreStoredBitForBit()
{
    QFETCH(quint32, seed);
    // Several results of the seed, each with the inputs the model received: every stored
    // double is the received one, bit for bit, and the take computed again from what is
    // stored is the stored take.
    for (quint32 i = 0; i < 5; ++i) {
        std::vector<TakeInputs::Stratum> ranges;
        const AnalysisInputs inputs = randomInputs(seed * 31 + i, &ranges);
        const double take = runTake(inputs);
        // The version and time texts are passed as given; they are read back exactly below.
        const TakeInputs given = TakeInputs::of(inputs, ranges, QStringLiteral("1.2.3"),
                                                QStringLiteral("2026-12-15T20:30:00Z"));
        QVERIFY(takes_->storeResult(inputs.blastDate, inputs.blastNumber, take, &given));
        const QString resultKey = key(inputs.blastDate, inputs.blastNumber);

        QSqlQuery row(QSqlDatabase::database());
        QVERIFY(row.prepare(QStringLiteral(
            "SELECT computed_at, program_version, pressure_load, pressure_distance, "
            "species_proportion, fish_speed, mort_prob_intercept, mort_prob_slope, bin_size, "
            "bins_count, downriver_bins_count, strata FROM take_inputs WHERE key = ?")));
        row.addBindValue(resultKey);
        QVERIFY(row.exec());
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("2026-12-15T20:30:00Z"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("1.2.3"));
        SKR_COMPARE_BITS(row.value(2).toDouble(), inputs.pressureLoad);
        SKR_COMPARE_BITS(row.value(3).toDouble(), inputs.pressureDistance);
        SKR_COMPARE_BITS(row.value(4).toDouble(), inputs.speciesProportion);
        SKR_COMPARE_BITS(row.value(5).toDouble(), inputs.fishSpeed);
        SKR_COMPARE_BITS(row.value(6).toDouble(), inputs.mortalityIntercept);
        SKR_COMPARE_BITS(row.value(7).toDouble(), inputs.mortalitySlope);
        SKR_COMPARE_BITS(row.value(8).toDouble(), inputs.binSize);
        // bins_count is the number of per-bin fluxes the run used.
        QCOMPARE(row.value(9).toLongLong(), qint64(inputs.binFlux.size()));
        QCOMPARE(row.value(10).toLongLong(), qint64(inputs.downriverBinsCount));

        // The strata text: one "start-end:flux" per stratum, fluxes read back to the bins'.
        std::vector<TakeInputs::Stratum> stored;
        QVERIFY(TakeInputs::parseStrata(row.value(11).toString(), &stored));
        QCOMPARE(stored.size(), ranges.size());
        for (std::size_t s = 0; s < stored.size(); ++s) {
            QCOMPARE(stored[s].start, ranges[s].start);
            QCOMPARE(stored[s].end, ranges[s].end);
            // All bins of a stratum share one flux, so the stored flux must equal that of the
            // stratum's first bin.
            SKR_COMPARE_BITS(stored[s].flux, inputs.binFlux[std::size_t(ranges[s].start - 1)]);
        }

        TakeInputs read;
        bool ok = false;
        // inputsOf reads the stored inputs back by key, and ok confirms the read succeeded.
        QVERIFY(takes_->inputsOf(resultKey, &read, &ok));
        QVERIFY(ok);
        std::vector<double> flux;
        // binFlux expands the strata text back into one flux per bin.
        QVERIFY(read.binFlux(&flux));
        QCOMPARE(flux.size(), inputs.binFlux.size());
        for (std::size_t b = 0; b < flux.size(); ++b)
            SKR_COMPARE_BITS(flux[b], inputs.binFlux[b]);
        double again = 0;
        // The take recomputed from the stored inputs must equal the stored take bit for bit.
        QVERIFY(read.recomputeTake(&again));
        SKR_COMPARE_BITS(again, take);
    }
    verifySums();
}

void TestTakeModel::inputsFollowTheirResults()
{
    std::vector<TakeInputs::Stratum> ranges;
    // randomInputs clears ranges, so each TakeInputs is built before the vector is refilled.
    const AnalysisInputs first = randomInputs(11, &ranges);
    const TakeInputs one = TakeInputs::of(first, ranges, QStringLiteral("1"), QStringLiteral("a"));
    const AnalysisInputs second = randomInputs(12, &ranges);
    const TakeInputs two = TakeInputs::of(second, ranges, QStringLiteral("2"), QStringLiteral("b"));
    const QDate may(2009, 5, 1);
    const QString inputsCount = QStringLiteral("SELECT count(*) FROM take_inputs");

    // A replaced result's inputs are replaced by the new result's.
    QVERIFY(takes_->storeResult(may, 1, 0.5, &one));
    QVERIFY(takes_->storeResult(may, 1, 0.25, &two));
    // The replacement left exactly one inputs row, holding the second version's values.
    QCOMPARE(count(inputsCount), 1);
    TakeInputs read;
    QVERIFY(takes_->inputsOf(key(may, 1), &read));
    QCOMPARE(read.programVersion, QStringLiteral("2"));
    SKR_COMPARE_BITS(read.pressureLoad, second.pressureLoad);

    // A result stored without inputs has none, also when the one it replaced had some.
    QVERIFY(takes_->storeResult(may, 1, 0.125));
    // A store without inputs drops those of the result it replaces.
    QCOMPARE(count(inputsCount), 0);
    bool ok = false;
    // inputsOf returns false with ok true: the inputs are absent, and the lookup itself did not
    // fail.
    QVERIFY(!takes_->inputsOf(key(may, 1), &read, &ok));
    QVERIFY(ok);

    // Removed and cleared results take their inputs with them; the others keep theirs.
    QVERIFY(takes_->storeResult(may, 1, 0.5, &one));
    QVERIFY(takes_->storeResult(may, 2, 0.5, &two));
    QVERIFY(takes_->storeResult(may, 3, 0.5, &one));
    // Row 1 is blast 2, since the day's rows sort by number. Its inputs go with it, and blasts 1
    // and 3 keep theirs.
    QVERIFY(takes_->removeResults({1}));
    QCOMPARE(count(inputsCount), 2);
    QVERIFY(!takes_->inputsOf(key(may, 2), &read));
    QVERIFY(takes_->inputsOf(key(may, 3), &read));
    QVERIFY(takes_->clearResults());
    QCOMPARE(count(inputsCount), 0);

    // The inputs are part of the store's transaction: refused, neither is stored.
    QCOMPARE(
        ledger_.manager()->db()->exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON take_inputs "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
        0);
    // The inputs insert is refused, so the whole store fails. The takes table is empty again
    // because it was cleared above.
    QVERIFY(!takes_->storeResult(may, 4, 0.5, &one));
    QCOMPARE(takes_->storedCount(), 0);
    QCOMPARE(count(inputsCount), 0);
}

void TestTakeModel::strataTextReadsBack_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {3u, 99u, 123456u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void TestTakeModel::strataTextReadsBack()
{
    QFETCH(quint32, seed);
    std::mt19937_64 random(seed);
    std::vector<TakeInputs::Stratum> ranges;
    for (int i = 0; i < 200; ++i) {
        // Every finite double, by its bits.
        double flux = 0;
        do {
            const std::uint64_t bits = random();
            std::memcpy(&flux, &bits, sizeof flux);
        } while (!std::isfinite(flux));
        ranges.push_back({i + 1, i + 1, flux});
    }
    // Three fixed cases: a value with no short binary form, the smallest subnormal and the largest
    // finite double.
    ranges.push_back({201, 201, 0.1});
    ranges.push_back({202, 202, 5e-324});
    ranges.push_back({203, 203, 1.7976931348623157e308});
    const QString text = TakeInputs::strataText(ranges);
    // Each stratum is written as "start-end:flux", separated by ';'.
    QVERIFY(text.startsWith(QStringLiteral("1-1:")));
    QVERIFY(text.endsWith(QStringLiteral(";203-203:1.7976931348623157e+308")));
    // Worked: 0.1 is written with 17 significant digits as 0.10000000000000001, which reads back
    // to the same bits.
    QVERIFY(text.contains(QStringLiteral(";201-201:0.10000000000000001;")));
    std::vector<TakeInputs::Stratum> read;
    QVERIFY(TakeInputs::parseStrata(text, &read));
    QCOMPARE(read.size(), ranges.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        QCOMPARE(read[i].start, ranges[i].start);
        SKR_COMPARE_BITS(read[i].flux, ranges[i].flux);
        // The shortest text of a value reads back as the value too.
        double shortest = 0;
        bool ok = false;
        // The shortest text of each value must also read back to the same bits.
        shortest = TakeInputs::exactText(ranges[i].flux).toDouble(&ok);
        QVERIFY(ok);
        SKR_COMPARE_BITS(shortest, ranges[i].flux);
    }
    // A flux that is no number, and a stratum without a dash in its range, are both rejected.
    QVERIFY(!TakeInputs::parseStrata(QStringLiteral("1-2:x"), &read));
    QVERIFY(!TakeInputs::parseStrata(QStringLiteral("1:2"), &read));
}

QStringList TestTakeModel::snapshot(const QString &sql)
{
    QStringList rows;
    QSqlQuery query(QSqlDatabase::database());
    // A failed read gives a single marker row, so comparing two failed reads cannot pass as two
    // empty lists.
    if (!query.exec(sql))
        return {QStringLiteral("<cannot read: %1>").arg(sql)};
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i) {
            const QVariant value = query.value(i);
            // Doubles are written as the hex of their bits, so -0, 0 and values one bit apart all
            // differ.
            fields << (value.typeId() == QMetaType::Double
                           ? QString::number(qulonglong(testsupport::bitsOf(value.toDouble())), 16)
                           : value.toString());
        }
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList TestTakeModel::ledgerSnapshot()
{
    // Concatenated so that one comparison covers both tables.
    return snapshot(QStringLiteral("SELECT id, key, date, number, take, cumulative FROM takes "
                                   "ORDER BY id")) +
           snapshot(QStringLiteral("SELECT * FROM take_inputs ORDER BY key"));
}

void TestTakeModel::strataAlwaysGiveBackTheBins_data()
{
    QTest::addColumn<QString>("ranges");
    QTest::addColumn<QString>("expected");
    // The form's rows as they are: kept, with the bins' flux.
    QTest::newRow("rows") << QStringLiteral("1-2;3-5") << QStringLiteral("1-2:0.5;3-5:2.5");
    // Rows that do not describe the bins (none, a gap, past the end, a row the form read
    // another way): the runs of equal flux instead.
    QTest::newRow("none") << QString() << QStringLiteral("1-2:0.5;3-5:2.5");
    QTest::newRow("gap") << QStringLiteral("1-2;4-5") << QStringLiteral("1-2:0.5;3-5:2.5");
    QTest::newRow("past the end") << QStringLiteral("1-2;3-6") << QStringLiteral("1-2:0.5;3-5:2.5");
    // A row spanning different fluxes cannot describe the bins, so the runs of equal flux are used
    // instead.
    QTest::newRow("flux differs within a row")
        << QStringLiteral("1-5") << QStringLiteral("1-2:0.5;3-5:2.5");
    // Equal neighbours stay two strata when the rows say so.
    QTest::newRow("equal neighbours")
        << QStringLiteral("1-1;2-2;3-5") << QStringLiteral("1-1:0.5;2-2:0.5;3-5:2.5");
}

void TestTakeModel::strataAlwaysGiveBackTheBins()
{
    QFETCH(QString, ranges);
    QFETCH(QString, expected);
    AnalysisInputs inputs;
    inputs.binFlux = {0.5, 0.5, 2.5, 2.5, 2.5};
    std::vector<TakeInputs::Stratum> rows;
    // Splitting an empty string still yields one empty part, so no rows are built when the text is
    // empty.
    if (!ranges.isEmpty()) {
        for (const QString &part : ranges.split(QLatin1Char(';'))) {
            const QStringList bounds = part.split(QLatin1Char('-'));
            // The flux is -1 here; TakeInputs::of must take the flux from the bins.
            rows.push_back({bounds.at(0).toLongLong(), bounds.at(1).toLongLong(), -1});
        }
    }
    const TakeInputs taken = TakeInputs::of(inputs, rows, QString(), QString());
    QCOMPARE(taken.strata, expected);
    std::vector<double> flux;
    // Whichever strata were chosen, expanding them gives back the five bin fluxes exactly.
    QVERIFY(taken.binFlux(&flux));
    QCOMPARE(flux.size(), inputs.binFlux.size());
    for (std::size_t i = 0; i < flux.size(); ++i)
        SKR_COMPARE_BITS(flux[i], inputs.binFlux[i]);
}

void TestTakeModel::removedResultsAreRecorded()
{
    std::vector<TakeInputs::Stratum> ranges;
    const AnalysisInputs first = randomInputs(21, &ranges);
    const TakeInputs one =
        TakeInputs::of(first, ranges, QStringLiteral("1"), QStringLiteral("2026-01-01T00:00:00Z"));
    const QDate may(2009, 5, 1);
    QVERIFY(takes_->storeResult(may, 1, 0.1));
    QVERIFY(takes_->storeResult(may, 2, 0.2, &one));
    // Row 1 is blast 2. Its id and sum are taken before the replacement so the record can be
    // checked against them.
    const qint64 replacedId = takes_->record(1).value(TakeModel::ID).toLongLong();
    const double replacedSum = takes_->record(1).value(TakeModel::CUMULATIVE).toDouble();

    // Replaced: the old take, its sum, its id and its inputs are kept.
    LedgerChange change;
    // The optional last argument receives the change this store made.
    QVERIFY(takes_->storeResult(may, 2, 0.3, nullptr, &change));
    QCOMPARE(change.kind, LedgerChange::REPLACED);
    // firstRemoved and lastRemoved bound the records this change added, so equal values mean one
    // record.
    QCOMPARE(change.lastRemoved - change.firstRemoved, qint64(0));
    QSqlQuery row(QSqlDatabase::database());
    QVERIFY(row.exec(QStringLiteral("SELECT * FROM removed_takes")));
    QVERIFY(row.next());
    const QSqlRecord removed = row.record();
    QCOMPARE(removed.value(QStringLiteral("reason")).toString(), QStringLiteral("replaced"));
    QVERIFY(
        QDateTime::fromString(removed.value(QStringLiteral("removed_at")).toString(), Qt::ISODate)
            .isValid());
    QCOMPARE(removed.value(QStringLiteral("take_id")).toLongLong(), replacedId);
    QCOMPARE(removed.value(QStringLiteral("key")).toString(), key(may, 2));
    QCOMPARE(removed.value(QStringLiteral("date")).toString(), QStringLiteral("2009-05-01"));
    QCOMPARE(removed.value(QStringLiteral("number")).toInt(), 2);
    SKR_COMPARE_BITS(removed.value(QStringLiteral("take")).toDouble(), 0.2);
    SKR_COMPARE_BITS(removed.value(QStringLiteral("cumulative")).toDouble(), replacedSum);
    TakeInputs kept;
    // The removal record carries the inputs columns, so fromRecord rebuilds the inputs that were
    // replaced.
    QVERIFY(TakeInputs::fromRecord(removed, &kept));
    QCOMPARE(kept.strata, one.strata);
    QCOMPARE(kept.computedAt, one.computedAt);
    SKR_COMPARE_BITS(kept.pressureLoad, one.pressureLoad);
    SKR_COMPARE_BITS(kept.mortProbSlope, one.mortProbSlope);
    QVERIFY(!row.next());
    row.finish();

    // Deleted and cleared, with their reasons; a result without inputs has none recorded.
    QVERIFY(takes_->removeResults({0}, &change));
    QCOMPARE(change.kind, LedgerChange::DELETED);
    // Clearing then records the remaining blast 2, whose replacement was stored without inputs.
    QVERIFY(takes_->clearResults(&change));
    QCOMPARE(change.kind, LedgerChange::CLEARED);
    // computed_at IS NULL reads as 0 or 1, and the take appears as the hex of its bits.
    QCOMPARE(
        snapshot(QStringLiteral("SELECT reason, key, take, computed_at IS NULL FROM "
                                "removed_takes ORDER BY id")),
        QStringList(
            {QStringLiteral("replaced|2009-05-01_2|") +
                 QString::number(qulonglong(testsupport::bitsOf(0.2)), 16) + QStringLiteral("|0"),
             QStringLiteral("deleted|2009-05-01_1|") +
                 QString::number(qulonglong(testsupport::bitsOf(0.1)), 16) + QStringLiteral("|1"),
             QStringLiteral("cleared|2009-05-01_2|") +
                 QString::number(qulonglong(testsupport::bitsOf(0.3)), 16) +
                 QStringLiteral("|1")}));
    // A store that replaces nothing is no change.
    QVERIFY(takes_->storeResult(may, 9, 0.5, nullptr, &change));
    QCOMPARE(change.kind, LedgerChange::NONE);
}

void TestTakeModel::undoRestoresTheLedgerBitForBit_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : {5u, 77u, 31337u}) {
        // Each seed is run with every kind of change: delete, clear and replace.
        QTest::newRow(qPrintable(QStringLiteral("delete %1").arg(seed)))
            << int(LedgerChange::DELETED) << seed;
        QTest::newRow(qPrintable(QStringLiteral("clear %1").arg(seed)))
            << int(LedgerChange::CLEARED) << seed;
        QTest::newRow(qPrintable(QStringLiteral("replace %1").arg(seed)))
            << int(LedgerChange::REPLACED) << seed;
    }
}

void TestTakeModel::undoRestoresTheLedgerBitForBit()
{
    QFETCH(int, kind);
    QFETCH(quint32, seed);
    // A ledger of random takes at random places, some with inputs, a few stored twice.
    std::mt19937 random(seed);
    const QDate first(2009, 1, 1);
    // 80 stores across 40 days and five numbers land on 200 slots, so some repeat and replace.
    // About one store in three has no inputs.
    for (int i = 0; i < 80; ++i) {
        std::vector<TakeInputs::Stratum> ranges;
        const AnalysisInputs inputs = randomInputs(seed + quint32(i), &ranges);
        const TakeInputs stored = TakeInputs::of(inputs, ranges, QStringLiteral("v"),
                                                 QStringLiteral("2026-12-15T20:00:00Z"));
        const QDate date = first.addDays(int(random() % 40));
        const double take = std::ldexp(double(random() % 1000003) / 7.0, int(random() % 30) - 20);
        // The random draws run in argument order only as the compiler evaluates them; the ledger
        // is random either way.
        QVERIFY(takes_->storeResult(date, int(random() % 5) + 1, take,
                                    random() % 3 == 0 ? nullptr : &stored));
    }
    // Fetches every row first, so rowCount below counts the whole ledger.
    fetchAll();
    const QStringList before = ledgerSnapshot();
    const int rows = takes_->rowCount();
    // Results stored twice above were replaced: they are on record already.
    const QString removedCount = QStringLiteral("SELECT count(*) FROM removed_takes");
    // Removal records that already exist from the replacements above.
    const int earlier = count(removedCount);
    QVERIFY(rows > 10);

    LedgerChange change;
    switch (kind) {
    case LedgerChange::DELETED: {
        QList<int> removed;
        // Six random rows; duplicate indexes are possible.
        for (int i = 0; i < 6; ++i)
            removed.append(int(random() % unsigned(rows)));
        QVERIFY(takes_->removeResults(removed, &change));
        break;
    }
    case LedgerChange::CLEARED:
        QVERIFY(takes_->clearResults(&change));
        break;
    default: {
        // A blast early in the ledger, so that most sums change.
        const QSqlRecord row = takes_->record(int(random() % 3));
        std::vector<TakeInputs::Stratum> ranges;
        const TakeInputs other = TakeInputs::of(randomInputs(seed * 3, &ranges), ranges,
                                                QStringLiteral("w"), QStringLiteral("x"));
        QVERIFY(takes_->storeResult(row.value(TakeModel::DATE).toDate(),
                                    row.value(TakeModel::NUMBER).toInt(), 123.456, &other,
                                    &change));
        break;
    }
    }
    QCOMPARE(int(change.kind), kind);
    QVERIFY(change.removedAny());
    verifySums();
    const QStringList after = ledgerSnapshot();
    QVERIFY(after != before);
    const int recorded = count(removedCount);
    // The records between firstRemoved and lastRemoved, both included, are exactly the ones this
    // change added. Worked: clearing 50 rows adds 50.
    QCOMPARE(qint64(recorded - earlier), change.lastRemoved - change.firstRemoved + 1);

    // Undo: every row back under its id, every sum and input as it was, bit for bit, and
    // the record of the removal gone with it.
    QVERIFY(takes_->undoChange(change));
    QCOMPARE(ledgerSnapshot(), before);
    QCOMPARE(count(removedCount), earlier);
    QCOMPARE(fetchAll(), rows);

    // Redo and undo again.
    QVERIFY(takes_->redoChange(&change));
    QCOMPARE(int(change.kind), kind);
    verifySums();
    // A replacement redone stores the new result under a new id, so only the number of rows can be
    // compared.
    if (kind != LedgerChange::REPLACED) {
        QCOMPARE(ledgerSnapshot(), after);
    } else {
        // The new result has a new id; everything else is as after the first replace.
        QCOMPARE(ledgerSnapshot().size(), after.size());
    }
    QCOMPARE(count(removedCount), recorded);
    QVERIFY(takes_->undoChange(change));
    QCOMPARE(ledgerSnapshot(), before);
    QCOMPARE(count(removedCount), earlier);
}

void TestTakeModel::csvTextWithInputs()
{
    // A result stored without inputs, one with inputs whose version text needs quotes.
    TakeInputs inputs;
    inputs.computedAt = QStringLiteral("2026-12-15T20:30:00Z");
    // A version text containing a comma and quotes: the field is quoted, with each inner quote
    // doubled.
    inputs.programVersion = QStringLiteral("1.0, \"beta\"");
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
    QVERIFY(takes_->storeResult(QDate(2009, 5, 1), 2, 0.1, &inputs));
    QVERIFY(takes_->storeResult(QDate(2009, 4, 30), 1, 0.25));
    bool ok = false;
    // This export uses CRLF line ends and writes doubles with 17 significant digits. Worked: 0.25
    // + 0.1 gives the sum 0.34999999999999998. A result without inputs leaves every inputs column
    // empty.
    QCOMPARE(takes_->csvTextWithInputs(&ok),
             QStringLiteral(
                 "Date,Number,Take,Cumulative Take,computed_at,program_version,pressure_load,"
                 "pressure_distance,species_proportion,fish_speed,mort_prob_intercept,"
                 "mort_prob_slope,bin_size,bins_count,downriver_bins_count,strata"
                 ",site_pressure_coefficient,site_pressure_exponent,site_exposure_coefficient,site_"
                 "exposure_exponent,input_route,charge_weight,explosive,tnt_factor\r\n"
                 "2009-04-30,1,0.25,0.25,,,,,,,,,,,,,,,,,,,,\r\n"
                 "2009-05-01,2,0.10000000000000001,0.34999999999999998,2026-12-15T20:30:00Z,"
                 "\"1.0, \"\"beta\"\"\",20,140,0.0050000000000000001,2.46,-15.7897,0.19488,1,100,"
                 "1,1-50:5;51-100:2.5,3150.0000000000005,1.1299999999999999,305.20000000000005,1."
                 "05,pressure,,,\r\n"));
    QVERIFY(ok);
    // The export of the Parts keeps its format.
    QCOMPARE(takes_->csvText(),
             QStringLiteral("Date,Number,Take,Cumulative Take\n2009-04-30,1,0.25,0.25\n"
                            "2009-05-01,2,0.1,0.35\n"));
}

// A ledger written by someone else (received by e-mail) with texts that a spreadsheet would
// run as formulas, in the key, the date and the inputs' columns. The exports write numbers and
// dates as the program writes them, and a text that begins like a formula with a single quote
// in front; the rows the program stored itself come out as before, byte for byte.
void TestTakeModel::csvTextKeepsFormulasAsText()
{
    TakeInputs inputs;
    inputs.computedAt = QStringLiteral("2026-12-15T20:30:00Z");
    inputs.programVersion = QStringLiteral("1.3");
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
    QVERIFY(takes_->storeResult(QDate(2009, 5, 1), 1, 0.5, &inputs));
    const QString normalRow = QStringLiteral(
        "2009-05-01,1,0.5,0.5,2026-12-15T20:30:00Z,1.3,20,140,"
        "0.0050000000000000001,2.46,-15.7897,0.19488,1,100,1,1-50:5;51-100:2.5"
        ",3150.0000000000005,1.1299999999999999,305.20000000000005,1.05,pressure,,,\r\n");
    const QString header = QStringLiteral(
        "Date,Number,Take,Cumulative Take,computed_at,program_version,"
        "pressure_load,pressure_distance,species_proportion,fish_speed,"
        "mort_prob_intercept,mort_prob_slope,bin_size,bins_count,"
        "downriver_bins_count,strata"
        ",site_pressure_coefficient,site_pressure_exponent,site_exposure_coefficient,site_exposure_"
        "exponent,input_route,charge_weight,explosive,tnt_factor\r\n");
    // Before any foreign rows, the export is exactly the header plus the program's own row.
    QCOMPARE(takes_->csvTextWithInputs(), header + normalRow);

    // Texts starting with =, + and @ would be run as formulas by a spreadsheet.
    const QString link = QStringLiteral("=HYPERLINK(\"http://example.com/x\",\"open\")");
    const QString command = QStringLiteral("+cmd|' /C calc'!A0");
    const QString sum = QStringLiteral("@SUM(A1:A9)");
    kel::SqliteDb *db = ledger_.manager()->db();
    const QByteArray insertTake =
        "INSERT INTO takes (key, date, number, take, cumulative) VALUES (?, ?, ?, ?, ?)";
    const QByteArray insertInputs =
        "INSERT INTO take_inputs (key, computed_at, program_version, pressure_load, "
        "pressure_distance, species_proportion, fish_speed, mort_prob_intercept, "
        "mort_prob_slope, bin_size, bins_count, downriver_bins_count, strata) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Written straight into the tables, bypassing storeResult. The key holds formula text, but the
    // export writes date and number, not the key.
    QCOMPARE(db->exec(insertTake, {command, QStringLiteral("2009-05-02"), 2, 0.25, 0.75}), 0);
    // bins_count holds the text "=1+1", computed_at holds formula text, and the strata column
    // holds the command text.
    QCOMPARE(db->exec(insertInputs, {command, link, sum, QStringLiteral("-2+3+cmd"), 140, 0.5, 2.46,
                                     -1.5, 0.2, 1, QStringLiteral("=1+1"), -3, command}),
             0);
    // The date column holds a formula, which is no date, so the export writes it empty.
    QCOMPARE(db->exec(insertTake, {link, link, 3, 1.0, 1.75}), 0);
    // computed_at "-1.5" is numeric text and is written as it is; program_version "-" alone gets
    // the quote.
    QCOMPARE(db->exec(insertInputs, {link, QStringLiteral("-1.5"), QStringLiteral("-"), 20, 140,
                                     0.5, 2.46, -15.5, 0.2, 1, 100, 1, sum}),
             0);

    bool ok = false;
    const QString withInputs = takes_->csvTextWithInputs(&ok);
    QVERIFY(ok);
    QCOMPARE(withInputs,
             header + normalRow +
                 // Texts that begin like formulas are quoted as text; -1.5 and -3 are numbers.
                 QStringLiteral("2009-05-02,2,0.25,0.75,"
                                "\"'=HYPERLINK(\"\"http://example.com/x\"\",\"\"open\"\")\","
                                "'@SUM(A1:A9),'-2+3+cmd,140,0.5,2.46,-1.5,0.20000000000000001,"
                                "1,'=1+1,-3,'+cmd|' /C calc'!A0,,,,,,,,\r\n") +
                 // A date that is no date is written empty; a text that is a number as it is.
                 QStringLiteral(",3,1,1.75,-1.5,'-,20,140,0.5,2.46,-15.5,0.20000000000000001,"
                                "1,100,1,'@SUM(A1:A9),,,,,,,,\r\n"));

    // The plain export writes only dates and numbers: the date that is a formula is empty.
    QCOMPARE(takes_->csvText(&ok), QStringLiteral("Date,Number,Take,Cumulative Take\n"
                                                  "2009-05-01,1,0.5,0.5\n"
                                                  "2009-05-02,2,0.25,0.75\n"
                                                  ",3,1,1.75\n"));
    QVERIFY(ok);
}

void TestTakeModel::strataHeaders()
{
    StratumModel strata("strata");
    // Column 0 is not checked here; columns 1 to 3 are the range start, the range end and the
    // flux.
    QCOMPARE(strata.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Range Start"));
    QCOMPARE(strata.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Range End"));
    QCOMPARE(strata.headerData(3, Qt::Horizontal).toString(),
             QStringLiteral("Fish Flux (fish/(ft*s))"));
    for (int i = 0; i < 3; ++i) {
        QSqlRecord row = strata.record();
        row.setValue(1, i * 10 + 1);
        row.setValue(2, i * 10 + 10);
        row.setValue(3, 5.0);
        QVERIFY(strata.insertRecord(-1, row));
    }
    QCOMPARE(strata.rowCount(), 3);
    // Row headers number strata by position, starting from 1.
    QCOMPARE(strata.headerData(0, Qt::Vertical).toString(), QStringLiteral("Stratum #1"));
    QCOMPARE(strata.headerData(2, Qt::Vertical).toString(), QStringLiteral("Stratum #3"));
    // After the first row is removed, the remaining rows are numbered again from 1.
    QVERIFY(strata.removeRow(0));
    QCOMPARE(strata.rowCount(), 2);
    QCOMPARE(strata.record(0).value(1).toInt(), 11);
    QCOMPARE(strata.headerData(0, Qt::Vertical).toString(), QStringLiteral("Stratum #1"));
    QCOMPARE(strata.headerData(1, Qt::Vertical).toString(), QStringLiteral("Stratum #2"));
}

void TestTakeModel::strataEditsAreWrittenAtOnce()
{
    StratumModel strata("strata");
    QSqlRecord row = strata.record();
    row.setValue(1, 1);
    row.setValue(2, 100);
    row.setValue(3, 5.0);
    QVERIFY(strata.insertRecord(-1, row));
    // setData on the flux column is expected in the table right away, with no separate submit.
    QVERIFY(strata.setData(strata.index(0, 3), 2.5));
    QCOMPARE(count(QStringLiteral("SELECT count(*) FROM strata WHERE flux = 2.5 AND "
                                  "range_end = 100")),
             1);
    // The edit changed only the flux; the range end still reads 100.
    QCOMPARE(strata.data(strata.index(0, 2)).toInt(), 100);
}

SKR_CORE_TEST_MAIN(TestTakeModel)
#include "tst_takemodel.moc"
