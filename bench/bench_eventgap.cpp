// How long the window stays without events during each command on a long ledger.
//
// A command that runs on the user-interface thread freezes the window: no repaint, no key, no
// Cancel. This benchmark runs the real main window over a ledger of --rows results (default
// 1,000,000) and, while each command runs, lets a timer tick every 5 ms; the longest time
// between two ticks is the longest freeze the user sees. Each command is triggered from the
// event loop, as a click would, and counts as finished when the window has written its status
// line and no progress dialog is left (a command with nothing to report finishes when its
// events are handled). Every figure is printed; the goal is at most 200 ms for each.
//
// The home is a fresh temporary folder (HOME and XDG_CONFIG_HOME point at it before anything
// reads them). The first window creates the ledger; the results are then written by a
// connection of its own, so the next start finds a file changed since the program closed it:
// the first command measured is that start (the whole check of the file).
//
//   bench_eventgap [--rows=N] [--commands=name,name,...]
//
// Commands (in this order): start, chart, end, home, selectall, copy, save, export, verify,
// pdf, store, clear, undoclear.
#include "app/resultsview.h"
#include "app/seasonchart.h"
#include "app/skrwindow.h"
#include "benchledger.h"
#include "frame/dialogseam.h"
#include "frame/kelmainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace {

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_eventgap: %s\n", what.c_str());
    std::exit(1);
}

// The longest time between two ticks of a 5 ms timer, from start() to stop().
class GapMeter
{
public:
    GapMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    double stop()
    {
        tick();
        timer_.stop();
        return double(longest_) / 1e9;
    }

private:
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

QAction *actionNamed(const QMenuBar *bar, const QString &text)
{
    for (QAction *menuAction : bar->actions()) {
        QMenu *menu = menuAction->menu();
        if (!menu)
            continue;
        for (QAction *action : menu->actions()) {
            if (kel::KelMainWindow::withoutAccessKey(action->text()) == text)
                return action;
        }
    }
    fail("no menu entry \"" + text.toStdString() + "\"");
}

bool progressShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<QProgressDialog *>(widget))
            return true;
    }
    for (QProgressDialog *dialog :
         QApplication::activeWindow()
             ? QApplication::activeWindow()->findChildren<QProgressDialog *>()
             : QList<QProgressDialog *>()) {
        if (dialog->isVisible())
            return true;
    }
    return false;
}

struct Command
{
    const char *name;
    const char *what;
    std::function<void()> trigger;
    // Whether the command ends with a status line (the finish is then that line).
    bool endsWithStatus = true;
    // Otherwise, when given, what is true once it is done.
    std::function<bool()> done = {};
};

} // namespace

