// One copy of the program per ledger: a second copy finds the lock beside the database, says
// so and leaves without writing anything; the lock of a copy that was killed is taken over.

#include "app/skrwindow.h"
#include "app/takemodel.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "skrwindowtesting.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTest>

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

SKR_TEST_MAIN(TestLedgerLock)
#include "tst_ledgerlock.moc"
