#include "app/outputfile.h"

#include "frame/dialogseam.h"
#include "frame/workprogress.h"
#include "inputs/skrsettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

// Passes every write on to the file and remembers one that the file did not take whole. A
// full disk or a file size limit can let a write through in part: the file reports the
// shorter count but no error of its own, and writers such as the PDF writer and the image
// writers go on and report success. What the writer was told is what decides.
class CheckedWrites : public QIODevice
{
public:
    explicit CheckedWrites(QIODevice *file) : file_(file) {}

    bool failed() const { return failed_; }

    bool seek(qint64 pos) override { return file_->seek(pos) && QIODevice::seek(pos); }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 length) override
    {
        // Nothing after a failed write: the file would have a gap in it.
        if (failed_)
            return -1;
        if (file_->write(data, length) != length) {
            failed_ = true;
            return -1;
        }
        return length;
    }

private:
    QIODevice *file_;
    bool failed_ = false;
};

// Writes the file at path through body, beside the target; a cancel seen once body returned
// leaves nothing.
OutputFile::Outcome writeThrough(const QString &path, QIODevice::OpenMode mode,
                                 const std::function<bool(QIODevice &)> &body,
                                 const std::atomic<bool> *cancel)
{
    QSaveFile file(path);
    const QFileInfo target(path);
    if (target.isFile() && target.isWritable() && !QFileInfo(target.absolutePath()).isWritable())
        file.setDirectWriteFallback(true);
    if (!file.open(mode | QIODevice::WriteOnly))
        return OutputFile::OPEN_FAILED;
    // The file converts line ends for a text mode; the writer's device passes bytes on as
    // they are.
    CheckedWrites device(&file);
    device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    bool written = body(device);
    device.close();
    if (cancel && cancel->load()) {
        file.cancelWriting();
        return OutputFile::CANCELLED;
    }
    // The file keeps the last bytes in a buffer of its own. They are written here, before the
    // commit: a commit that has to write them itself renames the file over the old one even
    // when they did not all go in, and only then reports the failure.
    written = written && !device.failed() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written || !file.commit()) {
        file.cancelWriting();
        return OutputFile::WRITE_FAILED;
    }
    return OutputFile::WRITTEN;
}

} // namespace

OutputFile::Outcome OutputFile::write(const QString &path, const Writer &writer,
                                      QIODevice::OpenMode mode)
{
    return writeThrough(
        path, mode, [&](QIODevice &device) { return writer(device, path); }, nullptr);
}

OutputFile::Outcome OutputFile::write(const QString &path, const ThreadWriter &writer,
                                      QIODevice::OpenMode mode, const std::atomic<bool> &cancel,
                                      const Progress &progress)
{
    return writeThrough(
        path, mode, [&](QIODevice &device) { return writer(device, cancel, progress); }, &cancel);
}

OutputFile::BackgroundWrite OutputFile::writeInBackground(const QString &path, ThreadWriter writer,
                                                          QIODevice::OpenMode mode)
{
    BackgroundWrite write;
    write.cancel = std::make_shared<std::atomic<bool>>(false);
    write.future = QtConcurrent::run([path, writer = std::move(writer), mode,
                                      cancel = write.cancel](QPromise<Outcome> &promise) {
        promise.addResult(
            OutputFile::write(path, writer, mode, *cancel, [&promise](int done, int total) {
                promise.setProgressRange(0, total);
                promise.setProgressValue(done);
            }));
    });
    return write;
}

void OutputFile::BackgroundWrite::cancelAndWait()
{
    if (cancel)
        *cancel = true;
    if (future.isValid())
        future.waitForFinished();
}

QString OutputFile::save(QWidget *parent, const QString &boxTitle, const Request &request,
                         const Writer &writer)
{
    QString path;
    return saveFile(parent, boxTitle, request, writer, &path) == WRITTEN ? path : QString();
}

QString OutputFile::statusText(Outcome outcome, const QString &path, const QString &command,
                               const QString &writtenText)
{
    const QString shown = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    switch (outcome) {
    case WRITTEN:
        return writtenText.arg(shown);
    case CANCELLED:
        return tr("%1 cancelled: nothing was written.").arg(command);
    case OPEN_FAILED:
    case WRITE_FAILED:
        break;
    }
    return tr("%1 failed: %2 was not written.").arg(command, shown);
}

QString OutputFile::askSavePath(QWidget *parent, const Request &request)
{
    const QString proposed =
        QFileInfo(QDir(SKRSettings::instance().value(SKRSettings::LAST_OUTPUT_DIR).toString()),
                  request.defaultName)
            .absoluteFilePath();
    QFileDialog dialog(parent, request.caption, proposed, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (request.listView)
        dialog.setViewMode(QFileDialog::List);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    return kel::DialogSeam::execFileDialog(dialog);
}

void OutputFile::reportFailure(QWidget *parent, const QString &boxTitle, const Request &request,
                               Outcome outcome)
{
    if (outcome == OPEN_FAILED)
        kel::DialogSeam::critical(parent, boxTitle, request.openFailure);
    else if (outcome == WRITE_FAILED)
        kel::DialogSeam::critical(parent, boxTitle, request.writeFailure);
}

OutputFile::Outcome OutputFile::saveFile(QWidget *parent, const QString &boxTitle,
                                         const Request &request, const Writer &writer,
                                         QString *chosen)
{
    const QString path = askSavePath(parent, request);
    *chosen = path;
    if (path.isEmpty())
        return CANCELLED;

    const Outcome outcome = write(path, writer, request.mode);
    reportFailure(parent, boxTitle, request, outcome);
    if (outcome == WRITTEN || outcome == CANCELLED)
        SKRSettings::instance().setDirOfPath(SKRSettings::LAST_OUTPUT_DIR, path);
    return outcome;
}

OutputFile::BackgroundWrite
OutputFile::saveFileInBackground(QWidget *parent, const QString &boxTitle, const Request &request,
                                 const ThreadWriter &writer, const QString &progressText,
                                 const std::function<void(Outcome, const QString &)> &done)
{
    const QString path = askSavePath(parent, request);
    if (path.isEmpty()) {
        done(CANCELLED, path);
        return BackgroundWrite();
    }

    BackgroundWrite write = writeInBackground(path, writer, request.mode);
    // Nothing changes what is written while it is written: the window waits for the dialog.
    auto *progress = new kel::WorkProgress(boxTitle, progressText, 0, parent);
    auto *watcher = new QFutureWatcher<Outcome>(progress);
    QObject::connect(watcher, &QFutureWatcherBase::progressRangeChanged, progress,
                     &QProgressDialog::setRange);
    QObject::connect(watcher, &QFutureWatcherBase::progressValueChanged, progress,
                     &QProgressDialog::setValue);
    QObject::connect(progress, &QProgressDialog::canceled, watcher,
                     [cancel = write.cancel] { *cancel = true; });
    QObject::connect(watcher, &QFutureWatcherBase::finished, progress,
                     [parent, boxTitle, request, path, done, progress, watcher] {
                         progress->hide();
                         progress->deleteLater();
                         const Outcome outcome =
                             watcher->future().resultCount() > 0 ? watcher->result() : CANCELLED;
                         reportFailure(parent, boxTitle, request, outcome);
                         if (outcome == WRITTEN)
                             SKRSettings::instance().setDirOfPath(SKRSettings::LAST_OUTPUT_DIR,
                                                                  path);
                         done(outcome, path);
                     });
    watcher->setFuture(write.future);
    return write;
}
