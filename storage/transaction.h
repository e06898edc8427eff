#ifndef KEL_TRANSACTION_H
#define KEL_TRANSACTION_H

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kel {

// A transaction that lasts as long as the object: it is committed when commit() is called
// and rolled back otherwise, whatever path leaves the scope.
//
// Transactions nest: the outermost one begins and commits the real transaction, an inner one
// is a savepoint of the enclosing transaction. A failed inner step rolls back only its own
// changes; they reach the file only when the outermost transaction commits, so a failed inner
// step never commits half of an outer one.
//
//     kel::Transaction transaction(db);
//     if (!transaction.isActive() || !stepOne() || !stepTwo())
//         return false;          // rolled back here
//     return transaction.commit();
//
// Every transaction this class begins is ended, whatever fails. A commit that another
// program's lock refuses leaves SQLite's transaction open; it is then rolled back in full, so
// that no later change nests inside a transaction that is never committed. Should even that
// rollback be refused, the connection is marked, and the next transaction on it ends the old
// one first (or refuses to begin).
class Transaction
{
public:
    enum Kind
    {
        // Takes the write lock when it begins (BEGIN IMMEDIATE): another program's lock is
        // waited for once, up to the busy timeout, before anything is read or written.
        Write,
        // Reads only: holds SQLite's read lock from the first read to the end, so that every
        // read sees the same ledger. Another program may still read meanwhile.
        Read
    };

    explicit Transaction(QSqlDatabase db = QSqlDatabase::database(), Kind kind = Write);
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

    // Whether the connection still holds a transaction that a refused rollback left open
    // (it is ended before the next transaction on the connection begins).
    static bool hasAbandoned(const QSqlDatabase &db);
    // Tries to end such a transaction now: true when none is left.
    static bool endAbandoned(QSqlDatabase db);

private:
    QSqlDatabase db_;
    QString connection_;
    QByteArray name_;
    QSqlError error_;
    bool active_ = false;
    bool outermost_ = false;
};

} // namespace kel

#endif // KEL_TRANSACTION_H
