#ifndef SKRWINDOWTESTING_H
#define SKRWINDOWTESTING_H

// Shared fixture pieces for the main-window tests: a window that records what it writes to
// the output panel, a recorder that answers message boxes, and the fixture that gives each
// test function a home folder of its own with both of them.

#include "app/skrwindow.h"
#include "frame/dialogseam.h"
#include "frame/outputdockwidget.h"
#include "ranasnobody.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <unistd.h>

// The real main window; every message it writes to the output panel is also kept in order.
class RecordingWindow : public SKRWindow
{
public:
    using SKRWindow::out;
    using SKRWindow::SKRWindow;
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
    // The facts below the text; empty for a box without them.
    QString informativeText;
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
                         box.defaultButton() != nullptr, box.parentWidget() != nullptr,
                         box.informativeText()});
            if (box.icon() == QMessageBox::Question)
                return int(answers.isEmpty() ? QMessageBox::No : answers.takeFirst());
            return int(QMessageBox::Ok);
        });
    }
};

// The setup of one main-window test function: HOME points at a new temporary folder, so the
// window finds no database and no per-user settings there, and a fresh box recorder answers
// the message boxes. A test class derives from QObject first and from this class second,
// calls enterNewHome() from init() and leaveHome() from cleanup().
class SKRWindowFixture
{
protected:
    // Points HOME at a new temporary folder and installs a fresh box recorder. False, with
    // HOME unchanged, if the folder could not be made.
    bool enterNewHome()
    {
        savedHome_ = qgetenv("HOME");
        home_ = std::make_unique<QTemporaryDir>();
        if (!home_->isValid())
            return false;
        qputenv("HOME", QFile::encodeName(home_->path()));
        boxes_ = BoxRecorder();
        boxes_.install();
        return true;
    }

    // Removes the dialog handlers and points HOME back where it was.
    void leaveHome()
    {
        kel::DialogSeam::clearHandlers();
        qputenv("HOME", savedHome_);
    }

    // Creates the window and shows it.
    void showNewWindow(const QString &startLedger = QString())
    {
        window_ = startLedger.isEmpty() ? new RecordingWindow : new RecordingWindow(startLedger);
        window_->show();
    }

    std::unique_ptr<QTemporaryDir> home_;
    QByteArray savedHome_;
    QPointer<RecordingWindow> window_;
    BoxRecorder boxes_;
};

#endif // SKRWINDOWTESTING_H
