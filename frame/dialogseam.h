#ifndef KEL_DIALOGSEAM_H
#define KEL_DIALOGSEAM_H

#include <QString>
#include <functional>

class QDialog;
class QFileDialog;
class QMessageBox;
class QWidget;

namespace kel {

// Every modal message box and dialog of the program is run through these functions.
// Normally they just exec() the dialog. A test installs a handler instead: the handler
// receives the fully configured dialog, may inspect its title, text and buttons, and
// returns the answer, so no nested event loop is ever entered.
class DialogSeam
{
public:
    // Returns the QMessageBox::StandardButton that was chosen.
    using MessageBoxHandler = std::function<int(QMessageBox &box)>;
    // Returns the chosen file path, or an empty string for a cancelled dialog.
    using FileDialogHandler = std::function<QString(QFileDialog &dialog)>;
    // Returns the dialog's result code (QDialog::Accepted or QDialog::Rejected).
    using DialogHandler = std::function<int(QDialog &dialog)>;

    static int execMessageBox(QMessageBox &box);
    static QString execFileDialog(QFileDialog &dialog);
    static int execDialog(QDialog &dialog);

    // A critical box with one OK button.
    static void critical(QWidget *parent, const QString &title, const QString &text);
    // A question with Yes and No and no default button; true only for Yes.
    static bool askYesNo(QWidget *parent, const QString &title, const QString &text);
    // The same question with the facts behind it as the box's informative text, below it.
    static bool askYesNo(QWidget *parent, const QString &title, const QString &text,
                         const QString &informativeText);

    static void setMessageBoxHandler(MessageBoxHandler handler);
    static void setFileDialogHandler(FileDialogHandler handler);
    static void setDialogHandler(DialogHandler handler);
    // Removes every handler, so dialogs are shown for real again.
    static void clearHandlers();
};

} // namespace kel

#endif // KEL_DIALOGSEAM_H
