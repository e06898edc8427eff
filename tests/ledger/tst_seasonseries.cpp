// The season chart's reader: one point per day of blasts, read grouped inside SQLite, each with
// the day's blasts, its last blast's number, its takes summed in ledger order and the running
// sum after its last result exactly as the ledger has it (stored, or computed on read); long
// seasons reduced to columns that keep their last running sum exactly.
#include "ledger/seasonseries.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"

#include "bitcompare.h"
#include "fileledger.h"
#include "freshhome.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The days of the rows, made one row at a time in ledger order: what the reader must give.
QList<SeasonSeries::Day> daysOf(const QList<TakeModel::LedgerRow> &rows)
{
    QList<SeasonSeries::Day> days;
    for (const TakeModel::LedgerRow &row : rows) {
        if (days.isEmpty() || days.last().date != row.date) {
            SeasonSeries::Day day;
            day.date = day.lastDate = row.date;
            day.take = row.take;
            days.append(day);
        } else {
            days.last().take = days.last().take + row.take;
        }
        SeasonSeries::Day &day = days.last();
        ++day.blasts;
        day.number = row.number;
        day.cumulative = day.lowest = day.highest = row.cumulative;
    }
    return days;
}

void compareDays(const QList<SeasonSeries::Day> &actual, const QList<SeasonSeries::Day> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(actual[i].date, expected[i].date);
        QCOMPARE(actual[i].lastDate, expected[i].lastDate);
        QCOMPARE(actual[i].days, expected[i].days);
        QCOMPARE(actual[i].blasts, expected[i].blasts);
        QCOMPARE(actual[i].number, expected[i].number);
        SKR_COMPARE_BITS(actual[i].take, expected[i].take);
        SKR_COMPARE_BITS(actual[i].cumulative, expected[i].cumulative);
        SKR_COMPARE_BITS(actual[i].lowest, expected[i].lowest);
        SKR_COMPARE_BITS(actual[i].highest, expected[i].highest);
    }
}

} // namespace

class TestSeasonSeries : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void daysKeepTheLedgersSums_data();
    void daysKeepTheLedgersSums();
    void numberTenComesAfterNine();
    void cancelGivesNothing();
    void longSeasonsReduceToColumns();
    void appendIsTheReadOfOneMore_data();
    void appendIsTheReadOfOneMore();

private:
    QString path() const { return ledger_.path(); }
    // Results stored out of ledger order: several a day, numbers 1 to 12 (10 after 9).
    bool storeSeason();

    FileLedger ledger_;
    TakeModel *takes_ = nullptr;
};

void TestSeasonSeries::init()
{
    ledger_.open();
    takes_ = ledger_.takes();
    QVERIFY(takes_);
}

void TestSeasonSeries::cleanup()
{
    takes_ = nullptr;
    ledger_.close();
}

bool TestSeasonSeries::storeSeason()
{
    // Takes whose sums round differently in another order.
    int stored = 0;
    for (int i = 0; i < 90; ++i) {
        const QDate date = QDate(2026, 4, 1).addDays((i * 7) % 13);
        const int number = (i * 5) % 12 + 1;
        const double take = 0.1 * (i % 7) + 1.0 / (3 + i % 11) + (i % 5 == 0 ? 1e6 / 7 : 0);
        stored += takes_->storeResult(date, number, take) ? 1 : 0;
    }
    return stored == 90;
}

void TestSeasonSeries::daysKeepTheLedgersSums_data()
{
    QTest::addColumn<bool>("computed");
    QTest::addColumn<bool>("ownConnection");
    QTest::newRow("stored sums") << false << false;
    QTest::newRow("stored sums, own connection") << false << true;
    QTest::newRow("sums computed on read") << true << false;
    QTest::newRow("sums computed on read, own connection") << true << true;
}

// Every day's point is what a pass over the ledger's rows gives, to the last bit: the stored
// running sum of the day's last result, or with sums computed on read, the model's own.
void TestSeasonSeries::daysKeepTheLedgersSums()
{
    QFETCH(bool, computed);
    QFETCH(bool, ownConnection);
    QVERIFY(storeSeason());
    if (computed) {
        // Stored sums that are wrong: only a sum computed on read is right.
        QSqlQuery spoil(takes_->database());
        QVERIFY(spoil.exec(QStringLiteral("UPDATE takes SET cumulative = take * 3")));
        takes_->setSumsComputedOnRead(true);
    }
    bool ok = false;
    const QList<TakeModel::LedgerRow> rows = takes_->ledgerRows(&ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 90);
    const QList<SeasonSeries::Day> expected = daysOf(rows);
    QCOMPARE(expected.size(), 13);
    QVERIFY(std::any_of(expected.cbegin(), expected.cend(),
                        [](const SeasonSeries::Day &day) { return day.blasts > 5; }));

    const SeasonSeries series = ownConnection
                                    ? SeasonSeries::readFile(path(), "takes", computed)
                                    : SeasonSeries::read(takes_->database(), "takes", computed);
    QVERIFY2(series.ok, qPrintable(series.error));
    QVERIFY(!series.canceled);
    compareDays(series.days, expected);
    QCOMPARE(series.blastCount(), qint64(90));
    SKR_COMPARE_BITS(series.days.last().cumulative, takes_->cumulativeTotal());
    // Made here from every row, with the model's own additions, they are the same.
    const SeasonSeries everyRow = SeasonSeries::readEveryRow(takes_->database(), "takes", computed);
    QVERIFY2(everyRow.ok, qPrintable(everyRow.error));
    compareDays(everyRow.days, expected);
    // The rows given to the chart make the same days.
    compareDays(SeasonSeries::fromRows(rows).days, expected);
}

