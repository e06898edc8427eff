/*
 * Routes every modal message box, file dialog and generic dialog through one process-wide set of
 * optional handlers. When a handler of the right kind is set, the configured dialog is passed to
 * it and its answer is returned instead of calling exec(); otherwise the dialog is executed for
 * real. critical and askYesNo build their boxes and go through execMessageBox, so an installed
 * handler answers them as well. Each setter replaces one handler, and clearHandlers resets all
 * three at once.
 */
#include "dialogseam.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kel {

namespace {

struct Handlers
{
    DialogSeam::MessageBoxHandler messageBox;
    DialogSeam::FileDialogHandler fileDialog;
    DialogSeam::DialogHandler dialog;
};

// One instance, created on first use and shared by every call of this file.
Handlers &handlers()
{
    static Handlers instance;
    return instance;
}

} // namespace

int DialogSeam::execMessageBox(QMessageBox &box)
{
    if (handlers().messageBox)
        return handlers().messageBox(box);
    box.exec();
    return box.standardButton(box.clickedButton());
}

QString DialogSeam::execFileDialog(QFileDialog &dialog)
{
    if (handlers().fileDialog)
        return handlers().fileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string when nothing was selected, the same answer as a cancelled
    // dialog.
    return dialog.selectedFiles().value(0);
}

int DialogSeam::execDialog(QDialog &dialog)
{
    if (handlers().dialog)
        return handlers().dialog(dialog);
    return dialog.exec();
}

void DialogSeam::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, parent);
    execMessageBox(box);
}

bool DialogSeam::askYesNo(QWidget *parent, const QString &title, const QString &text)
{
    return askYesNo(parent, title, text, QString());
}

bool DialogSeam::askYesNo(QWidget *parent, const QString &title, const QString &text,
                          const QString &informativeText)
{
    // No default button: a stray Return must not confirm a destructive command. Left alone,
    // a dialog makes its first auto-default button (here Yes) the default when it is shown.
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
    if (!informativeText.isEmpty())
        box.setInformativeText(informativeText);
    // Turning off auto-default on every push button leaves none of them to become the default when
    // the box is shown.
    for (QAbstractButton *button : box.buttons()) {
        if (auto *push = qobject_cast<QPushButton *>(button))
            push->setAutoDefault(false);
    }
    return execMessageBox(box) == QMessageBox::Yes;
}

void DialogSeam::setMessageBoxHandler(MessageBoxHandler handler)
{
    handlers().messageBox = std::move(handler);
}

void DialogSeam::setFileDialogHandler(FileDialogHandler handler)
{
    handlers().fileDialog = std::move(handler);
}

void DialogSeam::setDialogHandler(DialogHandler handler)
{
    handlers().dialog = std::move(handler);
}

void DialogSeam::clearHandlers()
{
    // Assigning a fresh Handlers empties all three functions together.
    handlers() = Handlers();
}

} // namespace kel
