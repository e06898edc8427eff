// Storing one analysis result in a long ledger, as the main window does it (the lookup of a
// stored result of the same blast, then the store with its running sums and the refresh of
// the model), against a floor timed in the same run: one INSERT of the new row with its sum
// plus one prepared UPDATE of the sums that change, in one transaction, with those sums
// known beforehand.
//
// The two sides run in interleaved pairs (which goes first alternates), so a drift of the
// machine's speed touches both alike; the figure is the median of the per-pair ratios.
//
//   bench_storage [--pairs=N]        (default 11; TMPDIR chooses the disk)
#include "benchledger.h"
#include "interleave.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_storage: %s failed\n", what);
        std::exit(1);
    }
}

const double kNewTake = 0.7071067811865476;

// A ledger of `rows` results, three blasts a day, with its running sums in place.
class Ledger
{
public:
    Ledger(const QString &path, int rows)
    {
        check(manager_.open(path.toUtf8()) == 0, "open");
        takes_ = static_cast<TakeModel *>(manager_.model(SKRDbMgr::TAKES_MODEL));
        kel::SqliteDb *db = manager_.db();
        check(db->transaction(), "transaction");
        check(insertBenchResults(QSqlDatabase::database(), rows), "insert");
        check(db->commit(), "commit");
        check(takes_->updateCumulative(), "running sums");

        // The ledger as it stands: ids, takes and sums in ledger order.
        QSqlQuery all(QSqlDatabase::database());
        all.setForwardOnly(true);
        check(all.exec(QStringLiteral("SELECT id, take, cumulative FROM takes ORDER BY key, id")),
              "read");
        while (all.next()) {
            ids_.push_back(all.value(0).toLongLong());
            takeValues_.push_back(all.value(1).toDouble());
            sums_.push_back(all.value(2).toDouble());
        }
    }

    // What the window does with a new result of the blast.
    void store(const QDate &date)
    {
        check(!takes_->hasResult(date, 1), "lookup");
        check(takes_->storeResult(date, 1, kNewTake), "store");
    }

    // The floor: the same row inserted with its sum, the later sums written by one prepared
    // UPDATE, one transaction. The sums are computed before the clock starts.
    void floor(const QDate &date, const std::vector<std::pair<qint64, double>> &later, double sum)
    {
        QSqlDatabase db = QSqlDatabase::database();
        check(db.transaction(), "transaction");
        QSqlQuery insert(db);
        const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
        insert.prepare(QStringLiteral(
            "INSERT INTO takes (key, date, number, take, cumulative) VALUES (?, ?, 1, ?, ?)"));
        insert.addBindValue(day + QStringLiteral("_1"));
        insert.addBindValue(day);
        insert.addBindValue(kNewTake);
        insert.addBindValue(sum);
        check(insert.exec(), "floor insert");
        QSqlQuery update(db);
        update.prepare(QStringLiteral("UPDATE takes SET cumulative = ? WHERE id = ?"));
        for (const auto &[id, cumulative] : later) {
            update.bindValue(0, cumulative);
            update.bindValue(1, id);
            check(update.exec(), "floor update");
        }
        update.finish();
        check(db.commit(), "floor commit");
    }

    // Back to the ledger as it was (not timed): the new row goes, the old sums come back.
    void restore(const QDate &date, bool sumsChanged)
    {
        QSqlDatabase db = QSqlDatabase::database();
        check(db.transaction(), "transaction");
        QSqlQuery remove(db);
        check(remove.exec(QStringLiteral("DELETE FROM takes WHERE date = '%1'")
                              .arg(date.toString(QStringLiteral("yyyy-MM-dd")))),
              "restore delete");
        if (sumsChanged) {
            QSqlQuery update(db);
            update.prepare(QStringLiteral("UPDATE takes SET cumulative = ? WHERE id = ?"));
            for (std::size_t i = 0; i < ids_.size(); ++i) {
                update.bindValue(0, sums_[i]);
                update.bindValue(1, ids_[i]);
                check(update.exec(), "restore update");
            }
        }
        check(db.commit(), "restore commit");
        check(takes_->select(), "select");
    }

    // The sums after a new first row: every row changes.
    std::vector<std::pair<qint64, double>> sumsAfterNewFirst() const
    {
        std::vector<std::pair<qint64, double>> later;
        double running = kNewTake;
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            running = takeValues_[i] + running;
            later.emplace_back(ids_[i], running);
        }
        return later;
    }
    double total() const { return sums_.empty() ? 0.0 : sums_.back(); }

private:
    SKRDbMgr manager_;
    TakeModel *takes_ = nullptr;
    std::vector<qint64> ids_;
    std::vector<double> takeValues_;
    std::vector<double> sums_;
};

// Times interleaved pairs of store and floor; prints the medians and the ratio.
void measure(Ledger &ledger, int rows, bool first, const skrbench::Options &options)
{
    const QDate date = first ? QDate(1999, 12, 31) : QDate(2099, 12, 31);
    const std::vector<std::pair<qint64, double>> later =
        first ? ledger.sumsAfterNewFirst() : std::vector<std::pair<qint64, double>>();
    const double sum = first ? kNewTake : kNewTake + ledger.total();

    // Each sample is one whole store (or floor), then the ledger goes back as it was, untimed.
    const auto timed = [&](const std::function<void()> &write) {
        QElapsedTimer timer;
        timer.start();
        write();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        ledger.restore(date, first);
        return seconds;
    };
    const auto pairs = skrbench::interleavePairs<double>(
        options, [&] { return timed([&] { ledger.store(date); }); },
        [&] { return timed([&] { ledger.floor(date, later, sum); }); });
    std::vector<double> store, floor;
    for (const auto &[a, b] : pairs) {
        store.push_back(a);
        floor.push_back(b);
    }
    skrbench::printRatio(QStringLiteral("%1 results, new result %2")
                             .arg(rows)
                             .arg(first ? QStringLiteral("first") : QStringLiteral("last"))
                             .toStdString(),
                         "store", "floor", skrbench::statsOf(store, floor));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    skrbench::Options options;
    options.pairs = 11;
    if (!skrbench::parseOptions(argc, argv, options))
        return 2;
    std::printf("Storing one result: the window's store against one INSERT plus one prepared "
                "UPDATE of the changed sums\n");
    for (const int rows : {10000, 100000}) {
        QTemporaryDir dir;
        check(dir.isValid(), "temporary folder");
        Ledger ledger(dir.filePath(QStringLiteral("skrdb")), rows);
        measure(ledger, rows, false, options);
        measure(ledger, rows, true, options);
    }
    return 0;
}
