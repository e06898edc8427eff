// Save and Export Ledger with Inputs of a long ledger: written on a thread of their own behind
// a progress dialog, the file the same bytes as the synchronous export of the same ledger, and
// the dialog's Cancel leaving the output folder, the ledger and the remembered folder as they
// were, with the status line saying so.
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTest>
#include <QThreadPool>

using kel::DialogSeam;
using kel::KelMainWindow;

namespace {

// Results in the long ledger: as many as make Save write on its own thread.
constexpr int kResults = 10000;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Every file of the folder with its contents.
QStringList folderContents(const QString &folder)
{
    QStringList contents;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        contents << name + QLatin1Char('=') + QString::fromUtf8(readAll(dir.filePath(name)));
    return contents;
}

// Holds every thread of the global pool until released, so that a task started meanwhile
// waits for its turn.
class PoolHold
{
public:
    PoolHold()
    {
        pool_ = QThreadPool::globalInstance();
        for (int i = 0; i < pool_->maxThreadCount(); ++i)
            pool_->start([this] {
                started_.release();
                gate_.acquire();
            });
        started_.acquire(pool_->maxThreadCount());
    }
    ~PoolHold() { release(); }
    void release()
    {
        if (!released_)
            gate_.release(pool_->maxThreadCount());
        released_ = true;
    }

private:
    QThreadPool *pool_;
    QSemaphore started_;
    QSemaphore gate_;
    bool released_ = false;
};

} // namespace

class TestLongExport : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void longLedgerIsWrittenOnItsThread_data();
    void longLedgerIsWrittenOnItsThread();
    void cancelLeavesEverythingAsItWas_data();
    void cancelLeavesEverythingAsItWas();

private:
    // Starts the command on the file at path; the results table is the active window.
    void trigger(const QString &command, const QString &path);
    // The progress dialog of the write under way; null when none is.
    QProgressDialog *writeProgress() const;
    // Every row of both tables, as text.
    QStringList ledgerSnapshot() const;
    QString status() const { return window_->statusBar()->currentMessage(); }
};

void TestLongExport::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    TakeModel *takes = window_->takesModel();
    QVERIFY(takes);
    // A long ledger, every hundredth result with inputs, one with a text that needs quotes.
    QSqlDatabase db = takes->database();
    QVERIFY(db.transaction());
    QSqlQuery insert(db);
    QVERIFY(insert.prepare(QStringLiteral(
        "INSERT INTO takes (key, date, number, take, cumulative) VALUES (?, ?, ?, ?, 0)")));
    QSqlQuery inputs(db);
    QVERIFY(inputs.prepare(QStringLiteral("INSERT INTO take_inputs (key, computed_at, "
                                          "program_version, pressure_load) VALUES (?, ?, ?, ?)")));
    for (int i = 0; i < kResults; ++i) {
        const QString day = QDate(2001, 1, 1).addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
        const QString key = day + QLatin1Char('_') + QString::number(i % 3 + 1);
        insert.addBindValue(key);
        insert.addBindValue(day);
        insert.addBindValue(i % 3 + 1);
        insert.addBindValue(0.1 * (i % 97) + 1.0 / (3 + i % 11));
        QVERIFY(insert.exec());
        if (i % 100 == 0) {
            inputs.addBindValue(key);
            inputs.addBindValue(QStringLiteral("2026-12-16T09:00:00Z"));
            inputs.addBindValue(QStringLiteral("1.0, \"beta\""));
            inputs.addBindValue(20.5 + i);
            QVERIFY(inputs.exec());
        }
    }
    insert.finish();
    inputs.finish();
    QVERIFY(db.commit());
    QVERIFY(takes->updateCumulative());
    QCOMPARE(takes->storedCount(), kResults);
}

void TestLongExport::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestLongExport::trigger(const QString &command, const QString &path)
{
    window_->getNavItem(3)->trigger(); // Show Results
    window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));
    DialogSeam::setFileDialogHandler([path](QFileDialog &) { return path; });
    if (command == QLatin1String("save"))
        window_->getAction(KelMainWindow::ACTION_SAVE)->trigger();
    else
        window_->exportWithInputsAction()->trigger();
}

