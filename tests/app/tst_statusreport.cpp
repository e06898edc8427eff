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
#include <QUndoStack>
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
    void statusAfterEveryCommand_data();
    void statusAfterEveryCommand();
    void questionsSayTheFacts_data();
    void questionsSayTheFacts();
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
        // The overwrite question answered No: nothing stored, and the status line says so.
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 3, 0.3599183325926112),
                 SKRWindow::DECLINED);
        QCOMPARE(boxes_.seen.size(), 1);
        QCOMPARE(status(),
                 QStringLiteral("Not stored: the result of blast 2009-05-01 #3 was kept."));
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

// Every command ends with a status line that says what it did, or that it did nothing and
// why: never the line an earlier command left.
void TestStatusReport::statusAfterEveryCommand_data()
{
    QTest::addColumn<QString>("command");
    // The file the dialog returns ("<home>/..."; empty: cancelled).
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");
    QTest::newRow("export report") << "export report"
                                   << "<home>/season.pdf"
                                   << "Report written to <home>/season.pdf.";
    QTest::newRow("export report, cancelled")
        << "export report" << QString() << "Export Report as PDF cancelled: nothing was written.";
    QTest::newRow("export report, failed")
        << "export report"
        << "<home>/missing/season.pdf"
        << "Export Report as PDF failed: <home>/missing/season.pdf was not written.";
    QTest::newRow("report question cancelled") << "export selected report"
                                               << "<home>/season.pdf"
                                               << "Cancelled: no report was made.";
    QTest::newRow("export with inputs") << "export with inputs"
                                        << "<home>/inputs.csv"
                                        << "Ledger with inputs written to <home>/inputs.csv.";
    QTest::newRow("export with inputs, cancelled")
        << "export with inputs" << QString()
        << "Export Ledger with Inputs cancelled: nothing was written.";
    QTest::newRow("save, cancelled")
        << "save" << QString() << "Save cancelled: nothing was written.";
    QTest::newRow("export chart") << "export chart"
                                  << "<home>/season.png"
                                  << "Chart written to <home>/season.png.";
    QTest::newRow("export chart, cancelled")
        << "export chart" << QString() << "Export Chart cancelled: nothing was written.";
    QTest::newRow("print, cancelled")
        << "print" << QString() << "Print cancelled: nothing was printed.";
    QTest::newRow("print preview, closed")
        << "preview" << QString() << "Print preview closed: nothing was printed.";
    QTest::newRow("clear all, No")
        << "clear" << QString() << "Nothing deleted: every result was kept.";
    QTest::newRow("reset inputs, No")
        << "reset no" << QString() << "Nothing reset: the inputs were kept.";
    QTest::newRow("reset inputs, Yes")
        << "reset yes" << QString() << "Every input reset to its default.";
    QTest::newRow("undo") << "undo" << QString() << "Undone: Delete";
    QTest::newRow("redo") << "redo" << QString() << "Redone: Delete";
    QTest::newRow("open ledger, cancelled")
        << "open ledger" << QString() << "Open Ledger cancelled: the ledger in use stays open.";
    QTest::newRow("new ledger, cancelled")
        << "new ledger" << QString() << "New Ledger cancelled: the ledger in use stays open.";
    QTest::newRow("new ledger") << "new ledger"
                                << "<home>/other.skr"
                                << "<home>/other.skr is open.";
    QTest::newRow("new ledger over another file") << "new ledger"
                                                  << "<home>/notes.txt"
                                                  << "<home>/notes.txt was not opened.";
    QTest::newRow("load inputs, none recorded")
        << "load inputs" << QString()
        << "Not loaded: the inputs of blast 2009-05-01 #2 are not recorded.";
    QTest::newRow("verify") << "verify" << QString()
                            << "0 of 1 selected results match bit for bit.";
}