int main(int argc, char **argv)
{
    int rows = 1000000;
    QStringList only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--commands=", 11) == 0)
            only = QString::fromLatin1(argv[i] + 11).split(QLatin1Char(','));
        else
            fail(std::string("unknown argument ") + argv[i]);
    }
    if (rows <= 0)
        fail("--rows wants a positive count");

    QTemporaryDir home;
    if (!home.isValid())
        fail("cannot create a temporary folder");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own names: its settings and ledger are found by them.
    QApplication::setOrganizationName(QStringLiteral("KEL"));
    QApplication::setApplicationName(QStringLiteral("skr"));
    QApplication::setOrganizationDomain(QStringLiteral("shockledger.example.org"));

    const QString outputs = home.path() + QStringLiteral("/outputs");
    QDir().mkpath(outputs);
    QString ledgerPath;
    {
        // The first start creates the ledger and closes it cleanly.
        SKRWindow first;
        ledgerPath = first.ledgerPath();
    }
    std::printf("Writing %d results...\n", rows);
    std::fflush(stdout);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "fill");
        db.setDatabaseName(ledgerPath);
        if (!db.open() || !db.transaction() || !insertBenchResults(db, rows) || !db.commit())
            fail("cannot write the results");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    // Questions are answered Yes, other boxes OK, file dialogs with a new file in the outputs.
    int fileSerial = 0;
    kel::DialogSeam::setMessageBoxHandler([](QMessageBox &box) {
        return int(box.icon() == QMessageBox::Question ? QMessageBox::Yes : QMessageBox::Ok);
    });
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &dialog) {
        const QString suffix =
            dialog.defaultSuffix().isEmpty() ? QStringLiteral("out") : dialog.defaultSuffix();
        return QStringLiteral("%1/file%2.%3").arg(outputs).arg(++fileSerial).arg(suffix);
    });
    kel::DialogSeam::setDialogHandler([](QDialog &) { return int(QDialog::Accepted); });

    std::unique_ptr<SKRWindow> window;
    const auto key = [&](int code, Qt::KeyboardModifiers modifiers) {
        QTableView *table = window->resultsView() ? window->resultsView()->table() : nullptr;
        if (!table)
            fail("no results table");
        table->setFocus();
        QTest::keyClick(table, Qt::Key(code), modifiers);
    };
    const auto menu = [&](const char *text) {
        actionNamed(window->menuBar(), QString::fromUtf8(text))->trigger();
    };
    const QList<Command> commands = {
        {"meter", "Check of the meter: 300 ms of work", [] { QThread::msleep(300); }, false},
        {"start", "Start on a ledger changed since the program closed it",
         [&] {
             window = std::make_unique<SKRWindow>();
             window->resize(1280, 800);
             window->show();
         },
         false},
        {"chart", "Open the Season Chart (read in the background)", [&] { menu("Season Chart"); },
         false,
         [&] {
             const SeasonChart *chart = window->findChild<SeasonChart *>();
             return chart && chart->isVisible() && !chart->isReading();
         }},
        {"end", "Ctrl+End in the results table", [&] { key(Qt::Key_End, Qt::ControlModifier); },
         false},
        {"home", "Ctrl+Home in the results table", [&] { key(Qt::Key_Home, Qt::ControlModifier); },
         false},
        {"selectall", "Select All rows", [&] { key(Qt::Key_A, Qt::ControlModifier); }, false},
        {"copy", "Copy every row",
         [&] {
             QApplication::clipboard()->clear();
             key(Qt::Key_C, Qt::ControlModifier);
         },
         false, [] { return !QApplication::clipboard()->text().isEmpty(); }},
        {"save", "Save (CSV)", [&] { menu("Save"); }},
        {"export", "Export Ledger with Inputs", [&] { menu("Export Ledger with Inputs\u2026"); }},
        {"verify", "Verify Selected Results (all)", [&] { menu("Verify Selected Results"); }},
        {"pdf", "Export Report as PDF (all)", [&] { menu("Export Report as PDF\u2026"); }},
        {"store", "Run Analysis (a result at the end)", [&] { menu("Run Analysis"); }},
        {"clear", "Clear All", [&] { menu("Clear All Results"); }},
        {"undoclear", "Undo Clear All", [&] { window->undoStack()->undo(); }, false,
         [&] { return window->takesModel()->rowCount() > 0; }},
    };

    std::printf("\nLongest time without events, %d results (goal: at most 200 ms):\n", rows);
    GapMeter meter;
    for (const Command &command : commands) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(command.name)))
            continue;
        if (!window && std::strcmp(command.name, "start") != 0) {
            window = std::make_unique<SKRWindow>();
            window->resize(1280, 800);
            window->show();
            QTest::qWait(200);
        }
        // The results commands act on the results sub-window, as when the user works in it.
        if (window && std::strcmp(command.name, "chart") != 0) {
            QMdiSubWindow *results = window->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
            results->show();
            window->mdiArea()->setActiveSubWindow(results);
            QApplication::processEvents();
        }
        QString status;
        QMetaObject::Connection watch;
        if (window)
            watch = QObject::connect(window->statusBar(), &QStatusBar::messageChanged,
                                     [&](const QString &text) {
                                         // "Writing …" says a command goes on.
                                         if (!text.isEmpty() && !text.endsWith(QChar(0x2026)))
                                             status = text;
                                     });
        QElapsedTimer wall;
        bool triggered = false;
        meter.start();
        wall.start();
        QTimer::singleShot(0, [&] {
            command.trigger();
            triggered = true;
        });
        // Until the command has said it is done and no progress dialog is left, then the
        // events it left behind (a chart built in the background, a repaint).
        const qint64 limit = 15 * 60 * 1000;
        while (wall.elapsed() < limit) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!triggered || progressShown())
                continue;
            if (command.endsWithStatus && status.isEmpty())
                continue;
            if (command.done && !command.done())
                continue;
            break;
        }
        const qint64 settleFrom = wall.elapsed();
        while (wall.elapsed() - settleFrom < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        const double gap = meter.stop();
        QObject::disconnect(watch);
        std::printf("  %-52s %8.0f ms   (command %.2f s)%s\n", command.what, gap * 1e3,
                    double(settleFrom) / 1e3, gap > 0.2 ? "   OVER" : "");
        if (!status.isEmpty())
            std::printf("      status: %s\n", status.toUtf8().constData());
        std::fflush(stdout);
        if (std::strcmp(command.name, "start") == 0 && !window->resultsView())
            fail("the window did not start");
    }
    window.reset();
    kel::DialogSeam::clearHandlers();
    return 0;
}