QProgressDialog *TestLongExport::writeProgress() const
{
    const QList<QProgressDialog *> dialogs = window_->findChildren<QProgressDialog *>();
    for (QProgressDialog *dialog : dialogs) {
        if (dialog->labelText() == QStringLiteral("Saving the results…") ||
            dialog->labelText() == QStringLiteral("Exporting the ledger with inputs…"))
            return dialog;
    }
    return nullptr;
}

QStringList TestLongExport::ledgerSnapshot() const
{
    QStringList rows;
    for (const QString &sql : {QStringLiteral("SELECT * FROM takes ORDER BY id"),
                               QStringLiteral("SELECT * FROM take_inputs ORDER BY key")}) {
        QSqlQuery query(window_->takesModel()->database());
        query.exec(sql);
        while (query.next()) {
            QString row;
            const QSqlRecord record = query.record();
            for (int c = 0; c < record.count(); ++c)
                row += record.value(c).toString() + QLatin1Char('|');
            rows << row;
        }
    }
    return rows;
}

void TestLongExport::longLedgerIsWrittenOnItsThread_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("written");
    QTest::newRow("save") << "save"
                          << "Exported 10000 results to %1";
    QTest::newRow("export with inputs") << "export with inputs"
                                        << "Ledger with inputs written to %1.";
}

void TestLongExport::longLedgerIsWrittenOnItsThread()
{
    QFETCH(QString, command);
    QFETCH(QString, written);
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("long.csv"));
    trigger(command, path);
    // The write runs on its thread behind its progress dialog.
    QVERIFY(writeProgress());
    QVERIFY(writeProgress()->isModal());
    QTRY_COMPARE_WITH_TIMEOUT(status(), written.arg(QDir::toNativeSeparators(path)), 60000);
    QVERIFY(boxes_.seen.isEmpty());
    QTRY_VERIFY(!writeProgress());

    // The bytes of the export written at once.
    TakeModel *takes = window_->takesModel();
    const QByteArray expected = command == QLatin1String("save")
                                    ? takes->csvText().toUtf8()
                                    : takes->csvTextWithInputs().toUtf8();
    QCOMPARE(readAll(path).size(), expected.size());
    QVERIFY(readAll(path) == expected);
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"long.csv"}));
    QCOMPARE(SKRSettings::instance().value(SKRSettings::LAST_OUTPUT_DIR).toString(),
             QDir(target.path()).absolutePath());
}

void TestLongExport::cancelLeavesEverythingAsItWas_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("cancelled");
    QTest::newRow("save") << "save" << false << "Save cancelled: nothing was written.";
    QTest::newRow("save over a file") << "save" << true << "Save cancelled: nothing was written.";
    QTest::newRow("export with inputs")
        << "export with inputs" << false
        << "Export Ledger with Inputs cancelled: nothing was written.";
    QTest::newRow("export with inputs over a file")
        << "export with inputs" << true
        << "Export Ledger with Inputs cancelled: nothing was written.";
}

void TestLongExport::cancelLeavesEverythingAsItWas()
{
    QFETCH(QString, command);
    QFETCH(bool, existing);
    QFETCH(QString, cancelled);
    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("long.csv"));
    QFile other(target.filePath(QStringLiteral("other.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("kept\n");
    other.close();
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the file written before\n");
    }
    const QStringList folderBefore = folderContents(target.path());
    const QStringList ledgerBefore = ledgerSnapshot();
    const QVariant folderSetting = SKRSettings::instance().value(SKRSettings::LAST_OUTPUT_DIR);

    {
        // The write waits for a thread while its dialog's Cancel is pressed.
        PoolHold hold;
        trigger(command, path);
        QProgressDialog *progress = writeProgress();
        QVERIFY(progress);
        // The dialog's Cancel button, as the user presses it.
        QPushButton *cancel = progress->findChild<QPushButton *>();
        QVERIFY(cancel);
        cancel->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(status(), cancelled, 60000);
    QVERIFY(boxes_.seen.isEmpty());
    QTRY_VERIFY(!writeProgress());
    QCOMPARE(folderContents(target.path()), folderBefore);
    QCOMPARE(ledgerSnapshot(), ledgerBefore);
    QCOMPARE(SKRSettings::instance().value(SKRSettings::LAST_OUTPUT_DIR), folderSetting);
}

SKR_TEST_MAIN(TestLongExport)
#include "tst_longexport.moc"
