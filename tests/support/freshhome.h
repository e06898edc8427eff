#ifndef TESTSUPPORT_FRESHHOME_H
#define TESTSUPPORT_FRESHHOME_H

#include "storage/singletons.h"

#include <QByteArray>
#include <QString>

class QTemporaryDir;

namespace testsupport {

// Points HOME and XDG_CONFIG_HOME (and the other XDG folders that Qt reads) at a new,
// empty temporary folder for the life of the object, so a test never reads or writes
// the real user's settings or database. Create it before the application object.
class FreshHome
{
public:
    FreshHome();
    ~FreshHome();
    FreshHome(const FreshHome &) = delete;
    FreshHome &operator=(const FreshHome &) = delete;

    // The temporary home folder.
    QString path() const;
    // HOME as it was before the first FreshHome replaced it.
    static QByteArray originalHome();

private:
    QTemporaryDir *dir_;
    QByteArray savedHome_;
    QByteArray savedConfig_;
    QByteArray savedData_;
    QByteArray savedCache_;
};

} // namespace testsupport

// Replaces QTEST_MAIN: gives the process a fresh home before the application object exists
// and runs the test headless unless a platform was chosen explicitly. After the test object,
// the process-wide objects (SKRSettings::instance(), SKRDbMgr::instance()) are destroyed while
// the application object still exists, as the program's main() does. SKR_TEST_MAIN makes a
// QApplication (the test includes <QApplication>); SKR_CORE_TEST_MAIN a QCoreApplication, for
// the tests of libraries that link no widgets.
#define SKR_TEST_MAIN_WITH(TestObject, Application)                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        testsupport::FreshHome freshHome;                                                          \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        Application app(argc, argv);                                                               \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        int status = 0;                                                                            \
        {                                                                                          \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            status = QTest::qExec(&tc, argc, argv);                                                \
        }                                                                                          \
        kel::Singletons::destroyAll();                                                             \
        return status;                                                                             \
    }
#define SKR_TEST_MAIN(TestObject) SKR_TEST_MAIN_WITH(TestObject, QApplication)
#define SKR_CORE_TEST_MAIN(TestObject) SKR_TEST_MAIN_WITH(TestObject, QCoreApplication)

#endif // TESTSUPPORT_FRESHHOME_H
