// A ledger opened read-only, on request or because its file or folder cannot be written: the
// title and the status bar say so, every command that would store something is off with the
// reason, the running sums are computed from the takes rather than trusted from the file, and
// nothing at all is written to the file. Root writes files without write permission, so as
// root the rows whose file cannot be written run again as user nobody.

#include "app/permitbar.h"
#include "app/skrwindow.h"
#include "bitcompare.h"
#include "frame/navpanelitem.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "settings/kelsettingsproxy.h"
#include "skrwindowtesting.h"
#include "sqlfile.h"
#include "storage/singletons.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestReadOnlyLedger : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readOnlyLedgerStoresNothing_data();
    void readOnlyLedgerStoresNothing();

private:
    QString file(const QString &name) const { return QDir(home_->path()).filePath(name); }
    void stop();
    QString readOnlyFolder_;
};

void TestReadOnlyLedger::init()
{
    QVERIFY(enterNewHome());
}

void TestReadOnlyLedger::cleanup()
{
    stop();
    if (!readOnlyFolder_.isEmpty())
        QFile::setPermissions(readOnlyFolder_,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    readOnlyFolder_.clear();
    // The per-user store outlives the home of one test function.
    if (kel::KelSettingsProxy *perUser = SKRSettings::instance().storeFor(SKRSettings::DB_NAME)) {
        for (const char *key : {"ledger_seal", "ledger_seals", "recent_ledgers"})
            perUser->remove(QString::fromLatin1(key));
    }
    kel::Singletons::destroyAll();
    leaveHome();
}

void TestReadOnlyLedger::stop()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    kel::Singletons::destroyAll();
}

void TestReadOnlyLedger::readOnlyLedgerStoresNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("atStart");
    QTest::newRow("asked for") << "asked" << false;
    QTest::newRow("file without write permission, at start") << "file" << true;
    QTest::newRow("file without write permission, opened") << "file" << false;
    QTest::newRow("folder without write permission") << "folder" << false;
}

