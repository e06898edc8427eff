#ifndef LEDGERJOB_H
#define LEDGERJOB_H

#include <QCoreApplication>
#include <QString>

#include <functional>

class QWidget;
class TakeModel;

// A change of a long ledger (a clear, its undo and redo) made on a worker thread, through a
// connection of its own to the file and a takes model over it that runs the same code as the
// window's. The window waits behind a window-modal progress dialog: it keeps repainting, and
// Cancel interrupts the change, which is then rolled back in full. When the change is over,
// the window's model reads the ledger again. A short change, or a ledger that is not a file
// (an in-memory one), is made at once on the window's own model.
class LedgerJob
{
    Q_DECLARE_TR_FUNCTIONS(LedgerJob)

public:
    // The change, given the model to make it with (the window's, or the worker's own).
    using Job = std::function<bool(TakeModel &takes)>;

    enum Outcome
    {
        DONE,
        // The database refused; the ledger is as it was.
        FAILED,
        // Refused because another program holds a lock on the file.
        LOCKED,
        // The user cancelled; the ledger is as it was.
        CANCELLED
    };

    // Makes the change. size: how many results it moves (decides whether it goes to a worker);
    // label: what the progress dialog says.
    static Outcome run(QWidget *parent, TakeModel *takes, qint64 size, const QString &label,
                       const Job &job);

    // Changes of at least this many results go to a worker. Tests lower it.
    static qint64 threshold();
    static void setThreshold(qint64 results);
};

#endif // LEDGERJOB_H
