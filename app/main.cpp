#include "app/skrwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KEL"));
    QApplication::setApplicationName(QStringLiteral("skr"));
    QApplication::setOrganizationDomain(QStringLiteral("shockledger.example.org"));

    // The window deletes itself when it is closed; closing it ends the event loop.
    auto *window = new SKRWindow;
    if (window->ledgerInUseElsewhere()) {
        // Another copy has the ledger: leave without showing or saving anything.
        delete window;
        return 1;
    }
    window->show();
    return app.exec();
}
