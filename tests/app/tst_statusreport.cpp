// What the window says it did: the status line after each stored result, export and
// deletion, the report's blast number and its note on a declined overwrite, the output
// panel's Save Output As and Clear, and where the ledger file is (About, the status bar's
// tooltip, File > Open Ledger Folder).

#include "app/skrinfo.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QUrl>

using kel::DialogSeam;
using kel::KelMainWindow;

// Stands in for the desktop's file manager: keeps the addresses it is asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestStatusReport : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statusAfterEachChange_data();
    void statusAfterEachChange();
    void declinedOverwriteIsNoted();
    void outputPanelSavesAndClears();
    void ledgerLocationIsShown();
    void openLedgerFolderOpensTheFolder();

private:
    QString ledgerFile() const
    {
        return home_->path() + QStringLiteral("/Application Data/KEL/SKR/skrdb");
    }
    QString status() const { return window_->statusBar()->currentMessage(); }
};

void TestStatusReport::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->takesModel());
}

void TestStatusReport::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestStatusReport::statusAfterEachChange_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("expected");
    QTest::newRow("store") << "store"
                           << "Stored blast 3 of 2009-05-01: take 0.35991833 fish";
    QTest::newRow("delete one") << "delete one"
                                << "Deleted 1 result";
    QTest::newRow("delete two") << "delete two"
                                << "Deleted 2 results";
    QTest::newRow("clear") << "clear"
                           << "Deleted all results";
    QTest::newRow("export") << "export"
                            << "Exported 5 results to <dir>/takes.csv";
}

void TestStatusReport::statusAfterEachChange()
{
    QFETCH(QString, command);
    QFETCH(QString, expected);
    QVERIFY(status().isEmpty());
    for (int number = 1; number <= 5; ++number)
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), number, 0.3599183325926112),
                 SKRWindow::STORED);
    window_->statusBar()->clearMessage();
    window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));

    if (command == QLatin1String("store")) {
        // The overwrite question answered No: nothing stored, nothing said.
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 3, 0.3599183325926112),
                 SKRWindow::DECLINED);
        QCOMPARE(boxes_.seen.size(), 1);
        QCOMPARE(status(), QString());
        boxes_.answers = {QMessageBox::Yes};
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 3, 0.3599183325926112),
                 SKRWindow::STORED);
    } else if (command.startsWith(QLatin1String("delete"))) {
        window_->takesView()->selectRow(1);
        if (command == QLatin1String("delete two")) {
            window_->takesView()->selectionModel()->select(window_->takesModel()->index(3, 0),
                                                           QItemSelectionModel::Select |
                                                               QItemSelectionModel::Rows);
        }
        window_->onDeleteRows();
    } else if (command == QLatin1String("clear")) {
        window_->onClearResults(false);
    } else {
        const QString path = home_->path() + QStringLiteral("/takes.csv");
        expected.replace(QStringLiteral("<dir>"), QDir::toNativeSeparators(home_->path()));
        DialogSeam::setFileDialogHandler([path](QFileDialog &) { return path; });
        window_->getAction(KelMainWindow::ACTION_SAVE)->trigger();
        QVERIFY(QFile::exists(path));
    }
    QCOMPARE(status(), expected);
    QVERIFY(boxes_.seen.isEmpty() || command == QLatin1String("store"));
}

void TestStatusReport::declinedOverwriteIsNoted()
{
    SKRConfigWidget *form = window_->configWidget();
    form->blastNumberSpin_->setValue(7);
    window_->onCompute();
    // The heading is followed by the blast number; a stored result has no note.
    QCOMPARE(window_->outputs.at(1).second, QStringLiteral("Blast Number: 7"));
    QCOMPARE(window_->outputs.at(window_->outputs.size() - 2).second.left(6),
             QStringLiteral("Take: "));
    QVERIFY(status().startsWith(QStringLiteral("Stored blast 7 of ")));

    window_->outputs.clear();
    window_->statusBar()->clearMessage();
    boxes_.answers = {QMessageBox::No};
    window_->onCompute();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(window_->outputs.size(), 6);
    QCOMPARE(window_->outputs.at(1).second, QStringLiteral("Blast Number: 7"));
    QCOMPARE(window_->outputs.at(4).second,
             QStringLiteral("Not stored: the existing result was kept."));
    QCOMPARE(window_->outputs.at(5).second, QStringLiteral("\n"));
    QVERIFY(status().isEmpty());
    QVERIFY(window_->outputDock()->textEdit()->toPlainText().contains(
        QStringLiteral("Not stored: the existing result was kept.")));
}

