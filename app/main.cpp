#include "app/skrwindow.h"
#include "frame/frameresources.h"
#include "storage/singletons.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KEL"));
    QApplication::setApplicationName(QStringLiteral("skr"));
    QApplication::setOrganizationDomain(QStringLiteral("shockledger.example.org"));
    // The icon of every window, and the one the desktop matches to the program's menu entry.
    QApplication::setWindowIcon(kel::applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.shockledger"));

    // The window deletes itself when it is closed; closing it ends the event loop.
    auto *window = new SKRWindow;
    if (window->ledgerInUseElsewhere()) {
        // Another copy has the ledger and the user chose to quit rather than open or start
        // another one: leave without showing or saving anything.
        delete window;
        kel::Singletons::destroyAll();
        return 1;
    }
    window->show();
    const int status = app.exec();

    // The process-wide settings and database manager go while the application still exists.
    kel::Singletons::destroyAll();
    return status;
}
