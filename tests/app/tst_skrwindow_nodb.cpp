// The main window when the database cannot be used: the folder cannot be made, or the file
// cannot be opened or is not a database. The window shows the message, comes up with every
// command that needs the database disabled, survives every command, and never writes to the
// user's file.

#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "skrwindowtesting.h"
#include "sqlfile.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QPointer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using kel::DialogSeam;
using kel::KelMainWindow;

namespace {

// Every file under the folder with its size and checksum.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path);
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            entry +=
                QLatin1Char(' ') +
                QString::fromLatin1(
                    QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
        entries << entry;
    }
    entries.sort();
    return entries;
}

// The bytes of a database file made by running the statements on a new file.
QByteArray databaseBytes(const QStringList &statements)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made"));
    execOnFile(path, statements);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray garbage(const QByteArray &head, int size)
{
    QByteArray bytes = head;
    QRandomGenerator generator(20090501);
    while (bytes.size() < size)
        bytes.append(char(generator.bounded(256)));
    return bytes;
}

} // namespace

class TestSKRWindowNoDb : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void folderCannotBeMade();
    void unusableDatabaseFile_data();
    void unusableDatabaseFile();

private:
    void checkOneCriticalBox(const QString &text);
    void checkDisabledAndHarmless();
};

void TestSKRWindowNoDb::init()
{
    QVERIFY(enterNewHome());
}

void TestSKRWindowNoDb::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    leaveHome();
}

// The window is up, with no title, no input form, no results table, and only the commands
// that do not need the database. Every command and slot can be used without harm.
// The window showed exactly one critical box, with the text, no title (the program's name is
// not known without the database), one OK button and the window as parent.
void TestSKRWindowNoDb::checkOneCriticalBox(const QString &text)
{
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes_.seen[0].title, QString());
    QCOMPARE(boxes_.seen[0].text, text);
    QCOMPARE(boxes_.seen[0].buttons, QMessageBox::Ok);
    QVERIFY(boxes_.seen[0].hasParent);
}

void TestSKRWindowNoDb::checkDisabledAndHarmless()
{
    QVERIFY(window_);
    QCOMPARE(window_->windowTitle(), QString());
    QVERIFY(!window_->configWidget());
    QVERIFY(!window_->takesModel());
    QVERIFY(!window_->takesView());
    QVERIFY(!window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT));
    QVERIFY(!window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));
    QVERIFY(window_->getDockWidget(KelMainWindow::DOCK_NAV)->isVisible());
    QVERIFY(window_->getDockWidget(KelMainWindow::DOCK_OUTPUT)->isVisible());

    for (int navId : {1, 2, 3})
        QVERIFY2(!window_->getNavItem(navId)->isEnabled(), qPrintable(QString::number(navId)));
    QVERIFY(!window_->resetInputAction()->isEnabled());
    QVERIFY(!window_->fitPressureLawAction()->isEnabled());
    QVERIFY(!window_->siteConstantsAction()->isEnabled());
    QVERIFY(!window_->clearResultsAction()->isEnabled());
    QVERIFY(!window_->getAction(SKRWindow::ACTION_DELETE_ROWS)->isEnabled());
    QVERIFY(!window_->getAction(KelMainWindow::ACTION_SAVE)->isEnabled());
    QVERIFY(!window_->getAction(KelMainWindow::ACTION_PRINT)->isEnabled());
    QVERIFY(window_->getAction(KelMainWindow::ACTION_EXIT)->isEnabled());
    QVERIFY(window_->getAction(KelMainWindow::ACTION_ABOUT)->isEnabled());

    // Whatever reaches the slots, nothing happens: every question is answered Yes, and a
    // file dialog would name a file in the home folder.
    const int boxesBefore = boxes_.seen.size();
    for (int i = 0; i < 8; ++i)
        boxes_.answers.append(QMessageBox::Yes);
    int fileDialogs = 0;
    DialogSeam::setFileDialogHandler([&](QFileDialog &) {
        ++fileDialogs;
        return QDir(home_->path()).filePath(QStringLiteral("takes.csv"));
    });
    DialogSeam::setDialogHandler([](QDialog &) { return int(QDialog::Rejected); });
    for (const char *slot :
         {"onShowInput", "onCompute", "onShowResults", "onClearResults", "onResetSettings",
          "onResetAll", "onDeleteRows", "onTakesViewSelectionChanged", "doActionSave",
          "doActionPrint", "onHelpAbout"})
        QVERIFY2(QMetaObject::invokeMethod(window_, slot), slot);
    QVERIFY(QMetaObject::invokeMethod(window_, "onClearResults", Q_ARG(bool, false)));
    QVERIFY(QMetaObject::invokeMethod(window_, "onResetSettings", Q_ARG(bool, false)));
    window_->recordResult(QDate(2009, 5, 1), 1, 0.5);
    QVERIFY(!window_->confirmReplace(QStringLiteral("2009-05-01"), 1));
    window_->mdiArea()->setActiveSubWindow(nullptr);
    QCOMPARE(fileDialogs, 0);
    QCOMPARE(boxes_.seen.size(), boxesBefore);
    QVERIFY(window_->outputs.isEmpty());
    QVERIFY(!window_->getAction(KelMainWindow::ACTION_SAVE)->isEnabled());
}

