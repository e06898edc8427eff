// The running sum of the takes table over 10,000 results, beside the floor: the same changed
// rows written by one prepared UPDATE in one transaction. Also the time to select the table.
#include "app/takemodel.h"
#include "ratioreporter.h"
#include "storage/skrdbmgr.h"
#include "storage/sqlitedb.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kRows = 10000;

SKRDbMgr *manager = nullptr;
TakeModel *takes = nullptr;

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_storage: %s failed\n", what);
        std::exit(1);
    }
}

// 10,000 results, three blasts a day, with their running sums in place.
void fillTable()
{
    kel::SqliteDb *db = manager->db();
    check(db->transaction(), "transaction");
    const QDate first(2001, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        const QDate date = first.addDays(i / 3);
        const int number = i % 3 + 1;
        const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
        check(db->exec("INSERT INTO takes (key, date, number, take, cumulative) "
                       "VALUES (?, ?, ?, ?, 0)",
                       {day + QLatin1Char('_') + QString::number(number), day, number,
                        0.1 * (i % 97) + 1.0 / (3 + i % 11)}) == 0,
              "insert");
    }
    check(db->commit(), "commit");
    check(takes->select(), "select");
    takes->updateCumulative();
}

// One more result, first or last in key order, as an analysis run stores it.
void addResult(bool atStart)
{
    const QString day = atStart ? QStringLiteral("1999-12-31") : QStringLiteral("2099-12-31");
    QSqlRecord row = takes->record();
    row.setValue(1, day + QStringLiteral("_1"));
    row.setValue(2, day);
    row.setValue(3, 1);
    row.setValue(4, 0.7071067811865476);
    row.setValue(5, 0.0);
    check(takes->insertRecord(-1, row), "insertRecord");
}

// Back to the 10,000 results with their running sums (not timed).
void removeResult(bool atStart)
{
    check(takes->removeRow(atStart ? 0 : takes->rowCount() - 1), "removeRow");
    if (atStart)
        takes->updateCumulative();
}

struct Change
{
    QVariant id;
    double cumulative;
};

// The rows whose running sum differs from the stored one.
std::vector<Change> changedRows()
{
    std::vector<Change> changes;
    double running = 0;
    for (int i = 0; i < takes->rowCount(); ++i) {
        const QSqlRecord row = takes->record(i);
        running = row.value(4).toDouble() + running;
        if (row.value(5).isNull() || bitsOf(row.value(5).toDouble()) != bitsOf(running))
            changes.push_back({row.value(0), running});
    }
    return changes;
}

void BM_UpdateCumulative(benchmark::State &state)
{
    const bool atStart = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        addResult(atStart);
        state.ResumeTiming();
        takes->updateCumulative();
        state.PauseTiming();
        removeResult(atStart);
        state.ResumeTiming();
    }
}

// The floor: the changed rows, known beforehand, written by one prepared UPDATE.
void BM_UpdateFloor(benchmark::State &state)
{
    const bool atStart = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        addResult(atStart);
        const std::vector<Change> changes = changedRows();
        state.ResumeTiming();
        QSqlDatabase db = QSqlDatabase::database();
        db.transaction();
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE takes SET cumulative = ? WHERE id = ?"));
        for (const Change &change : changes) {
            update.bindValue(0, change.cumulative);
            update.bindValue(1, change.id);
            update.exec();
        }
        update.finish();
        db.commit();
        state.PauseTiming();
        check(takes->select(), "select");
        removeResult(atStart);
        state.ResumeTiming();
    }
}

void BM_TakeModelSelect(benchmark::State &state)
{
    for (auto _ : state)
        check(takes->select() && takes->rowCount() == kRows, "select");
}

// The floor of a select: every field of every row read once through QSqlQuery.
void BM_QueryAllRows(benchmark::State &state)
{
    for (auto _ : state) {
        QSqlQuery query(QSqlDatabase::database());
        query.setForwardOnly(true);
        query.exec(QStringLiteral("SELECT id, key, date, number, take, cumulative FROM takes "
                                  "ORDER BY key"));
        int rows = 0;
        while (query.next()) {
            for (int column = 0; column < 6; ++column)
                benchmark::DoNotOptimize(query.value(column));
            ++rows;
        }
        check(rows == kRows, "query");
    }
}

// Wall-clock time: a commit waits for the disk, which CPU time does not see.
// Argument 0: the new result comes last in key order; 1: it comes first.
BENCHMARK(BM_UpdateCumulative)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateFloor)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TakeModelSelect)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryAllRows)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    int status = 0;
    {
        SKRDbMgr dbManager;
        check(dbManager.open(dir.filePath(QStringLiteral("skrdb")).toUtf8()) == 0, "open");
        manager = &dbManager;
        takes = static_cast<TakeModel *>(dbManager.model(SKRDbMgr::TAKES_MODEL));
        fillTable();
        status = skrbench::runWithRatios(
            argc, argv,
            {{"BM_UpdateCumulative/0/real_time", "BM_UpdateFloor/0/real_time"},
             {"BM_UpdateCumulative/1/real_time", "BM_UpdateFloor/1/real_time"},
             {"BM_TakeModelSelect/real_time", "BM_QueryAllRows/real_time"}});
        takes = nullptr;
        manager = nullptr;
    }
    return status;
}
