// The test harness must keep every test away from the real user's files. This test runs
// with HOME pointing at a folder that already holds a database and a settings file, and
// checks that nothing of the program looks there.
#include "freshhome.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TestFreshHome : public QObject
{
    Q_OBJECT

private:
    QString decoyHome_;
    QStringList decoyFiles_;
    QList<QByteArray> decoyDigests_;

private slots:
    void initTestCase()
    {
        decoyHome_ = QString::fromLocal8Bit(testsupport::FreshHome::originalHome());
        decoyFiles_ = {decoyHome_ + "/Application Data/KEL/SKR/skrdb",
                       decoyHome_ + "/.config/shockledger.example.org/skr.conf"};
        for (const QString &file : decoyFiles_) {
            QVERIFY2(QFile::exists(file), qPrintable("decoy missing: " + file));
            decoyDigests_ << digestOf(file);
        }
    }

    void homeIsAFreshTemporaryFolder()
    {
        const QString home = QDir::homePath();
        QVERIFY(!home.isEmpty());
        QVERIFY(QDir(home) != QDir(decoyHome_));
        QVERIFY(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        QVERIFY(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                    .startsWith(home));
    }

    void settingsAreWrittenUnderTheFreshHome()
    {
        QSettings settings("shockledger.example.org", "skr");
        QVERIFY(settings.fileName().startsWith(QDir::homePath()));
        QVERIFY(!settings.contains("db_name"));
        settings.setValue("db_name", "written-by-a-test");
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    void cleanupTestCase()
    {
        for (int i = 0; i < decoyFiles_.size(); ++i)
            QCOMPARE(digestOf(decoyFiles_[i]), decoyDigests_[i]);
    }
};

SKR_TEST_MAIN(TestFreshHome)
#include "tst_freshhome.moc"