void TestStatusReport::outputPanelSavesAndClears()
{
    window_->onCompute();
    kel::OutputDockWidget *dock = window_->outputDock();
    const QString shown = dock->textEdit()->toPlainText();
    QVERIFY(shown.contains(QStringLiteral("Blast Number: 1")));

    std::unique_ptr<QMenu> menu(dock->createContextMenu(QPoint(5, 5)));
    QStringList entries;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text().section(QLatin1Char('\t'), 0, 0);
    }
    QVERIFY(entries.size() > 2);
    QCOMPARE(entries.mid(entries.size() - 2),
             QStringList({QStringLiteral("Save Output As\u2026"), QStringLiteral("Clear")}));
    QVERIFY(entries.contains(QStringLiteral("&Copy")) || entries.contains(QStringLiteral("Copy")));

    // Save Output As writes the panel as plain text.
    const QString path = home_->path() + QStringLiteral("/report.txt");
    DialogSeam::setFileDialogHandler([path](QFileDialog &dialog) {
        return dialog.acceptMode() == QFileDialog::AcceptSave ? path : QString();
    });
    menu->actions().at(menu->actions().size() - 2)->trigger();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), shown);
    QVERIFY(boxes_.seen.isEmpty());

    // Clear empties it, and the next report starts afresh.
    menu->actions().last()->trigger();
    QVERIFY(dock->textEdit()->toPlainText().trimmed().isEmpty());
    window_->configWidget()->blastNumberSpin_->setValue(2);
    window_->onCompute();
    const QString after = dock->textEdit()->toPlainText();
    QVERIFY(after.trimmed().startsWith(QStringLiteral("Results for ")));
    QVERIFY(after.contains(QStringLiteral("Blast Number: 2")));
    QVERIFY(!after.contains(QStringLiteral("Blast Number: 1")));
}

void TestStatusReport::ledgerLocationIsShown()
{
    const QString path = QDir::toNativeSeparators(ledgerFile());
    QVERIFY(QFile::exists(ledgerFile()));
    QCOMPARE(window_->ledgerPath(), ledgerFile());
    QCOMPARE(window_->statusBar()->toolTip(), QStringLiteral("Ledger: ") + path);

    QString aboutText;
    DialogSeam::setDialogHandler([&aboutText](QDialog &dialog) {
        if (auto *info = qobject_cast<SKRInfo *>(&dialog))
            aboutText = info->ledgerLabel() ? info->ledgerLabel()->text() : QStringLiteral("-");
        return int(QDialog::Accepted);
    });
    window_->getAction(KelMainWindow::ACTION_ABOUT)->trigger();
    QCOMPARE(aboutText, QStringLiteral("Ledger: ") + path);
}

void TestStatusReport::openLedgerFolderOpensTheFolder()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    QAction *openFolder = window_->getAction(SKRWindow::ACTION_OPEN_LEDGER_FOLDER);
    QVERIFY(openFolder);
    QCOMPARE(kel::KelMainWindow::withoutAccessKey(openFolder->text()),
             QStringLiteral("Open Ledger Folder"));
    QVERIFY(openFolder->isEnabled());
    openFolder->trigger();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.opened,
             QList<QUrl>({QUrl::fromLocalFile(QFileInfo(ledgerFile()).absolutePath())}));
    QVERIFY(boxes_.seen.isEmpty());
}

SKR_TEST_MAIN(TestStatusReport)
#include "tst_statusreport.moc"
