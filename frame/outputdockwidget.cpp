#include "outputdockwidget.h"

#include <QBrush>
#include <QFont>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextFrameFormat>

namespace kel {

OutputDockWidget::OutputDockWidget(QWidget *parent)
    : QDockWidget(QStringLiteral("Output"), parent, Qt::WindowFlags())
{
    textEdit_ = new QTextEdit(this);
    textEdit_->setReadOnly(true);
    cursor_ = textEdit_->textCursor();

    QTextFrameFormat rootFormat = textEdit_->document()->rootFrame()->frameFormat();
    rootFormat.setMargin(10);
    textEdit_->document()->rootFrame()->setFrameFormat(rootFormat);

    textEdit_->ensureCursorVisible();
    setWidget(textEdit_);

    baseFormat_.setFontPointSize(10.0);
    errorFormat_ = baseFormat_;
    warningFormat_ = baseFormat_;
    normalFormat_ = baseFormat_;
    errorFormat_.setForeground(QBrush(Qt::red));
    warningFormat_.setFontItalic(true);
    headingFormat_.setFontPointSize(12.0);
    headingFormat_.setFontWeight(QFont::Bold);
}

void OutputDockWidget::out(const QString &msg, OutputType type)
{
    const QTextCharFormat *format = &normalFormat_;
    switch (type) {
    case OUTPUT_WARNING:
        format = &warningFormat_;
        break;
    case OUTPUT_ERROR:
        format = &errorFormat_;
        break;
    case OUTPUT_HEADING:
        format = &headingFormat_;
        break;
    default:
        break;
    }

    cursor_.insertText(msg, *format);
    if (type == OUTPUT_HEADING)
        cursor_.insertBlock();
    cursor_.insertBlock();

    // The log is read-only, but the user may have clicked elsewhere in it: always
    // continue from the end and bring the newest line into view.
    cursor_.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    textEdit_->setTextCursor(cursor_);
}

} // namespace kel
