// One copy of the program per ledger: a second copy finds the lock beside the database, says
// so and leaves without writing anything; the lock of a copy that was killed is taken over.

#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"
#include "sqlfile.h"
#include "storage/filelock.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Every file under the folder with its checksum.
QStringList snapshot(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            entries << path + QStringLiteral(" unreadable");
        entries << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                       QString::fromLatin1(
                           QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                               .toHex());
    }
    entries.sort();
    return entries;
}

} // namespace

class TestLedgerLock : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void secondCopyLeavesTheLedgerAlone();
    void lockOfAKilledCopyIsTakenOver();
    void secondCopyThroughALinkIsRefused_data();
    void secondCopyThroughALinkIsRefused();
};

void TestLedgerLock::cleanup()
{
    kel::DialogSeam::clearHandlers();
}

void TestLedgerLock::secondCopyLeavesTheLedgerAlone()
{
    // The first copy: its settings and database folder exist, and it holds the lock.
    const QString dbPath = SKRSettings::instance().dbPath();
    QVERIFY(!dbPath.isEmpty());
    QLockFile firstCopy(dbPath + QStringLiteral(".lock"));
    QVERIFY(firstCopy.tryLock(0));
    const QString home = QDir::homePath();
    const QStringList before = snapshot(home);

    BoxRecorder boxes;
    boxes.install();
    auto *window = new RecordingWindow;
    QVERIFY(window->ledgerInUseElsewhere());
    QCOMPARE(boxes.seen.size(), 1);
    QCOMPARE(boxes.seen.at(0).icon, QMessageBox::Critical);
    QCOMPARE(boxes.seen.at(0).text,
             QStringLiteral("Shock Ledger is already running with this ledger."));
    // Open Ledger..., New Ledger... and Quit: the recorder's answer, OK, is none of the first
    // two, which quits.
    QCOMPARE(boxes.seen.at(0).buttons, QMessageBox::Open | QMessageBox::Save | QMessageBox::Close);
    QVERIFY(!window->takesModel());
    // Leaving as the program does: the window goes without being closed.
    delete window;
    QCOMPARE(snapshot(home), before);
    QVERIFY(firstCopy.isLocked());
    firstCopy.unlock();
}

void TestLedgerLock::lockOfAKilledCopyIsTakenOver()
{
    // A lock left by a copy whose process is gone: the pid is beyond any the system gives.
    const QString dbPath = SKRSettings::instance().dbPath();
    const QString lockPath = dbPath + QStringLiteral(".lock");
    {
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("2147483646\nshockledger\n" + QSysInfo::machineHostName().toUtf8() + '\n');
    }

    BoxRecorder boxes;
    boxes.install();
    auto *window = new RecordingWindow;
    QVERIFY(!window->ledgerInUseElsewhere());
    QVERIFY(boxes.seen.isEmpty());
    QVERIFY(window->takesModel());
    // This copy holds the ledger now: a further copy would be refused.
    QLockFile another(lockPath);
    QVERIFY(!another.tryLock(0));
    window->recordResult(QDate(2009, 5, 1), 1, 0.5);
    QCOMPARE(window->takesModel()->storedCount(), 1);
    delete window;
    // Closing the ledger lets the next copy in.
    QVERIFY(another.tryLock(0));
}

void TestLedgerLock::secondCopyThroughALinkIsRefused_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::newRow("symbolic link") << false;
    QTest::newRow("hard link") << true;
}

void TestLedgerLock::secondCopyThroughALinkIsRefused()
{
    // The first copy works on a ledger; the second copy's last ledger is a link to that file.
    // Two copies on one file would undo each other's changes.
    QFETCH(bool, hardLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ledger = dir.filePath(QStringLiteral("season.skr"));
    QVERIFY(execOnFile(ledger, {QStringLiteral("CREATE TABLE takes (id INTEGER PRIMARY KEY "
                                               "AUTOINCREMENT, key VARCHAR (50), date DATETIME, "
                                               "number INTEGER, take DOUBLE, cumulative DOUBLE)"),
                                QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                               "cumulative) VALUES ('2009-05-01_1', "
                                               "'2009-05-01', 1, 0.5, 0.5)")}));
    kel::FileLock firstCopy(ledger);
    QCOMPARE(firstCopy.tryLock(), kel::FileLock::Locked);
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("shared"))));
    const QString link = dir.filePath(QStringLiteral("shared/season.skr"));
    if (hardLink)
        QCOMPARE(::link(QFile::encodeName(ledger).constData(), QFile::encodeName(link).constData()),
                 0);
    else
        QVERIFY(QFile::link(ledger, link));
    SKRSettings::instance().addRecentLedger(link);
    const QStringList before = snapshot(dir.path());

    BoxRecorder boxes;
    boxes.install();
    auto *window = new RecordingWindow;
    // The link is the ledger in use: this copy passes it by, says so and works on the
    // default ledger instead, never on the first copy's file.
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY2(boxes.seen.at(0).text.startsWith(
                 QDir::toNativeSeparators(link) +
                 QStringLiteral(" is in use by another copy of Shock Ledger.")),
             qPrintable(boxes.seen.at(0).text));
    QVERIFY(window->takesModel());
    QCOMPARE(QFileInfo(window->ledgerPath()).canonicalFilePath(),
             QFileInfo(SKRSettings::instance().dbPath()).canonicalFilePath());
    delete window;
    QCOMPARE(snapshot(dir.path()), before);
    QVERIFY(firstCopy.isLocked());
    SKRSettings::instance().removeRecentLedger(link);
}

SKR_TEST_MAIN(TestLedgerLock)
#include "tst_ledgerlock.moc"
