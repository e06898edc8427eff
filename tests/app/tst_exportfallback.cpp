// Export over an existing file that the user may write, in a folder the user cannot write
// to: the file is written in place, since nothing can be made beside it. Root may write
// anywhere and would hide the case, so as root the test runs itself again as user nobody.

#include "app/skrwindow.h"
#include "frame/kelmainwindow.h"
#include "frame/navpanelitem.h"
#include "freshhome.h"
#include "skrwindowtesting.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>

class TestExportFallback : public QObject
{
    Q_OBJECT

private slots:
    void exportOverFileInReadOnlyFolder();
};

void TestExportFallback::exportOverFileInReadOnlyFolder()
{
    // As root the folder's permissions keep nobody out: the test runs as user nobody.
    if (ranAsNobody())
        return;

    BoxRecorder boxes;
    boxes.install();
    QPointer<RecordingWindow> window = new RecordingWindow;
    QVERIFY(window->takesModel());
    window->recordResult(QDate(2009, 5, 1), 1, 0.5);
    window->mdiArea()->setActiveSubWindow(window->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("takes.csv"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older export, longer than the new one will be\n\n\n\n\n\n\n\n\n\n");
    }
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &) { return path; });
    window->getAction(kel::KelMainWindow::ACTION_SAVE)->trigger();
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY2(boxes.seen.isEmpty(), boxes.seen.isEmpty() ? "" : qPrintable(boxes.seen.at(0).text));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(written.readAll()),
             QStringLiteral("Date,Number,Take,Cumulative Take\n2009-05-01,1,0.5,0.5\n"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"takes.csv"}));
    delete window;
    kel::DialogSeam::clearHandlers();
}

SKR_TEST_MAIN(TestExportFallback)
#include "tst_exportfallback.moc"
