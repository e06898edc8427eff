#include "app/outputfile.h"

#include "frame/dialogseam.h"
#include "inputs/skrsettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

OutputFile::Outcome OutputFile::write(const QString &path, const Writer &writer,
                                      QIODevice::OpenMode mode)
{
    QSaveFile file(path);
    const QFileInfo target(path);
    if (target.isFile() && target.isWritable() && !QFileInfo(target.absolutePath()).isWritable())
        file.setDirectWriteFallback(true);
    if (!file.open(mode | QIODevice::WriteOnly))
        return OPEN_FAILED;
    if (!writer(file, path) || !file.commit()) {
        file.cancelWriting();
        return WRITE_FAILED;
    }
    return WRITTEN;
}

QString OutputFile::save(QWidget *parent, const QString &boxTitle, const Request &request,
                         const Writer &writer)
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
    if (path.isEmpty())
        return QString();

    switch (write(path, writer, request.mode)) {
    case OPEN_FAILED:
        kel::DialogSeam::critical(parent, boxTitle, request.openFailure);
        return QString();
    case WRITE_FAILED:
        kel::DialogSeam::critical(parent, boxTitle, request.writeFailure);
        return QString();
    case WRITTEN:
        break;
    }
    settings.setDirOfPath(SKRSettings::LAST_OUTPUT_DIR, path);
    return path;
}
