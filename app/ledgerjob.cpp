#include "app/ledgerjob.h"

#include "frame/workprogress.h"
#include "ledger/ledgerconnection.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace {

// Below this, a change takes a fraction of a second on the window's own connection.
qint64 workerThreshold = 20000;

} // namespace

qint64 LedgerJob::threshold()
{
    return workerThreshold;
}

void LedgerJob::setThreshold(qint64 results)
{
    workerThreshold = results;
}

LedgerJob::Outcome LedgerJob::run(QWidget *parent, TakeModel *takes, qint64 size,
                                  const QString &label, const Job &job)
{
    const QString path = takes->database().databaseName();
    if (size < workerThreshold || path.isEmpty() || path == QLatin1String(":memory:")) {
        if (job(*takes))
            return DONE;
        return takes->lastFailureWasLock() ? LOCKED : FAILED;
    }

    // The window's connection lets go of the rows it was reading: an open read would keep
    // the worker's change from being written (SQLite lets no writer finish while another
    // connection reads). The model reads the table again once the change is over.
    QSqlQuery reading = takes->query();
    reading.finish();

    const LedgerConnection::Tables tables = LedgerConnection::tablesOf(*takes);
    const int busyTimeout = kel::SqliteDb::busyTimeout();
    std::atomic<bool> cancel{false};
    std::atomic<bool> locked{false};
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);

    // Nothing else changes the ledger meanwhile: the window waits for the dialog.
    kel::WorkProgress dialog(parent ? parent->window()->windowTitle() : QString(), label, 0,
                             parent);
    dialog.setMinimumDuration(300);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&] {
        cancel = true;
        dialog.setLabelText(tr("Cancelling…"));
    });
    dialog.setValue(0);

    watcher.setFuture(QtConcurrent::run([&, path, tables, busyTimeout]() {
        LedgerConnection connection(path, tables, busyTimeout, &cancel);
        if (!connection.isOpen())
            return false;
        const bool done = job(*connection.takes());
        if (!done)
            locked = connection.takes()->lastFailureWasLock();
        return done;
    }));
    if (!watcher.isFinished())
        loop.exec();
    dialog.hide();

    const bool done = watcher.future().result();
    takes->select();
    if (done)
        return DONE;
    if (cancel)
        return CANCELLED;
    return locked ? LOCKED : FAILED;
}
