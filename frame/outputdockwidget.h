#ifndef KEL_OUTPUTDOCKWIDGET_H
#define KEL_OUTPUTDOCKWIDGET_H

#include <QDockWidget>
#include <QTextCharFormat>
#include <QTextCursor>

class QMenu;
class QPoint;
class QTextEdit;

namespace kel {

// The "Output" dock: a read-only rich-text log in which each message becomes one
// paragraph styled by its type. New messages always go to the end of the log, and the
// view follows them.
class OutputDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    enum OutputType
    {
        OUTPUT_NORMAL = 0,
        OUTPUT_WARNING = 1,
        OUTPUT_ERROR = 2,
        OUTPUT_HEADING = 3
    };
    Q_ENUM(OutputType)

    explicit OutputDockWidget(QWidget *parent = nullptr);

    // Appends msg as a paragraph in the format of type; any unknown type is written as
    // normal text. A heading is followed by an empty paragraph.
    void out(const QString &msg, OutputType type);

    QTextEdit *textEdit() const { return textEdit_; }

    // The log's menu: the text edit's own (Copy, Select All) with "Save Output As…" and
    // "Clear" after them. The caller owns it.
    QMenu *createContextMenu(const QPoint &pos);

public slots:
    // Asks for a file (through the dialog seam) and writes the log to it as plain text.
    // False when cancelled or when the file could not be written (the user is told).
    bool saveOutputAs();
    // Empties the log.
    void clearOutput();

private slots:
    void onContextMenuRequested(const QPoint &pos);

private:
    QTextEdit *textEdit_ = nullptr;
    QTextCursor cursor_;
    QTextCharFormat headingFormat_;
    QTextCharFormat baseFormat_;
    QTextCharFormat normalFormat_;
    QTextCharFormat errorFormat_;
    QTextCharFormat warningFormat_;
};

} // namespace kel

#endif // KEL_OUTPUTDOCKWIDGET_H
