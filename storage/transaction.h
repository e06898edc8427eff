#ifndef KEL_TRANSACTION_H
#define KEL_TRANSACTION_H

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>

namespace kel {

// A write transaction that lasts as long as the object: it is committed when commit() is
// called and rolled back otherwise, whatever path leaves the scope.
//
// It works through SQLite savepoints, so transactions nest: the outermost one begins and
// commits the real transaction, an inner one joins the enclosing transaction. A failed inner
// step rolls back only its own changes; they reach the file only when the outermost
// transaction commits, so a failed inner step never commits half of an outer one.
//
//     kel::Transaction transaction(db);
//     if (!transaction.isActive() || !stepOne() || !stepTwo())
//         return false;          // rolled back here
//     return transaction.commit();
class Transaction
{
public:
    explicit Transaction(QSqlDatabase db = QSqlDatabase::database());
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Whether the transaction began and is neither committed nor rolled back.
    bool isActive() const { return active_; }
    // Commits (the outermost transaction) or joins the enclosing one (an inner transaction).
    // False if the database refused; the changes are then rolled back.
    bool commit();
    // Undoes every change made since the transaction began. Also done by the destructor of
    // a transaction that was not committed.
    void rollback();
    // The error of a begin or commit that the database refused.
    QSqlError lastError() const { return error_; }

    // Whether the error comes from another connection's lock on the database (SQLite's
    // "busy" or "locked"), which goes away, rather than from the statement or the file.
    static bool isLockError(const QSqlError &error);

private:
    QSqlDatabase db_;
    QByteArray name_;
    QSqlError error_;
    bool active_ = false;
};

} // namespace kel

#endif // KEL_TRANSACTION_H