void TestReadOnlyLedger::readOnlyLedgerStoresNothing()
{
    QFETCH(QString, how);
    QFETCH(bool, atStart);
    if (how != QLatin1String("asked") && ranAsNobody())
        return;

    // A ledger of three results, whose last stored sum was left stale by another program:
    // 42.31 where the takes add up to 142.31.
    QVERIFY(QDir(home_->path()).mkdir(QStringLiteral("river")));
    const QString river = file(QStringLiteral("river/river.skr"));
    showNewWindow();
    const QString defaultLedger = window_->ledgerPath();
    QVERIFY(window_->newLedger(river));
    const double takes[] = {40.0, 100.0, 2.31};
    for (int day = 0; day < 3; ++day)
        QCOMPARE(window_->recordResult(QDate(2026, 5, 1 + day), 1, takes[day]), SKRWindow::STORED);
    QVERIFY(window_->openLedger(defaultLedger));
    QVERIFY(execOnFile(river, {QStringLiteral("UPDATE takes SET cumulative = 42.31 WHERE "
                                              "date = '2026-05-03'")}));
    double expected[3];
    double running = 0;
    for (int row = 0; row < 3; ++row) {
        running = takes[row] + running;
        expected[row] = running;
    }

    if (how == QLatin1String("file")) {
        QVERIFY(
            QFile::setPermissions(river, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (how == QLatin1String("folder")) {
        readOnlyFolder_ = QFileInfo(river).absolutePath();
        QVERIFY(QFile::setPermissions(readOnlyFolder_, QFile::ReadOwner | QFile::ExeOwner));
    }
    const QByteArray before = contents(river);
    const QDateTime changedBefore = QFileInfo(river).lastModified();
    const QStringList folderBefore = QDir(QFileInfo(river).absolutePath()).entryList(QDir::Files);

    if (atStart) {
        QVERIFY(window_->openLedger(river));
        QVERIFY(window_->openLedger(defaultLedger));
        // The start opens the ledger opened last: river.skr.
        SKRSettings::instance().addRecentLedger(river);
        stop();
        showNewWindow();
    } else if (how == QLatin1String("asked")) {
        QVERIFY(window_->openLedgerReadOnly(river));
    } else {
        QVERIFY(window_->openLedger(river));
    }
    QVERIFY2(boxes_.seen.isEmpty(), boxes_.seen.isEmpty() ? "" : qPrintable(boxes_.seen[0].text));
    QCOMPARE(window_->ledgerPath(), river);
    QVERIFY(window_->ledgerReadOnly());

    // Said in the title and the status bar.
    QCOMPARE(window_->windowTitle(), QStringLiteral("river.skr (read-only) - Shock Ledger"));
    auto *label = window_->statusBar()->findChild<QLabel *>(QStringLiteral("readOnlyLabel"));
    QVERIFY(label);
    QVERIFY(label->isVisibleTo(window_));
    QCOMPARE(label->text(), QStringLiteral("read-only"));
    const QString reason = QStringLiteral("The ledger is read-only: nothing can be stored in it.");
    QCOMPARE(SKRWindow::readOnlyReason(), reason);
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("%1 is open read-only: nothing can be stored in it.")
                 .arg(QDir::toNativeSeparators(river)));

    // The sums as the takes add up, in the table, the total, the export and the permit.
    TakeModel *model = window_->takesModel();
    QCOMPARE(model->rowCount(), 3);
    for (int row = 0; row < 3; ++row)
        SKR_COMPARE_BITS(
            model->data(model->index(row, TakeModel::CUMULATIVE), Qt::EditRole).toDouble(),
            expected[row]);
    QCOMPARE(model->data(model->index(2, TakeModel::CUMULATIVE)).toString(),
             QStringLiteral("142.31000000"));
    bool ok = false;
    SKR_COMPARE_BITS(model->cumulativeTotal(&ok), expected[2]);
    QVERIFY(ok);
    const QList<TakeModel::LedgerRow> rows = model->ledgerRows(&ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 3);
    SKR_COMPARE_BITS(rows.last().cumulative, expected[2]);
    QVERIFY(model->csvText(&ok).endsWith(QStringLiteral("2026-05-03,1,2.31,142.31\n")));
    QVERIFY(model->csvTextWithInputs(&ok).contains(
        QStringLiteral("2026-05-03,1,2.3100000000000001,142.31,")));
    SKR_COMPARE_BITS(window_->permitBar()->total(), expected[2]);

    // Every command that would store something is off, with the reason.
    window_->takesView()->selectRow(0);
    for (QAction *action :
         {window_->clearResultsAction(), window_->resetInputAction(),
          window_->siteConstantsAction(), window_->getAction(SKRWindow::ACTION_DELETE_ROWS),
          window_->loadInputsAction(), window_->undoAction(), window_->redoAction(),
          window_->fitPressureLawAction()}) {
        QVERIFY2(!action->isEnabled(), qPrintable(action->text()));
        QCOMPARE(action->toolTip(), reason);
    }
    QAction *run = window_->getNavItem(1);
    QCOMPARE(kel::KelMainWindow::withoutAccessKey(run->text()), QStringLiteral("Run Analysis"));
    QVERIFY(!run->isEnabled());
    QCOMPARE(run->toolTip(), reason);
    QVERIFY(!window_->configWidget()->isEnabled());
    QVERIFY(window_->permitBar()->limitEdit()->isReadOnly());
    // What reads the ledger still works.
    QVERIFY(window_->verifyResultsAction()->isEnabled());
    QVERIFY(window_->exportWithInputsAction()->isEnabled());

    // An export reads the ledger, with the sums as they add up; the folder it remembers is
    // not written into the ledger.
    const QString exported = file(QStringLiteral("export.csv"));
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &) { return exported; });
    window_->onExportWithInputs();
    kel::DialogSeam::setFileDialogHandler(nullptr);
    QVERIFY(contents(exported).contains("2026-05-03,1,2.3100000000000001,142.31,"));

    // Called all the same, they store nothing and say why.
    QCOMPARE(window_->recordResult(QDate(2026, 6, 1), 1, 5.0), SKRWindow::FAILED);
    window_->onCompute();
    window_->onDeleteRows();
    window_->onClearResults(false);
    window_->onResetSettings(false);
    int dialogs = 0;
    kel::DialogSeam::setDialogHandler([&](QDialog &) {
        ++dialogs;
        return int(QDialog::Rejected);
    });
    window_->onFitPressureLaw();
    kel::DialogSeam::setDialogHandler(nullptr);
    QCOMPARE(dialogs, 0);
    QCOMPARE(window_->statusBar()->currentMessage(), reason);
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(model->rowCount(), 3);

    // Going back to a writable ledger turns it all back on.
    QVERIFY(window_->openLedger(defaultLedger));
    QVERIFY(!window_->ledgerReadOnly());
    QCOMPARE(window_->windowTitle(),
             QFileInfo(defaultLedger).fileName() + QStringLiteral(" - Shock Ledger"));
    QVERIFY(!label->isVisibleTo(window_));
    QVERIFY(window_->clearResultsAction()->isEnabled());
    QVERIFY(window_->fitPressureLawAction()->isEnabled());
    QVERIFY(window_->getNavItem(1)->isEnabled());
    QVERIFY(window_->configWidget()->isEnabled());
    QVERIFY(!window_->permitBar()->limitEdit()->isReadOnly());
    QCOMPARE(window_->recordResult(QDate(2026, 6, 1), 1, 5.0), SKRWindow::STORED);

    // Back to the read-only ledger and out: not a byte of it was written, not even its
    // time of change, and nothing was left beside it.
    if (how == QLatin1String("asked"))
        QVERIFY(window_->openLedgerReadOnly(river));
    else
        QVERIFY(window_->openLedger(river));
    QVERIFY(window_->ledgerReadOnly());
    stop();
    QCOMPARE(contents(river), before);
    QCOMPARE(QFileInfo(river).lastModified(), changedBefore);
    QCOMPARE(QDir(QFileInfo(river).absolutePath()).entryList(QDir::Files), folderBefore);
    QVERIFY(boxes_.seen.isEmpty());
}

SKR_TEST_MAIN(TestReadOnlyLedger)
#include "tst_readonlyledger.moc"
