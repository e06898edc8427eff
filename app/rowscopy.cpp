#include "app/rowscopy.h"

#include "frame/dialogseam.h"
#include "frame/workprogress.h"
#include "ledger/takemodel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPromise>
#include <QSqlDatabase>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

RowsCopy::RowsCopy(QWidget *parent) : QObject(parent), parent_(parent) {}

RowsCopy::~RowsCopy()
{
    if (watcher_) {
        *cancel_ = true;
        watcher_->waitForFinished();
    }
}

void RowsCopy::cancel()
{
    if (cancel_)
        *cancel_ = true;
}

void RowsCopy::start(const TakeModel *ledger, const QList<LedgerExport::RowRange> &ranges,
                     const QList<int> &columns, const QString &header)
{
    if (!ledger || watcher_)
        return;
    cancel_.reset();
    const LedgerExport exporter = ledger->exporter();
    const QSqlDatabase database = ledger->database();
    const QString path = database.databaseName();
    if (path.isEmpty() || path == QLatin1String(":memory:")) {
        QString text = header;
        end(text, exporter.shownRows(database, ranges, columns, &text));
        return;
    }

    const int total = LedgerExport::rowCount(ranges);
    // The selection stays what was copied: the window waits for the dialog.
    auto *dialog = new kel::WorkProgress(QGuiApplication::applicationDisplayName(),
                                         tr("Copying the selected results…"), total, parent_);

    cancel_ = std::make_shared<std::atomic<bool>>(false);
    watcher_ = std::make_unique<QFutureWatcher<QString>>();
    QFutureWatcher<QString> *watcher = watcher_.get();
    connect(watcher, &QFutureWatcherBase::progressValueChanged, dialog, &QProgressDialog::setValue);
    connect(dialog, &QProgressDialog::canceled, this, &RowsCopy::cancel);
    // The status travels beside the text: a copy stopped or failed has no result.
    auto status = std::make_shared<LedgerExport::Status>();
    connect(watcher, &QFutureWatcherBase::finished, this, [this, dialog, status] {
        dialog->hide();
        dialog->deleteLater();
        // The watcher goes once its signal has been delivered.
        QFutureWatcher<QString> *done = watcher_.release();
        done->deleteLater();
        const QString text = done->future().resultCount() > 0 ? done->result() : QString();
        end(text, *status);
    });
    watcher->setFuture(QtConcurrent::run([exporter, path, ranges, columns, header, status,
                                          cancel = cancel_](QPromise<QString> &promise) {
        QString text = header;
        *status = exporter.shownRowsOfFile(path, ranges, columns, &text, cancel.get(),
                                           [&promise](int done, int total) {
                                               promise.setProgressRange(0, total);
                                               promise.setProgressValue(done);
                                           });
        if (status->ok && !status->canceled)
            promise.addResult(std::move(text));
    }));
}

void RowsCopy::end(const QString &text, const LedgerExport::Status &status)
{
    if (status.canceled || (cancel_ && cancel_->load())) {
        emit finished(false);
        return;
    }
    if (!status.ok) {
        kel::DialogSeam::critical(parent_, QGuiApplication::applicationDisplayName(),
                                  tr("The selected results cannot be read: nothing was copied."));
        emit finished(false);
        return;
    }
    QGuiApplication::clipboard()->setText(text);
    emit finished(true);
}