// Blast 10 of a day comes after blast 9: the day's last cumulative take is blast 10's.
void TestSeasonSeries::numberTenComesAfterNine()
{
    QVERIFY(takes_->storeResult(QDate(2026, 5, 1), 10, 0.5));
    QVERIFY(takes_->storeResult(QDate(2026, 5, 1), 9, 0.25));
    QVERIFY(takes_->storeResult(QDate(2026, 5, 1), 2, 0.125));
    const SeasonSeries series = SeasonSeries::read(takes_->database(), "takes", false);
    QVERIFY2(series.ok, qPrintable(series.error));
    QCOMPARE(series.days.size(), 1);
    QCOMPARE(series.days[0].number, 10);
    QCOMPARE(series.days[0].blasts, qint64(3));
    SKR_COMPARE_BITS(series.days[0].cumulative, 0.875);
    SKR_COMPARE_BITS(series.days[0].take, 0.125 + 0.25 + 0.5);
}

void TestSeasonSeries::cancelGivesNothing()
{
    QVERIFY(storeSeason());
    const std::atomic<bool> cancel(true);
    for (const bool computed : {false, true}) {
        const SeasonSeries series = SeasonSeries::readFile(path(), "takes", computed, &cancel);
        QVERIFY(series.canceled);
        QVERIFY(series.days.isEmpty());
    }
}

// More days than a chart can show become columns: each keeps its first and last day, its
// blasts, its largest day's take, its days' lowest and highest sums and, exactly, the sum
// after its last day.
void TestSeasonSeries::longSeasonsReduceToColumns()
{
    QList<TakeModel::LedgerRow> rows;
    double sum = 0;
    const int dayCount = SeasonSeries::kMostDays + 900;
    for (int i = 0; i < dayCount; ++i) {
        for (int k = 0; k < 1 + i % 3; ++k) {
            const double take = (i % 17 == 0 ? -0.5 : 0.1 * (i % 7)) + 1.0 / (3 + k);
            sum = take + sum;
            rows.append({QDate(1990, 1, 1).addDays(i * 3 / 2), k + 1, take, sum, QString()});
        }
    }
    const QList<SeasonSeries::Day> days = daysOf(rows);
    QCOMPARE(days.size(), dayCount);
    SeasonSeries series = SeasonSeries::fromRows(rows);
    compareDays(series.days, days);
    series.days = SeasonSeries::shown(series.days);
    QVERIFY(series.days.size() <= SeasonSeries::kColumns);
    QVERIFY(series.days.size() > SeasonSeries::kColumns / 2);
    QCOMPARE(series.blastCount(), qint64(rows.size()));
    // Each column is the run of days from its first to its last.
    int next = 0;
    for (const SeasonSeries::Day &column : series.days) {
        QCOMPARE(column.date, days[next].date);
        const int end = next + column.days;
        QVERIFY(end <= days.size());
        QCOMPARE(column.lastDate, days[end - 1].date);
        QCOMPARE(column.number, days[end - 1].number);
        SKR_COMPARE_BITS(column.cumulative, days[end - 1].cumulative);
        double take = days[next].take;
        double lowest = days[next].cumulative;
        double highest = lowest;
        qint64 blasts = 0;
        for (int i = next; i < end; ++i) {
            take = std::max(take, days[i].take);
            lowest = std::min(lowest, days[i].cumulative);
            highest = std::max(highest, days[i].cumulative);
            blasts += days[i].blasts;
        }
        SKR_COMPARE_BITS(column.take, take);
        SKR_COMPARE_BITS(column.lowest, lowest);
        SKR_COMPARE_BITS(column.highest, highest);
        QCOMPARE(column.blasts, blasts);
        next = end;
    }
    QCOMPARE(next, days.size());
    SKR_COMPARE_BITS(series.days.last().cumulative, sum);
}

void TestSeasonSeries::appendIsTheReadOfOneMore_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("added");
    QTest::newRow("to the last day") << QDate(2026, 4, 13) << true;
    QTest::newRow("a new day") << QDate(2026, 6, 2) << true;
    QTest::newRow("before the last day") << QDate(2026, 4, 12) << false;
}

// A store at the end added to the days read is, to the last bit, the read of the ledger after it.
void TestSeasonSeries::appendIsTheReadOfOneMore()
{
    QFETCH(QDate, date);
    QFETCH(bool, added);
    QVERIFY(storeSeason());
    QList<SeasonSeries::Day> days = SeasonSeries::read(takes_->database(), "takes", false).days;
    const QList<SeasonSeries::Day> before = days;
    QVERIFY(takes_->storeResult(date, 40, 1.0 / 3));
    TakeModel::LedgerRow row;
    QCOMPARE(takes_->lastSelectAppended(&row), added);
    if (!added) {
        row = takes_->ledgerRows().last();
        row.date = date;
        QVERIFY(!SeasonSeries::append(days, row));
        compareDays(days, before);
        return;
    }
    QVERIFY(SeasonSeries::append(days, row));
    compareDays(days, SeasonSeries::read(takes_->database(), "takes", false).days);
}

SKR_CORE_TEST_MAIN(TestSeasonSeries)
#include "tst_seasonseries.moc"
