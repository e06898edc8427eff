#ifndef SKRWINDOWTESTING_H
#define SKRWINDOWTESTING_H

// Shared fixture pieces for the main-window tests: a window that records what it writes to
// the output panel, and a recorder that answers message boxes.

#include "app/skrwindow.h"
#include "frame/dialogseam.h"
#include "frame/outputdockwidget.h"

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>

// The real main window; every message it writes to the output panel is also kept in order.
class RecordingWindow : public SKRWindow
{
public:
    using SKRWindow::out;
    QList<QPair<int, QString>> outputs;

protected:
    void out(const QString &msg, kel::OutputDockWidget::OutputType type) override
    {
        outputs.append({int(type), msg});
        SKRWindow::out(msg, type);
    }
};

// One message box as the window configured it.
struct SeenBox
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool hasDefaultButton;
    bool hasParent;
};

// Answers message boxes: questions from a queue of answers (No once it is empty), every other
// box with OK. Keeps each box it was shown.
class BoxRecorder
{
public:
    QList<SeenBox> seen;
    QList<QMessageBox::StandardButton> answers;

    void install()
    {
        kel::DialogSeam::setMessageBoxHandler([this](QMessageBox &box) {
            seen.append({box.icon(), box.windowTitle(), box.text(), box.standardButtons(),
                         box.defaultButton() != nullptr, box.parentWidget() != nullptr});
            if (box.icon() == QMessageBox::Question)
                return int(answers.isEmpty() ? QMessageBox::No : answers.takeFirst());
            return int(QMessageBox::Ok);
        });
    }
};

#endif // SKRWINDOWTESTING_H
