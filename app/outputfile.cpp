#include "app/outputfile.h"

#include "frame/dialogseam.h"
#include "inputs/skrsettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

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

} // namespace

OutputFile::Outcome OutputFile::write(const QString &path, const Writer &writer,
                                      QIODevice::OpenMode mode)
{
    QSaveFile file(path);
    const QFileInfo target(path);
    if (target.isFile() && target.isWritable() && !QFileInfo(target.absolutePath()).isWritable())
        file.setDirectWriteFallback(true);
    if (!file.open(mode | QIODevice::WriteOnly))
        return OPEN_FAILED;
    // The file converts line ends for a text mode; the writer's device passes bytes on as
    // they are.
    CheckedWrites device(&file);
    device.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    bool written = writer(device, path);
    device.close();
    // The file keeps the last bytes in a buffer of its own. They are written here, before the
    // commit: a commit that has to write them itself renames the file over the old one even
    // when they did not all go in, and only then reports the failure.
    written = written && !device.failed() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written || !file.commit()) {
        file.cancelWriting();
        return WRITE_FAILED;
    }
    return WRITTEN;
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

OutputFile::Outcome OutputFile::saveFile(QWidget *parent, const QString &boxTitle,
                                         const Request &request, const Writer &writer,
                                         QString *chosen)
{
    SKRSettings &settings = SKRSettings::instance();
    const QString proposed =
        QFileInfo(QDir(settings.value(SKRSettings::LAST_OUTPUT_DIR).toString()),
                  request.defaultName)
            .absoluteFilePath();
    QFileDialog dialog(parent, request.caption, proposed, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (request.listView)
        dialog.setViewMode(QFileDialog::List);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    const QString path = kel::DialogSeam::execFileDialog(dialog);
    *chosen = path;
    if (path.isEmpty())
        return CANCELLED;

    const Outcome outcome = write(path, writer, request.mode);
    switch (outcome) {
    case OPEN_FAILED:
        kel::DialogSeam::critical(parent, boxTitle, request.openFailure);
        return outcome;
    case WRITE_FAILED:
        kel::DialogSeam::critical(parent, boxTitle, request.writeFailure);
        return outcome;
    case WRITTEN:
    case CANCELLED:
        break;
    }
    settings.setDirOfPath(SKRSettings::LAST_OUTPUT_DIR, path);
    return outcome;
}