void TestSKRWindowNoDb::folderCannotBeMade()
{
    // "Application Data" is a file, so the database folder cannot be created below it.
    QFile blocker(QDir(home_->path()).filePath(QStringLiteral("Application Data")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("in the way\n");
    blocker.close();
    const QStringList before = snapshot(home_->path());

    showNewWindow();
    checkOneCriticalBox(QStringLiteral("Unable to create db path."));
    checkDisabledAndHarmless();
    window_->close();
    QCOMPARE(snapshot(home_->path()), before);
}

void TestSKRWindowNoDb::unusableDatabaseFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("isFolder");
    // The message, with %1 for the file; "Unable to open initialize db." when empty.
    QTest::addColumn<QString>("message");
    QTest::newRow("text file") << QByteArray("not a database: a season's notes\n") << false
                               << QString();
    QTest::newRow("binary garbage") << garbage(QByteArray(), 8192) << false << QString();
    QTest::newRow("database header, garbage pages")
        << garbage(QByteArray("SQLite format 3\0", 16), 8192) << false << QString();
    QTest::newRow("folder in its place") << QByteArray() << true << QString();
    // Tables of another program and none of the ledger's: none of the ledger's is added.
    QTest::newRow("another program's database")
        << databaseBytes({QStringLiteral("CREATE TABLE birds (id INTEGER PRIMARY KEY, name TEXT)"),
                          QStringLiteral("INSERT INTO birds VALUES (1, 'heron')")})
        << false
        << QStringLiteral("%1 is another program's database, not a ledger. It was left "
                          "unchanged.");
    // Tables of another layout, which the program would read or write wrongly.
    const QString takes = QStringLiteral(
        "CREATE TABLE takes (id INTEGER PRIMARY KEY, key TEXT, date TEXT, number INTEGER, "
        "take REAL, cumulative REAL)");
    QTest::newRow("takes without cumulative")
        << databaseBytes({QStringLiteral("CREATE TABLE takes (id INTEGER PRIMARY KEY, key TEXT, "
                                         "date TEXT, number INTEGER, take REAL)")})
        << false << QString();
    QTest::newRow("a take that is text")
        << databaseBytes({takes, QStringLiteral("INSERT INTO takes VALUES "
                                                "(1, '2026-05-01_1', '2026-05-01', 1, 'abc', 1)")})
        << false << QString();
    QTest::newRow("settings without position")
        << databaseBytes({QStringLiteral(
               "CREATE TABLE settings (id INTEGER PRIMARY KEY, key TEXT, value TEXT)")})
        << false << QString();
    // Stored takes would come back rounded to 15 digits.
    QTest::newRow("takes declared as text")
        << databaseBytes(
               {QString(takes).replace(QLatin1String("take REAL"), QLatin1String("take TEXT")),
                QStringLiteral("INSERT INTO takes VALUES "
                               "(1, '2026-05-01_1', '2026-05-01', 1, 0.5, 0.5)")})
        << false << QString();
    // A received ledger whose trigger the first write would fire: the running sums are wrong,
    // so the start would rewrite them.
    QTest::newRow("a trigger")
        << databaseBytes({takes,
                          QStringLiteral("INSERT INTO takes VALUES "
                                         "(1, '2026-05-01_1', '2026-05-01', 1, 0.5, 9)"),
                          QStringLiteral("CREATE TRIGGER zero_takes AFTER UPDATE ON takes "
                                         "BEGIN UPDATE takes SET take = 0.001; END")})
        << false
        << QStringLiteral("%1 holds database code that a ledger never has, which could change "
                          "its takes without a word: trigger \"zero_takes\". The file was not "
                          "opened and was left unchanged.");
    QTest::newRow("a view in place of takes")
        << databaseBytes({QStringLiteral("CREATE TABLE settings (id INTEGER PRIMARY KEY, key "
                                         "TEXT, position INTEGER, value TEXT)"),
                          QString(takes).replace(QLatin1String("takes"), QLatin1String("t")),
                          QStringLiteral("CREATE VIEW takes AS SELECT * FROM t")})
        << false
        << QStringLiteral("%1 holds database code that a ledger never has, which could change "
                          "its takes without a word: view \"takes\". The file was not opened "
                          "and was left unchanged.");
}

void TestSKRWindowNoDb::unusableDatabaseFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, isFolder);
    QFETCH(QString, message);
    const QString folder = QDir(home_->path()).filePath(QStringLiteral("Application Data/KEL/SKR"));
    QVERIFY(QDir().mkpath(folder));
    const QString dbFile = QDir(folder).filePath(QStringLiteral("skrdb"));
    if (isFolder) {
        QVERIFY(QDir().mkpath(QDir(dbFile).filePath(QStringLiteral("inside"))));
    } else {
        QFile file(dbFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(content.size()));
    }
    const QStringList before = snapshot(home_->path());

    showNewWindow();
    checkOneCriticalBox(message.isEmpty() ? QStringLiteral("Unable to open initialize db.")
                                          : message.arg(QDir::toNativeSeparators(dbFile)));
    checkDisabledAndHarmless();
    QCOMPARE(snapshot(home_->path()), before);

    // Closing the window writes nothing to the file either.
    QVERIFY(window_->close());
    delete window_.data();
    QCOMPARE(snapshot(home_->path()), before);
    if (!isFolder) {
        QFile file(dbFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
}

SKR_TEST_MAIN(TestSKRWindowNoDb)
#include "tst_skrwindow_nodb.moc"
