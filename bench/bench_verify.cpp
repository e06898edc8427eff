// Verify Selected Results over every result of a long ledger (LedgerVerifier: each take
// computed again from the inputs read with it in one joined statement, compared bit for bit)
// against a floor timed in the same run: the same takes computed again by the kernel from
// TakeInputs already in memory, plus one plain read of the inputs table.
//
// The two sides run in interleaved pairs (which goes first alternates), so a drift of the
// machine's speed touches both alike; the figure is the median of the per-pair ratios.
//
//   bench_verify [--rows=N] [--pairs=N] [--min-sample-ms=M]   (default 10,000 rows, 11 pairs)
#include "defaultinputs.h"
#include "interleave.h"
#include "ledger/ledgerverifier.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Ends the process with status 1 and names the step that failed, so a broken setup or read stops
// the benchmark instead of timing bad data.
void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_verify: %s failed\n", what);
        std::exit(1);
    }
}

// The inputs of result i: the form's defaults (100 cross-river bins) with a charge and strata
// of its own.
TakeInputs inputsOf(int i)
{
    AnalysisInputs in = defaultInputs();
    // The date advances one day every three results and the number cycles 1, 2, 3, so each i gets
    // a distinct date and number, the same pair main builds its key from.
    in.blastDate = QDate(2001, 1, 1).addDays(i / 3);
    in.blastNumber = i % 3 + 1;
    // For example, i = 1234 gives a load of 10 + 0.01 * 234 = 12.34.
    in.pressureLoad = 10 + 0.01 * (i % 1000);
    std::vector<TakeInputs::Stratum> ranges;
    // Four strata of 25 bins: 1..25, 26..50, 51..75 and 76..100.
    for (qint64 start = 1; start <= 100; start += 25) {
        // start / 25 is integer division: 0, 1, 2, 3 for starts 1, 26, 51, 76, so fluxes 2, 2.5, 3
        // and 3.5, each nudged by 1e-4 * (i % 97) so that rows differ.
        const double flux = 2 + 0.5 * double(start / 25) + 1e-4 * (i % 97);
        // Bins are numbered from 1, binFlux from 0.
        for (qint64 bin = start; bin < start + 25; ++bin)
            in.binFlux[std::size_t(bin - 1)] = flux;
        ranges.push_back({start, start + 24, flux});
    }
    return TakeInputs::of(in, ranges, QStringLiteral("1.0"),
                          QStringLiteral("2026-12-16T09:00:00Z"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 10000;
    // --rows= is taken out here because parseOptions refuses any argument it does not know;
    // argv[0] stays first for its usage message.
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else
            rest.push_back(argv[i]);
    }
    skrbench::Options options;
    options.pairs = 11;
    // A missing number or text after --rows= reads as 0 and is refused here too.
    if (rows < 1 || !skrbench::parseOptions(int(rest.size()), rest.data(), options))
        return 2;

    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    SKRDbMgr manager;
    check(manager.open(dir.filePath(QStringLiteral("skrdb")).toUtf8()) == 0, "open");
    auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    std::vector<TakeInputs> inputs;
    inputs.reserve(std::size_t(rows));
    {
        kel::SqliteDb *db = manager.db();
        check(db->transaction(), "transaction");
        QSqlQuery insert(QSqlDatabase::database());
        check(insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                            "cumulative) VALUES (?, ?, ?, ?, 0)")),
              "prepare");
        // The column list and the placeholders grow together, one per name, so values() must yield
        // its values in the order of columnNames() for the positional binds to land in the right
        // columns.
        QString sql = QStringLiteral("INSERT INTO take_inputs (key");
        QString marks = QStringLiteral("?");
        for (const QByteArray &name : TakeInputs::columnNames()) {
            sql += QStringLiteral(", ") + QString::fromLatin1(name);
            marks += QStringLiteral(", ?");
        }
        QSqlQuery insertInputs(QSqlDatabase::database());
        check(insertInputs.prepare(sql + QStringLiteral(") VALUES (") + marks + QLatin1Char(')')),
              "prepare inputs");
        for (int i = 0; i < rows; ++i) {
            const TakeInputs given = inputsOf(i);
            double take = 0;
            // The stored take is computed from the very inputs stored beside it, so the verifier's
            // recomputation should match it bit for bit.
            check(given.recomputeTake(&take), "take");
            const QString day =
                QDate(2001, 1, 1).addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
            const QString key = day + QLatin1Char('_') + QString::number(i % 3 + 1);
            insert.addBindValue(key);
            insert.addBindValue(day);
            insert.addBindValue(i % 3 + 1);
            insert.addBindValue(take);
            check(insert.exec(), "insert");
            insertInputs.addBindValue(key);
            for (const QVariant &value : given.values())
                insertInputs.addBindValue(value);
            check(insertInputs.exec(), "insert inputs");
            inputs.push_back(given);
        }
        // The prepared statements are finished so neither is left active when the transaction
        // commits.
        insert.finish();
        insertInputs.finish();
        check(db->commit(), "commit");
        // Rows were written with cumulative 0; the running sums are filled only now that all of
        // them are committed.
        check(takes->updateCumulative(), "running sums");
    }

    const LedgerVerifier verifier;
    // One untimed run confirms that every row matches, so the timed side measures a verify that
    // passes.
    const LedgerVerifier::Summary first = verifier.verify(QSqlDatabase::database(), {}, true);
    check(first.ok && first.matching == rows, "every take matches");

    skrbench::Side verify{"verify", [&] {
                              const LedgerVerifier::Summary summary =
                                  verifier.verify(QSqlDatabase::database(), {}, true);
                              skrbench::doNotOptimize(summary.matching);
                          }};
    skrbench::Side floor{"floor", [&] {
                             double sum = 0;
                             for (const TakeInputs &given : inputs) {
                                 double take = 0;
                                 given.recomputeTake(&take);
                                 sum += take;
                             }
                             QSqlQuery read(QSqlDatabase::database());
                             read.setForwardOnly(true);
                             // Forward-only, so the rows are stepped through once without being
                             // kept.
                             check(read.exec(QStringLiteral("SELECT * FROM take_inputs")), "read");
                             // One more than the input columns, for the key.
                             const int columns = int(TakeInputs::columnNames().size()) + 1;
                             qint64 count = 0;
                             while (read.next()) {
                                 // Counting the non-null values touches every column of every row,
                                 // so the read cannot be skipped.
                                 for (int c = 0; c < columns; ++c)
                                     count += read.value(c).isNull() ? 0 : 1;
                             }
                             skrbench::doNotOptimize(sum);
                             skrbench::doNotOptimize(count);
                         }};
    std::printf("Verify Selected Results over every result: the verifier against the kernel on "
                "inputs in memory plus one read of the inputs table\n");
    // verify is side A, so the ratio printed is verify time over floor time.
    const skrbench::PairStats stats = skrbench::timeInterleaved(verify, floor, options);
    skrbench::printRatio(QStringLiteral("%1 results").arg(rows).toStdString(), verify.name,
                         floor.name, stats);
    return 0;
}
