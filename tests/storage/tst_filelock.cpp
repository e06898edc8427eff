// The lock that keeps a second copy of the program off a ledger, whatever path it takes to
// the file: its own, a symbolic link, a hard link.

#include "storage/filelock.h"

#include "freshhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Each test gets its own temporary folder, holding the ledger and any links made to it.
class TestFileLock : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyPathToTheFileIsRefused_data();
    void everyPathToTheFileIsRefused();
    void aFileCreatedLaterGetsItsInodeLock();

private:
    // The path to the file the row asks for: the file itself or a link to it.
    QString pathTo(const QString &file, const QString &how);

    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFileLock::init()
{
    // A new folder for every test function and every data row; cleanup drops it, so links from one
    // row never meet the next.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestFileLock::cleanup()
{
    dir_.reset();
}

QString TestFileLock::pathTo(const QString &file, const QString &how)
{
    // "itself" gives the file. Other kinds make a link named after the kind in an elsewhere
    // sub-folder. The relative symbolic link points at ../ledger.skr, which resolves from that
    // sub-folder to the ledger. Any kind not matched becomes a hard link through POSIX link. Every
    // failure returns an empty string, which the caller rejects.
    if (how == QLatin1String("itself"))
        return file;
    const QString link = dir_->filePath(QStringLiteral("elsewhere/link-") + how + ".skr");
    if (!QDir().mkpath(QFileInfo(link).path()))
        return QString();
    if (how == QLatin1String("symbolic link"))
        return QFile::link(file, link) ? link : QString();
    if (how == QLatin1String("relative symbolic link"))
        return QFile::link(QStringLiteral("../ledger.skr"), link) ? link : QString();
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0
               ? link
               : QString();
}

void TestFileLock::everyPathToTheFileIsRefused_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("the file twice") << "itself"
                                    << "itself";
    QTest::newRow("symbolic link after the file") << "itself"
                                                  << "symbolic link";
    QTest::newRow("file after a symbolic link") << "symbolic link"
                                                << "itself";
    QTest::newRow("relative symbolic link") << "itself"
                                            << "relative symbolic link";
    QTest::newRow("hard link after the file") << "itself"
                                              << "hard link";
    QTest::newRow("file after a hard link") << "hard link"
                                            << "itself";
}

void TestFileLock::everyPathToTheFileIsRefused()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    const QString file = dir_->filePath(QStringLiteral("ledger.skr"));
    {
        QFile ledger(file);
        QVERIFY(ledger.open(QIODevice::WriteOnly));
        ledger.write("a ledger\n");
    }
    const QString firstPath = pathTo(file, first);
    const QString secondPath = pathTo(file, second);
    QVERIFY(!firstPath.isEmpty() && !secondPath.isEmpty());
    // Both paths must name one file before the locks are compared.
    QVERIFY(kel::FileLock::sameFile(firstPath, secondPath));

    auto firstCopy = std::make_unique<kel::FileLock>(firstPath);
    // While the first copy holds the lock, the second path reports it as held, and the second
    // tryLock gives HeldElsewhere without taking it.
    QCOMPARE(firstCopy->tryLock(), kel::FileLock::Locked);
    QVERIFY(firstCopy->isLocked());
    QVERIFY(kel::FileLock::isHeldElsewhere(secondPath));
    kel::FileLock secondCopy(secondPath);
    QCOMPARE(secondCopy.tryLock(), kel::FileLock::HeldElsewhere);
    QVERIFY(!secondCopy.isLocked());

    // Let go, the file is free by any path; the file itself was never written.
    firstCopy.reset();
    // Destroying the first lock releases it, so the second copy can take it, and now the first
    // path sees the lock as held elsewhere.
    QCOMPARE(secondCopy.tryLock(), kel::FileLock::Locked);
    QVERIFY(kel::FileLock::isHeldElsewhere(firstPath));
    QFile ledger(file);
    QVERIFY(ledger.open(QIODevice::ReadOnly));
    // The lock left the ledger's contents as they were written.
    QCOMPARE(ledger.readAll(), QByteArray("a ledger\n"));
}

void TestFileLock::aFileCreatedLaterGetsItsInodeLock()
{
    // The file does not exist yet, so there is no inode to lock and inodeLockPath is empty.
    const QString file = dir_->filePath(QStringLiteral("new.skr"));
    kel::FileLock lock(file);
    QCOMPARE(lock.tryLock(), kel::FileLock::Locked);
    QVERIFY(kel::FileLock::inodeLockPath(file).isEmpty());
    {
        QFile created(file);
        QVERIFY(created.open(QIODevice::WriteOnly));
    }
    const QString link = dir_->filePath(QStringLiteral("hard.skr"));
    QCOMPARE(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    // Only the lock beside the file so far: the hard link does not see it.
    QVERIFY(!kel::FileLock::isHeldElsewhere(link));
    // A second tryLock on the held lock still returns Locked and, now that the file exists, adds
    // the inode lock that the hard link sees.
    QCOMPARE(lock.tryLock(), kel::FileLock::Locked);
    QVERIFY(kel::FileLock::isHeldElsewhere(link));
}

SKR_TEST_MAIN(TestFileLock)
#include "tst_filelock.moc"
