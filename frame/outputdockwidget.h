#ifndef KEL_OUTPUTDOCKWIDGET_H
#define KEL_OUTPUTDOCKWIDGET_H

#include <QDockWidget>
#include <QTextCharFormat>
#include <QTextCursor>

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
