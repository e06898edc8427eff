/*
 * Stores 700 results with their inputs in a file ledger, then checks that the verifier recomputes
 * each take and sorts the results into matching, not matching, without inputs and unreadable,
 * reporting them in ledger order. Each check runs both on the shared connection and on a
 * connection the verifier opens from the file path. The snapshot of both tables is taken before
 * and after to check that the verifier only reads, and the connection names are compared to check
 * that its own connection is gone. Setting the cancel flag from the progress callback must stop it
 * after one batch, and the last test checks each line's recomputed take against a recompute of the
 * inputs read one result at a time through the take model.
 */
#include "ledger/ledgerverifier.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/transaction.h"

#include "bitcompare.h"
#include "defaultinputs.h"
#include "fileledger.h"
#include "freshhome.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Results stored by the ledger, blast i on day i / 10 of 2009.
constexpr int kResults = 700;

QDate dateOf(int i)
{
    // Ten results share a day: results 0 to 9 fall on the first day and result 123 on day 12 after
    // it.
    return QDate(2009, 1, 1).addDays(i / 10);
}

int numberOf(int i)
{
    // Blast numbers run from 1 to 10 within each day, so result 123 is blast 4 and ledger order by
    // date, then number, is the order of i.
    return i % 10 + 1;
}

QString nameOf(int i)
{
    // The form the verifier prints at the start of each of its lines, which the expected lines
    // below are built from.
    return dateOf(i).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" #") +
           QString::number(numberOf(i));
}

QString keyOf(int i)
{
    // The SQL below finds rows by this key, so it must be the key the ledger stores for this date
    // and number.
    return dateOf(i).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('_') +
           QString::number(numberOf(i));
}

// The inputs of result i: the form's defaults with a charge, a grid and strata of its own.
TakeInputs inputsOf(int i, double *take)
{
    // The arguments cycle every 13 and every 3 results, so neighbouring results differ in their
    // defaults.
    AnalysisInputs in = defaultInputs(8 + i % 13, 1 + i % 3);
    in.blastDate = dateOf(i);
    in.blastNumber = numberOf(i);
    in.pressureLoad = 10 + 0.37 * i;
    std::vector<TakeInputs::Stratum> ranges;
    const qint64 bins = qint64(in.binFlux.size());
    // Strata of four bins each (1-4, 5-8, ...), the last one cut short by min; each stratum's flux
    // is written into its own bins, so the ranges describe binFlux exactly.
    for (qint64 start = 1; start <= bins; start += 4) {
        const qint64 end = std::min(bins, start + 3);
        // A third plus small steps: not a short binary fraction, so a recompute that drifts by
        // rounding would show.
        const double flux = 1.0 / 3 + 0.01 * double(start) + 1e-3 * i;
        for (qint64 bin = start; bin <= end; ++bin)
            in.binFlux[std::size_t(bin - 1)] = flux;
        ranges.push_back({start, end, flux});
    }
    *take = TakeCalculator().computeTake(in.binFlux, in.downriverBinsCount, in.binSize,
                                         in.pressureLoad, in.pressureDistance, in.fishSpeed,
                                         in.mortalityIntercept, in.mortalitySlope) *
            in.speciesProportion;
    return TakeInputs::of(in, ranges, QStringLiteral("1.0"),
                          QStringLiteral("2026-12-16T09:00:00Z"));
}

bool exec(const QString &sql, const QVariantList &values = QVariantList())
{
    // Uses the default connection, binds the values by position, and gives false if either the
    // prepare or the exec fails.
    QSqlQuery query(QSqlDatabase::database());
    if (!query.prepare(sql))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

// Both tables, doubles as text with every digit: equal lists are equal tables.
QStringList snapshot()
{
    QStringList rows;
    // Ordered by id and by key so that two snapshots of the same tables list their rows in the
    // same order.
    for (const QString &sql : {QStringLiteral("SELECT * FROM takes ORDER BY id"),
                               QStringLiteral("SELECT * FROM take_inputs ORDER BY key")}) {
        QSqlQuery query(QSqlDatabase::database());
        query.exec(sql);
        while (query.next()) {
            QString row;
            const QSqlRecord record = query.record();
            for (int c = 0; c < record.count(); ++c) {
                const QVariant value = record.value(c);
                // Doubles go through digits17 so that a change of a single step in a take still
                // makes the snapshots differ.
                row += (value.typeId() == QMetaType::Double ? TakeInputs::digits17(value.toDouble())
                                                            : value.toString()) +
                       QLatin1Char('|');
            }
            rows << row;
        }
    }
    return rows;
}

} // namespace

class TestLedgerVerifier : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void findsEveryKindOfResult_data();
    void findsEveryKindOfResult();
    void cancelStopsAfterTheFirstBatch();
    void joinedReadIsTheReadOfEachResult();

private:
    QList<qint64> ids() const;
    QString path() const { return ledger_.path(); }

    FileLedger ledger_;
    TakeModel *takes_ = nullptr;
};

