#include "storage/transaction.h"

#include <QSqlQuery>
#include <QString>

namespace kel {

namespace {

// Open transactions of this thread; each savepoint is named after its depth.
thread_local int openTransactions = 0;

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

Transaction::Transaction(QSqlDatabase db) : db_(std::move(db))
{
    if (!db_.isOpen())
        return;
    name_ = "kel_transaction_" + QByteArray::number(openTransactions + 1);
    // Outside a transaction, SAVEPOINT begins one (deferred); inside, it nests.
    active_ = run(db_, "SAVEPOINT " + name_, &error_);
    if (active_)
        ++openTransactions;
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
    // Releasing the outermost savepoint commits the transaction; an inner one merges into
    // the enclosing transaction.
    if (!run(db_, "RELEASE SAVEPOINT " + name_, &error_)) {
        rollback();
        return false;
    }
    active_ = false;
    --openTransactions;
    return true;
}

void Transaction::rollback()
{
    if (!active_)
        return;
    // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then closes it
    // (and with it the transaction, when it is the outermost one). Both fail harmlessly
    // when SQLite has already rolled the whole transaction back after an error.
    run(db_, "ROLLBACK TO SAVEPOINT " + name_);
    run(db_, "RELEASE SAVEPOINT " + name_);
    active_ = false;
    --openTransactions;
}

bool Transaction::isLockError(const QSqlError &error)
{
    bool ok = false;
    // Extended result codes keep the primary code in their low byte.
    const int code = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (code == kSqliteBusy || code == kSqliteLocked);
}

} // namespace kel
