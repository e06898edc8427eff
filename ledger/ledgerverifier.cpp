#include "ledger/ledgerverifier.h"

#include "ledger/dateformat.h"
#include "ledger/takeinputs.h"
#include "storage/sqlitedb.h"

#include <QAtomicInteger>
#include <QDate>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <utility>

namespace {

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Up to this many ids go into the statement itself (well under SQLite's smallest limit of
// parameters); more are picked from a pass over the whole ledger.
constexpr int kMaxBoundIds = 500;

// The columns of the joined statement, in order.
enum JoinedColumn
{
    ID = 0,
    KEY,
    DATE,
    NUMBER,
    TAKE,
    HAS_INPUTS,
    FIRST_INPUT
};

} // namespace

LedgerVerifier::LedgerVerifier(QByteArray takesTable, QByteArray inputsTable)
    : takesTable_(std::move(takesTable)), inputsTable_(std::move(inputsTable))
{
}

LedgerVerifier::Summary LedgerVerifier::verify(const QSqlDatabase &database,
                                               const QList<qint64> &ids, bool all,
                                               const std::atomic<bool> *cancel,
                                               const Progress &progress) const
{
    Summary summary;
    const auto failed = [&summary](const QSqlQuery &query) {
        summary.ok = false;
        summary.error = query.lastError().text();
        return summary;
    };
    const bool bound = !all && ids.size() <= kMaxBoundIds;
    int total = int(ids.size());
    if (all) {
        QSqlQuery count(database);
        if (!count.exec(QString::fromUtf8("SELECT COUNT(*) FROM `" + takesTable_ + '`')) ||
            !count.next())
            return failed(count);
        total = count.value(0).toInt();
    }
    if (!all && ids.isEmpty())
        return summary;

    // Each result with its inputs, in ledger order (date, blast number as a number, id), as
    // the take model orders it. The inputs' key is unique, so a result meets at most one
    // row of inputs; HAS_INPUTS tells a result without inputs from one whose inputs hold
    // nulls.
    QByteArray sql = "SELECT t.`id`, t.`key`, t.`date`, t.`number`, t.`take`, "
                     "i.`key` IS NOT NULL";
    const QList<QByteArray> &names = TakeInputs::columnNames();
    sql += ", " + TakeInputs::selectList(database, inputsTable_, "i.");
    sql += " FROM `" + takesTable_ + "` AS t LEFT JOIN `" + inputsTable_ +
           "` AS i ON i.`key` = t.`key`";
    if (bound) {
        sql += " WHERE t.`id` IN (";
        for (int i = 0; i < ids.size(); ++i)
            sql += i > 0 ? ", ?" : "?";
        sql += ')';
    }
    sql += " ORDER BY t.`date`, t.`number`, t.`id`";

    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromUtf8(sql)))
        return failed(query);
    if (bound) {
        for (qint64 id : ids)
            query.addBindValue(id);
    }
    if (!query.exec())
        return failed(query);

    QSet<qint64> wanted;
    if (!all && !bound)
        wanted = QSet<qint64>(ids.cbegin(), ids.cend());
    const int inputCount = int(names.size());
    QVariant values[TakeInputs::kColumnCount];
    Q_ASSERT(inputCount <= TakeInputs::kColumnCount);
    int checkedAt = 0;
    while (query.next()) {
        if (!wanted.isEmpty() && !wanted.contains(query.value(ID).toLongLong()))
            continue;
        if (summary.verified - checkedAt >= kBatch) {
            checkedAt = summary.verified;
            if (progress)
                progress(summary.verified, total);
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                summary.canceled = true;
                return summary;
            }
        }
        ++summary.verified;
        // The result's name, for a line only: a result that matches needs none.
        const auto name = [&query] {
            return tr("%1 #%2")
                .arg(query.value(DATE).toDate().toString(DateFormat::stored()))
                .arg(query.value(NUMBER).toInt());
        };
        const double stored = query.value(TAKE).toDouble();
        if (query.value(HAS_INPUTS).toLongLong() == 0) {
            ++summary.withoutInputs;
            summary.lines << tr("%1: inputs not recorded.").arg(name());
            continue;
        }
        for (int i = 0; i < inputCount; ++i)
            values[i] = query.value(FIRST_INPUT + i);
        TakeInputs inputs;
        double again = 0;
        if (!TakeInputs::fromValues(values, &inputs)) {
            ++summary.unreadable;
            summary.lines << tr("%1: the inputs cannot be read.").arg(name());
        } else if (!inputs.recomputeTake(&again)) {
            ++summary.unreadable;
            summary.lines << tr("%1: the stored strata cannot be read.").arg(name());
        } else if (bitsOf(again) == bitsOf(stored)) {
            ++summary.matching;
        } else {
            ++summary.notMatching;
            summary.lines << tr("%1: does not match (stored %2, recomputed %3).")
                                 .arg(name(), TakeInputs::digits17(stored),
                                      TakeInputs::digits17(again));
        }
    }
    if (query.lastError().isValid())
        return failed(query);
    if (progress)
        progress(summary.verified, total);
    return summary;
}

LedgerVerifier::Summary LedgerVerifier::verifyFile(const QString &path, const QList<qint64> &ids,
                                                   bool all, const std::atomic<bool> *cancel,
                                                   const Progress &progress) const
{
    static QAtomicInteger<quint64> serial;
    const QString connection =
        QStringLiteral("ledger-verifier-%1").arg(serial.fetchAndAddRelaxed(1));
    Summary summary;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Waits for a writer of another program as the window's own connection does.
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                       .arg(kel::SqliteDb::busyTimeout()));
        database.setDatabaseName(path);
        if (!database.open()) {
            summary.ok = false;
            summary.error = database.lastError().text();
        } else {
            summary = verify(database, ids, all, cancel, progress);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return summary;
}
