#ifndef LEDGERCONNECTION_H
#define LEDGERCONNECTION_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

class TakeModel;

// A connection of its own to a ledger file, for one long change on a worker thread (a clear
// of a long ledger, its undo): a takes model over it, set up like the program's own (the same
// tables of inputs and removals), runs the change with the model's own code, so it is the
// same change, bit for bit, as on the window's connection. A cancel flag interrupts a long
// statement: the statement fails, the model's transaction is rolled back and the ledger is
// left as it was.
//
// Made, used and destroyed on one thread: a database connection belongs to the thread that
// opened it.
class LedgerConnection
{
public:
    // The tables of a takes model: read on its own thread, handed to the worker.
    struct Tables
    {
        QByteArray takes;
        QByteArray inputs;
        QByteArray removed;
        QByteArray records = QByteArray();
        QByteArray removedRecords = QByteArray();
    };
    static Tables tablesOf(const TakeModel &model);

    // Opens the file with the given wait for another connection's lock, with a takes model
    // over the tables. cancel (may be null): set from any thread to interrupt.
    LedgerConnection(const QString &path, const Tables &tables, int busyTimeoutMs,
                     const std::atomic<bool> *cancel);
    ~LedgerConnection();
    LedgerConnection(const LedgerConnection &) = delete;
    LedgerConnection &operator=(const LedgerConnection &) = delete;

    // Whether the file could be opened; takes() is null otherwise.
    bool isOpen() const { return takes_ != nullptr; }
    TakeModel *takes() const { return takes_.get(); }

private:
    QString connection_;
    std::unique_ptr<TakeModel> takes_;
};

#endif // LEDGERCONNECTION_H
