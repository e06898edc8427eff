/*
 * Builds the output dock around a read-only text edit and one kept cursor through which out()
 * appends styled paragraphs and clearOutput() empties the log. The normal, warning and error
 * formats are copies of a 10-point base, while the heading format is set up on its own at 12
 * points bold. The custom context menu adds saving and clearing, both disabled while the document
 * is empty; saving picks a file through the dialog seam and writes it with QSaveFile.
 */
#include "outputdockwidget.h"

#include "dialogseam.h"

#include <QAction>
#include <QBrush>
#include <QFileDialog>
#include <QFont>
#include <QMenu>
#include <QSaveFile>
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
    // A copy of the edit's cursor: out() and clearOutput() write through it, then hand it back
    // with setTextCursor().
    cursor_ = textEdit_->textCursor();

    QTextFrameFormat rootFormat = textEdit_->document()->rootFrame()->frameFormat();
    rootFormat.setMargin(10);
    textEdit_->document()->rootFrame()->setFrameFormat(rootFormat);

    textEdit_->ensureCursorVisible();
    setWidget(textEdit_);
    textEdit_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(textEdit_, &QWidget::customContextMenuRequested, this,
            &OutputDockWidget::onContextMenuRequested);

    baseFormat_.setFontPointSize(10.0);
    // Copied before the changes below, so each format differs from the base only in its own
    // change: red for errors, italic for warnings, none for normal text.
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
    // A heading gets two block breaks, leaving an empty paragraph after it; other messages get
    // one.
    if (type == OUTPUT_HEADING)
        cursor_.insertBlock();
    cursor_.insertBlock();

    // The log is read-only, but the user may have clicked elsewhere in it: always
    // continue from the end and bring the newest line into view.
    cursor_.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    textEdit_->setTextCursor(cursor_);
}

QMenu *OutputDockWidget::createContextMenu(const QPoint &pos)
{
    QMenu *menu = textEdit_->createStandardContextMenu(pos);
    menu->addSeparator();
    QAction *save = menu->addAction(tr("Save Output As\u2026"));
    connect(save, &QAction::triggered, this, &OutputDockWidget::saveOutputAs);
    QAction *clear = menu->addAction(tr("Clear"));
    connect(clear, &QAction::triggered, this, &OutputDockWidget::clearOutput);
    const bool empty = textEdit_->document()->isEmpty();
    save->setEnabled(!empty);
    clear->setEnabled(!empty);
    return menu;
}

void OutputDockWidget::onContextMenuRequested(const QPoint &pos)
{
    QMenu *menu = createContextMenu(pos);
    // popup() returns at once, so the menu deletes itself once it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(textEdit_->viewport()->mapToGlobal(pos));
}

bool OutputDockWidget::saveOutputAs()
{
    QFileDialog dialog(this, tr("Save Output As"), QString(), tr("Text files (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    const QString path = DialogSeam::execFileDialog(dialog);
    if (path.isEmpty())
        return false;
    // Written beside the target and renamed over it only when complete.
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Text);
    if (written) {
        const QByteArray text = textEdit_->toPlainText().toUtf8();
        // A short write or a failed commit counts as failure; cancelWriting() then discards the
        // partial file, so the target is left as it was.
        written = file.write(text) == text.size() && file.commit();
    }
    if (!written) {
        file.cancelWriting();
        DialogSeam::critical(this, windowTitle(), tr("Unable to write output file."));
    }
    return written;
}

void OutputDockWidget::clearOutput()
{
    // The document stays, with its margins; only its text goes.
    cursor_.select(QTextCursor::Document);
    // Removing the whole selection leaves one empty block, at which the cursor ends.
    cursor_.removeSelectedText();
    cursor_.movePosition(QTextCursor::End, QTextCursor::MoveAnchor);
    textEdit_->setTextCursor(cursor_);
}

} // namespace kel