void TestLedgerVerifier::init()
{
    ledger_.open();
    takes_ = ledger_.takes();
    QVERIFY(takes_);
    // A single transaction around all 700 stores.
    kel::Transaction transaction;
    QVERIFY(transaction.isActive());
    for (int i = 0; i < kResults; ++i) {
        double take = 0;
        const TakeInputs inputs = inputsOf(i, &take);
        QVERIFY(takes_->storeResult(dateOf(i), numberOf(i), take, &inputs));
    }
    QVERIFY(transaction.commit());
    // Selects afresh so the take model shows the rows just stored.
    QVERIFY(takes_->select());
}

void TestLedgerVerifier::cleanup()
{
    takes_ = nullptr;
    ledger_.close();
}

QList<qint64> TestLedgerVerifier::ids() const
{
    QList<qint64> all;
    QSqlQuery query(QSqlDatabase::database());
    // Newest first, so the ids are handed to the verifier in an order other than the ledger order.
    query.exec(QStringLiteral("SELECT id FROM takes ORDER BY id DESC"));
    while (query.next())
        all << query.value(0).toLongLong();
    return all;
}

void TestLedgerVerifier::findsEveryKindOfResult_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<bool>("ownConnection");
    for (const char *selection : {"all", "every id", "a few ids"}) {
        QTest::newRow(selection) << QString::fromLatin1(selection) << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, own connection").arg(selection)))
            << QString::fromLatin1(selection) << true;
    }
}

void TestLedgerVerifier::findsEveryKindOfResult()
{
    QFETCH(QString, selection);
    QFETCH(bool, ownConnection);
    const LedgerVerifier verifier;
    const QStringList before = snapshot();
    const QStringList connections = QSqlDatabase::connectionNames();

    // Untouched, every result matches.
    LedgerVerifier::Summary summary =
        ownConnection
            ? verifier.verifyFile(path(), ids(), selection == QLatin1String("all"))
            : verifier.verify(QSqlDatabase::database(), ids(), selection == QLatin1String("all"));
    QVERIFY(summary.ok);
    QVERIFY(!summary.canceled);
    QCOMPARE(summary.verified, kResults);
    QCOMPARE(summary.matching, kResults);
    QCOMPARE(summary.lines, QStringList());

    // Result 400's take one step up; 123 without inputs; 5 with strata that cannot be read,
    // 650 with inputs that cannot be read; one more result stored without inputs, first in
    // the ledger.
    QSqlQuery read(QSqlDatabase::database());
    QVERIFY(read.prepare(QStringLiteral("SELECT take FROM takes WHERE key = ?")));
    read.addBindValue(keyOf(400));
    QVERIFY(read.exec() && read.next());
    const double stored = read.value(0).toDouble();
    read.finish();
    // The smallest possible change upward, which the verifier must still report as not matching.
    const double altered = std::nextafter(stored, std::numeric_limits<double>::infinity());
    QVERIFY(exec(QStringLiteral("UPDATE takes SET take = ? WHERE key = ?"), {altered, keyOf(400)}));
    QVERIFY(exec(QStringLiteral("DELETE FROM take_inputs WHERE key = ?"), {keyOf(123)}));
    // A stratum with a non-numeric flux, so the stored strata cannot be parsed.
    QVERIFY(
        exec(QStringLiteral("UPDATE take_inputs SET strata = '1-2:x' WHERE key = ?"), {keyOf(5)}));
    // A NULL input field makes the whole set of inputs unreadable rather than missing.
    QVERIFY(exec(QStringLiteral("UPDATE take_inputs SET pressure_load = NULL WHERE key = ?"),
                 {keyOf(650)}));
    // Its date comes before every other result, so it is first in ledger order; it is stored with
    // no inputs.
    QVERIFY(takes_->storeResult(QDate(2008, 12, 31), 3, 0.25));
    const QStringList changed = snapshot();
    QVERIFY(changed != before);

    // Read again so that the new result is included: 701 ids.
    QList<qint64> selected = ids();
    if (selection == QLatin1String("a few ids")) {
        // The five results above and the first and last of the ledger.
        selected.clear();
        QSqlQuery picked(QSqlDatabase::database());
        // Ordered by key, descending, once more unlike the ledger order.
        QVERIFY(picked.exec(
            QStringLiteral(
                "SELECT id FROM takes WHERE key IN ('2008-12-31_3', '%1', '%2', '%3', '%4', '%5', "
                "'%6') ORDER BY key DESC")
                .arg(keyOf(0), keyOf(5), keyOf(123), keyOf(400), keyOf(650), keyOf(kResults - 1))));
        while (picked.next())
            selected << picked.value(0).toLongLong();
        QCOMPARE(selected.size(), 7);
    }
    const bool all = selection == QLatin1String("all");
    summary = ownConnection ? verifier.verifyFile(path(), selected, all)
                            : verifier.verify(QSqlDatabase::database(), selected, all);
    QVERIFY(summary.ok);
    QVERIFY(!summary.canceled);
    // Five results are flagged: one not matching, two without inputs and two unreadable; all the
    // others match.
    const int total = selection == QLatin1String("a few ids") ? 7 : kResults + 1;
    QCOMPARE(summary.verified, total);
    QCOMPARE(summary.matching, total - 5);
    QCOMPARE(summary.notMatching, 1);
    QCOMPARE(summary.withoutInputs, 2);
    QCOMPARE(summary.unreadable, 2);
    // In ledger order, the stored take and the one computed again with 17 digits.
    const QStringList expected = {
        QStringLiteral("2008-12-31 #3: inputs not recorded."),
        nameOf(5) + QStringLiteral(": the stored strata cannot be read."),
        nameOf(123) + QStringLiteral(": inputs not recorded."),
        nameOf(400) + QStringLiteral(": does not match (stored %1, recomputed %2).")
                          .arg(TakeInputs::digits17(altered), TakeInputs::digits17(stored)),
        nameOf(650) + QStringLiteral(": the inputs cannot be read.")};
    QCOMPARE(summary.lines, expected);
    // Its own connection is gone.
    QCOMPARE(QSqlDatabase::connectionNames(), connections);
    // It only reads.
    QCOMPARE(snapshot(), changed);
}