void TestStatusReport::statusAfterEveryCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, file);
    QFETCH(QString, expected);
    const QString home = QDir::toNativeSeparators(home_->path());
    file.replace(QStringLiteral("<home>"), home_->path());
    expected.replace(QStringLiteral("<home>"), home);
    for (int number = 1; number <= 3; ++number)
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), number, 0.3599183325926112),
                 SKRWindow::STORED);
    window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));
    DialogSeam::setFileDialogHandler([file](QFileDialog &) { return file; });
    DialogSeam::setDialogHandler([](QDialog &) { return int(QDialog::Rejected); });
    const QString earlier = QStringLiteral("What an earlier command said");
    window_->statusBar()->showMessage(earlier);

    const auto trigger = [this](const QString &text) {
        for (QMenu *menu : window_->findChildren<QMenu *>()) {
            for (QAction *action : menu->actions()) {
                if (KelMainWindow::withoutAccessKey(action->text()) == text) {
                    action->trigger();
                    return true;
                }
            }
        }
        return false;
    };
    if (command == QLatin1String("export report")) {
        QVERIFY(trigger(QStringLiteral("Export Report as PDF\u2026")));
    } else if (command == QLatin1String("export selected report")) {
        window_->takesView()->selectRow(1);
        boxes_.answers = {QMessageBox::Cancel};
        QVERIFY(trigger(QStringLiteral("Export Report as PDF\u2026")));
    } else if (command == QLatin1String("export with inputs")) {
        window_->exportWithInputsAction()->trigger();
    } else if (command == QLatin1String("save")) {
        window_->getAction(KelMainWindow::ACTION_SAVE)->trigger();
    } else if (command == QLatin1String("export chart")) {
        window_->onShowSeasonChart();
        window_->statusBar()->showMessage(earlier);
        window_->onExportChart();
    } else if (command == QLatin1String("print")) {
        window_->getAction(KelMainWindow::ACTION_PRINT)->trigger();
    } else if (command == QLatin1String("preview")) {
        QVERIFY(trigger(QStringLiteral("Print Preview\u2026")));
    } else if (command == QLatin1String("clear")) {
        boxes_.answers = {QMessageBox::No};
        QVERIFY(trigger(QStringLiteral("Clear All Results")));
        QCOMPARE(window_->takesModel()->storedCount(), 3);
    } else if (command.startsWith(QLatin1String("reset"))) {
        boxes_.answers = {command.endsWith(QLatin1String("yes")) ? QMessageBox::Yes
                                                                 : QMessageBox::No};
        QVERIFY(trigger(QStringLiteral("Reset All Input to Defaults")));
    } else if (command == QLatin1String("undo") || command == QLatin1String("redo")) {
        window_->takesView()->selectRow(1);
        window_->onDeleteRows();
        window_->statusBar()->showMessage(earlier);
        window_->undoAction()->trigger();
        QCOMPARE(window_->takesModel()->storedCount(), 3);
        if (command == QLatin1String("redo")) {
            window_->statusBar()->showMessage(earlier);
            window_->redoAction()->trigger();
            QCOMPARE(window_->takesModel()->storedCount(), 2);
        }
    } else if (command == QLatin1String("open ledger")) {
        window_->getAction(SKRWindow::ACTION_OPEN_LEDGER)->trigger();
    } else if (command == QLatin1String("new ledger")) {
        // A file that is there and no ledger is left as it is.
        if (file.endsWith(QLatin1String(".txt"))) {
            QFile notes(file);
            QVERIFY(notes.open(QIODevice::WriteOnly));
            notes.write("not a ledger\n");
        }
        window_->getAction(SKRWindow::ACTION_NEW_LEDGER)->trigger();
    } else if (command == QLatin1String("load inputs")) {
        window_->takesView()->selectRow(1);
        window_->statusBar()->showMessage(earlier);
        window_->loadInputsAction()->trigger();
    } else if (command == QLatin1String("verify")) {
        window_->takesView()->selectRow(1);
        window_->statusBar()->showMessage(earlier);
        window_->verifyResultsAction()->trigger();
    } else {
        QFAIL("unknown command");
    }
    QCOMPARE(status(), expected);
}

// Each question keeps its text and says below it the facts it is about.
void TestStatusReport::questionsSayTheFacts_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("results");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("facts");
    QTest::newRow("overwrite") << "overwrite" << 3 << "Overwrite existing result for 2009-05-01?"
                               << "Blast 2009-05-01 #3: stored take 0.35991833 fish, new take "
                                  "0.50000000 fish.";
    QTest::newRow("clear all") << "clear" << 3 << "Delete all results?"
                               << "The ledger holds 3 results; all 3 would be deleted.";
    QTest::newRow("clear all, one result") << "clear" << 1 << "Delete all results?"
                                           << "The ledger holds 1 result; it would be deleted.";
    QTest::newRow("reset inputs")
        << "reset" << 1 << "Reset all settings, including flux table, to defaults?"
        << "Every field of the input form and the strata table go back to their defaults. The "
           "stored results of <ledger>, the permit and the recent ledgers stay as they are.";
}

void TestStatusReport::questionsSayTheFacts()
{
    QFETCH(QString, command);
    QFETCH(int, results);
    QFETCH(QString, text);
    QFETCH(QString, facts);
    facts.replace(QStringLiteral("<ledger>"), QDir::toNativeSeparators(ledgerFile()));
    for (int number = 1; number <= results; ++number)
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), number, 0.3599183325926112),
                 SKRWindow::STORED);
    boxes_.answers = {QMessageBox::No};
    if (command == QLatin1String("overwrite"))
        QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 3, 0.5), SKRWindow::DECLINED);
    else if (command == QLatin1String("clear"))
        window_->onClearResults();
    else
        window_->onResetSettings();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen.first().icon, QMessageBox::Question);
    QCOMPARE(boxes_.seen.first().text, text);
    QCOMPARE(boxes_.seen.first().informativeText, facts);
    QCOMPARE(window_->takesModel()->storedCount(), results);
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
    QCOMPARE(status(),
             QStringLiteral("Not stored: the result of blast %1 #7 was kept.")
                 .arg(form->blastDateEdit_->date().toString(QStringLiteral("yyyy-MM-dd"))));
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
