#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName("KEL");
    QApplication::setApplicationName("skr");
    QApplication::setOrganizationDomain("shockledger.example.org");

    QMainWindow window;
    window.setWindowTitle("Shock Ledger");
    window.show();
    return app.exec();
}