void TestLedgerVerifier::cancelStopsAfterTheFirstBatch()
{
    const QStringList before = snapshot();
    const QStringList connections = QSqlDatabase::connectionNames();
    for (bool ownConnection : {false, true}) {
        std::atomic<bool> cancel{false};
        QList<int> calls;
        int totalSeen = 0;
        // The first call sets the flag, so the verifier stops at the end of the first batch; with
        // no ids and the flag for all, the total is every stored result.
        const auto progress = [&](int done, int total) {
            calls << done;
            totalSeen = total;
            cancel = true;
        };
        const LedgerVerifier verifier;
        const LedgerVerifier::Summary summary =
            ownConnection ? verifier.verifyFile(path(), {}, true, &cancel, progress)
                          : verifier.verify(QSqlDatabase::database(), {}, true, &cancel, progress);
        QVERIFY(summary.canceled);
        QVERIFY(summary.ok);
        // Progress is reported once for each batch, with the count done so far.
        QCOMPARE(calls, QList<int>({LedgerVerifier::kBatch}));
        QCOMPARE(totalSeen, kResults);
        QCOMPARE(summary.verified, LedgerVerifier::kBatch);
        QCOMPARE(summary.matching, LedgerVerifier::kBatch);
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
    }
    QCOMPARE(snapshot(), before);
    QCOMPARE(takes_->rowCount() > 0, true);

    // Without a cancel the progress reaches every row.
    QList<int> calls;
    // A null cancel flag is allowed; the last progress call must then cover every row.
    const LedgerVerifier::Summary summary = LedgerVerifier().verify(
        QSqlDatabase::database(), {}, true, nullptr, [&](int done, int) { calls << done; });
    QVERIFY(!summary.canceled);
    QCOMPARE(calls.last(), kResults);
    QCOMPARE(summary.matching, kResults);
}

void TestLedgerVerifier::joinedReadIsTheReadOfEachResult()
{
    // Every take moved off its value, so that every line gives the take computed again.
    QVERIFY(exec(QStringLiteral("UPDATE takes SET take = -1")));
    QVERIFY(takes_->select());
    const LedgerVerifier::Summary summary =
        LedgerVerifier().verify(QSqlDatabase::database(), {}, true);
    QCOMPARE(summary.notMatching, kResults);
    QCOMPARE(summary.lines.size(), kResults);
    const QRegularExpression line(
        QStringLiteral("^(.*): does not match \\(stored -1, recomputed (.*)\\)\\.$"));
    // All rows are fetched so that row i of the take model is result i and lines up with line i of
    // the summary.
    while (takes_->canFetchMore())
        takes_->fetchMore();
    QCOMPARE(takes_->rowCount(), kResults);
    for (int row = 0; row < kResults; ++row) {
        const QSqlRecord result = takes_->record(row);
        TakeInputs inputs;
        bool ok = false;
        QVERIFY(takes_->inputsOf(result.value(TakeModel::KEY).toString(), &inputs, &ok));
        QVERIFY(ok);
        double again = 0;
        // The take recomputed from inputs read for this one result, to compare with the verifier's
        // batched, joined read.
        QVERIFY(inputs.recomputeTake(&again));
        const QRegularExpressionMatch match = line.match(summary.lines.at(row));
        QVERIFY2(match.hasMatch(), qPrintable(summary.lines.at(row)));
        QCOMPARE(match.captured(1), nameOf(row));
        bool read = false;
        // The line prints the take with 17 digits, so parsing it back gives the same double and a
        // bit comparison is possible.
        const double joined = match.captured(2).toDouble(&read);
        QVERIFY(read);
        SKR_COMPARE_BITS(joined, again);
    }
}

SKR_CORE_TEST_MAIN(TestLedgerVerifier)
#include "tst_ledgerverifier.moc"
