#include "storage/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace kel {

namespace {

// Open transactions of this thread, per connection; each savepoint is named after its depth.
thread_local QHash<QString, int> openTransactions;
// Connections whose last outermost transaction could not be rolled back.
thread_local QSet<QString> abandoned;

bool run(QSqlDatabase &db, const QByteArray &statement, QSqlError *error = nullptr)
{
    QSqlQuery query(db);
    const bool ok = query.exec(QString::fromLatin1(statement));
    if (!ok && error)
        *error = query.lastError();
    return ok;
}

// SQLite's primary result codes for a database held by another connection.
const int kSqliteBusy = 5;
const int kSqliteLocked = 6;

} // namespace

Transaction::Transaction(QSqlDatabase db, Kind kind)
    : db_(std::move(db)), connection_(db_.connectionName())
{
    if (!db_.isOpen())
        return;
    const int depth = openTransactions.value(connection_);
    outermost_ = depth == 0;
    if (outermost_) {
        // A transaction that an earlier refused rollback left open ends first, or every
        // change of this one would nest inside it and never be committed.
        if (abandoned.contains(connection_) && !endAbandoned(db_)) {
            error_ = QSqlError(QStringLiteral("An earlier transaction is still open"),
                               QStringLiteral("database is locked"), QSqlError::TransactionError,
                               QString::number(kSqliteBusy));
            return;
        }
        active_ = run(db_, kind == Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED", &error_);
        // A transaction that the caller began on the connection itself (QSqlDatabase::
        // transaction) is joined like one of ours.
        if (!active_ && error_.databaseText().contains(QLatin1String("within a transaction")))
            outermost_ = false;
    }
    if (!outermost_) {
        name_ = "kel_transaction_" + QByteArray::number(depth + 1);
        active_ = run(db_, "SAVEPOINT " + name_, &error_);
    }
    if (active_)
        openTransactions.insert(connection_, depth + 1);
}

Transaction::~Transaction()
{
    if (active_)
        rollback();
}

bool Transaction::commit()
{
    if (!active_)
        return false;
    // Releasing an inner savepoint merges it into the enclosing transaction.
    if (!run(db_, outermost_ ? QByteArray("COMMIT") : "RELEASE SAVEPOINT " + name_, &error_)) {
        const QSqlError refused = error_;
        rollback();
        error_ = refused;
        return false;
    }
    active_ = false;
    openTransactions.insert(connection_, openTransactions.value(connection_) - 1);
    return true;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    active_ = false;
    openTransactions.insert(connection_, openTransactions.value(connection_) - 1);
    if (!outermost_) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then closes
        // it. Both fail harmlessly when SQLite has already rolled the whole transaction back
        // after an error.
        run(db_, "ROLLBACK TO SAVEPOINT " + name_);
        run(db_, "RELEASE SAVEPOINT " + name_);
        return;
    }
    // A rollback needs no lock that another program could hold, but should it still be
    // refused, the next transaction on the connection tries again before it begins.
    if (!endAbandoned(db_))
        abandoned.insert(connection_);
}

bool Transaction::hasAbandoned(const QSqlDatabase &db)
{
    return abandoned.contains(db.connectionName());
}

bool Transaction::endAbandoned(QSqlDatabase db)
{
    QSqlError error;
    // "no transaction is active" means that SQLite ended it itself.
    const bool ended = run(db, "ROLLBACK", &error) ||
                       error.databaseText().contains(QLatin1String("no transaction"));
    if (ended)
        abandoned.remove(db.connectionName());
    return ended;
}

bool Transaction::isLockError(const QSqlError &error)
{
    bool ok = false;
    // Extended result codes keep the primary code in their low byte.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteBusy || code == kSqliteLocked);
}

} // namespace kel
