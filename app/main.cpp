#include "app/skrwindow.h"
#include "frame/frameresources.h"
#include "storage/singletons.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KEL"));
    QApplication::setApplicationName(QStringLiteral("skr"));
    QApplication::setOrganizationDomain(QStringLiteral("shockledger.example.org"));
    // The icon of every window, and the one the desktop matches to the program's menu entry.
    QApplication::setWindowIcon(kel::applicationIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.shockledger"));

    // One optional argument: the ledger file to open (as the desktop passes a file the user
    // opens with the program) in place of the one opened last.
    QCommandLineParser arguments;
    arguments.setApplicationDescription(
        QApplication::translate("main", "Computes the fish take of underwater blasts and keeps "
                                        "the season's ledger for the permit."));
    arguments.addHelpOption();
    arguments.addPositionalArgument(QStringLiteral("ledger"),
                                    QApplication::translate("main", "The ledger file to open."),
                                    QStringLiteral("[ledger]"));
    arguments.process(app);
    if (arguments.positionalArguments().size() > 1) {
        qCritical("%s", qPrintable(QApplication::translate("main", "Give at most one ledger.")));
        return 2;
    }
    const QString startLedger = arguments.positionalArguments().value(0);

    // The window deletes itself when it is closed; closing it ends the event loop.
    auto *window = new SKRWindow(startLedger);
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
