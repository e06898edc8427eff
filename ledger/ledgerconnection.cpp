#include "ledger/ledgerconnection.h"

#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

// SQLite calls this every few thousand steps of a statement; a non-zero answer interrupts it.
int interruptWhenCanceled(void *flag)
{
    return static_cast<const std::atomic<bool> *>(flag)->load() ? 1 : 0;
}

// Steps of a statement between two looks at the cancel flag: a fraction of a millisecond.
constexpr int kStepsBetweenLooks = 10000;

} // namespace

LedgerConnection::Tables LedgerConnection::tablesOf(const TakeModel &model)
{
    return {model.tableName().toUtf8(), model.inputsTable(), model.removedTable(),
            model.fieldRecordsTable(), model.removedFieldRecordsTable()};
}

LedgerConnection::LedgerConnection(const QString &path, const Tables &tables, int busyTimeoutMs,
                                   const std::atomic<bool> *cancel)
{
    static QAtomicInteger<quint64> serial;
    connection_ = QStringLiteral("skr_ledger_job_%1").arg(++serial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    db.setDatabaseName(path);
    if (!db.open() || kel::SqliteDb::distrustSchema(db) != 0)
        return;
    if (cancel) {
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
            if (sqlite3 *sqlite = *static_cast<sqlite3 *const *>(handle.constData()))
                sqlite3_progress_handler(sqlite, kStepsBetweenLooks, interruptWhenCanceled,
                                         const_cast<std::atomic<bool> *>(cancel));
        }
    }
    takes_ = std::make_unique<TakeModel>(tables.takes.toStdString(), db);
    takes_->setInputsTable(tables.inputs);
    takes_->setRemovedTable(tables.removed);
    takes_->setFieldRecordTables(tables.records, tables.removedRecords);
}

LedgerConnection::~LedgerConnection()
{
    takes_.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}
