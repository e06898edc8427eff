#ifndef OUTPUTFILE_H
#define OUTPUTFILE_H

#include <QCoreApplication>
#include <QIODevice>
#include <QString>

#include <functional>

class QWidget;

// A file the program writes for the user (an export, a picture, a report): asked for with the
// file dialog, starting in the remembered output folder, written beside its target and renamed
// over it only when complete, failures told in a critical box, and the folder remembered for
// the next time.
class OutputFile
{
    Q_DECLARE_TR_FUNCTIONS(OutputFile)

public:
    // Writes the contents to the open device (the file at path); false when it could not
    // write all of them.
    using Writer = std::function<bool(QIODevice &device, const QString &path)>;

    enum Outcome
    {
        WRITTEN,
        OPEN_FAILED,
        WRITE_FAILED,
        // The user cancelled the file dialog: nothing was written.
        CANCELLED
    };

    // What the user is asked and told.
    struct Request
    {
        QString caption;       // of the file dialog
        QString defaultName;   // proposed in the remembered output folder
        QString filter;        // the dialog's name filters
        QString defaultSuffix; // appended to a name typed without one
        bool listView = false; // the dialog shows a list rather than details
        QIODevice::OpenMode mode = QIODevice::WriteOnly;
        QString openFailure;  // the file cannot be opened
        QString writeFailure; // the writer or the final rename failed
    };

    // Writes the file at path. The writer writes into a file beside the target, which
    // replaces the target only when everything was written, so a failed write never leaves a
    // truncated file. An existing file that the user may write, in a folder where nothing
    // can be made beside it, is written in place instead: refusing it would refuse what a
    // plain write can do.
    static Outcome write(const QString &path, const Writer &writer,
                         QIODevice::OpenMode mode = QIODevice::WriteOnly);

    // Asks for the file, writes it and remembers its folder (LAST_OUTPUT_DIR). A failure is
    // shown in a critical box with the title boxTitle, and leaves the remembered folder as it
    // was. Returns the path written; empty when the dialog was cancelled or writing failed.
    static QString save(QWidget *parent, const QString &boxTitle, const Request &request,
                        const Writer &writer);
    // The same, saying what became of it: the outcome, with the file chosen in *path (empty
    // when the dialog was cancelled).
    static Outcome saveFile(QWidget *parent, const QString &boxTitle, const Request &request,
                            const Writer &writer, QString *path);

    // The status line that ends a command writing a file: written (writtenText, its %1 the
    // file), cancelled or failed, each naming the command.
    static QString statusText(Outcome outcome, const QString &path, const QString &command,
                              const QString &writtenText);
};

#endif // OUTPUTFILE_H
