#include "ledger/seasoninputs.h"

#include "ledger/takeinputs.h"
#include "storage/sqlitedb.h"

#include <QAtomicInteger>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <utility>

namespace {

constexpr int kBatch = 256;
constexpr int kMaxBoundIds = 500;

enum Column
{
    ID = 0,
    HAS_INPUTS,
    FIRST_INPUT
};

} // namespace

SeasonInputs::SeasonInputs(QByteArray takesTable, QByteArray inputsTable)
    : takesTable_(std::move(takesTable)), inputsTable_(std::move(inputsTable))
{
}

SeasonInputs::Read SeasonInputs::read(const QSqlDatabase &database, const QList<qint64> &ids,
                                      bool all, const std::atomic<bool> *cancel,
                                      const Progress &progress) const
{
    Read found;
    const auto failed = [&found](const QSqlQuery &query) {
        found.ok = false;
        found.error = query.lastError().text();
        return found;
    };
    if (!all && ids.isEmpty())
        return found;
    const bool bound = !all && ids.size() <= kMaxBoundIds;
    int total = int(ids.size());
    if (all) {
        QSqlQuery count(database);
        if (!count.exec(QString::fromUtf8("SELECT COUNT(*) FROM `" + takesTable_ + '`')) ||
            !count.next())
            return failed(count);
        total = count.value(0).toInt();
    }

    // Ledger order, as the take model sums the running total.
    QByteArray sql = "SELECT t.`id`, i.`key` IS NOT NULL, " +
                     TakeInputs::selectList(database, inputsTable_, "i.") + " FROM `" +
                     takesTable_ + "` AS t LEFT JOIN `" + inputsTable_ +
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
    const int inputCount = int(TakeInputs::columnNames().size());
    QVariant values[TakeInputs::kColumnCount];
    while (query.next()) {
        if (!wanted.isEmpty() && !wanted.contains(query.value(ID).toLongLong()))
            continue;
        if (found.results % kBatch == 0) {
            if (progress)
                progress(found.results, total);
            if (cancel && cancel->load(std::memory_order_relaxed)) {
                found.canceled = true;
                return found;
            }
        }
        ++found.results;
        if (query.value(HAS_INPUTS).toLongLong() == 0) {
            ++found.withoutInputs;
            continue;
        }
        for (int i = 0; i < inputCount; ++i)
            values[i] = query.value(FIRST_INPUT + i);
        TakeInputs inputs;
        AnalysisInputs blast;
        if (!TakeInputs::fromValues(values, &inputs) || !inputs.toAnalysisInputs(&blast)) {
            ++found.unreadable;
            continue;
        }
        found.blasts.push_back(std::move(blast));
    }
    if (query.lastError().isValid())
        return failed(query);
    if (progress)
        progress(found.results, total);
    return found;
}

SeasonInputs::Read SeasonInputs::readFile(const QString &path, const QList<qint64> &ids, bool all,
                                          const std::atomic<bool> *cancel,
                                          const Progress &progress) const
{
    static QAtomicInteger<quint64> serial;
    const QString connection = QStringLiteral("season-inputs-%1").arg(serial.fetchAndAddRelaxed(1));
    Read found;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                       .arg(kel::SqliteDb::busyTimeout()));
        database.setDatabaseName(path);
        if (!database.open()) {
            found.ok = false;
            found.error = database.lastError().text();
        } else {
            found = read(database, ids, all, cancel, progress);
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return found;
}
