// The files the program writes for the user, on a disk that fills up while they are written.
// A lowered file size limit (RLIMIT_FSIZE, with SIGXFSZ ignored) makes the writes fail part
// way through with EFBIG, as a full disk makes them fail with ENOSPC: the first writes go
// through, one goes through in part, the rest fail. The file the user chose must keep its
// old contents byte for byte, and the user must be told.
#include "app/skrwindow.h"
#include "frame/kelmainwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "ledger/takeinputs.h"
#include "skrwindowtesting.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// Lowers the soft limit of the size of files this process writes for as long as it lives.
// A process may raise its soft limit again up to the hard one, so no privilege is needed.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        active_ = getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        if (!active_)
            return;
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        if (active_)
            setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    bool isActive() const { return active_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

enum Command
{
    REPORT_PDF,
    SAVE_CSV,
    EXPORT_WITH_INPUTS,
    CHART
};

const QByteArray kOldContents = "the output written last time, which must survive\n";

} // namespace

class TestFullDisk : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();

private:
    void runCommand(Command command);
};

void TestFullDisk::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(window_->takesModel());
}

void TestFullDisk::cleanup()
{
    delete window_;
    leaveHome();
}

void TestFullDisk::runCommand(Command command)
{
    switch (command) {
    case REPORT_PDF:
        window_->onExportReport();
        break;
    case SAVE_CSV:
        window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS));
        window_->getAction(kel::KelMainWindow::ACTION_SAVE)->trigger();
        break;
    case EXPORT_WITH_INPUTS:
        window_->exportWithInputsAction()->trigger();
        break;
    case CHART:
        window_->onExportChart();
        break;
    }
}

void TestFullDisk::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("name");
    // Bytes the disk takes before it is full; each output is larger.
    QTest::addColumn<int>("room");
    QTest::newRow("report as PDF, 8 KiB") << int(REPORT_PDF) << "season.pdf" << 8192;
    QTest::newRow("report as PDF, 16 KiB") << int(REPORT_PDF) << "season.pdf" << 16384;
    QTest::newRow("save as CSV") << int(SAVE_CSV) << "takes.csv" << 64;
    QTest::newRow("ledger with inputs") << int(EXPORT_WITH_INPUTS) << "inputs.csv" << 256;
    QTest::newRow("chart as PNG") << int(CHART) << "season.png" << 2048;
    QTest::newRow("chart as SVG") << int(CHART) << "season.svg" << 2048;
}

void TestFullDisk::failedWriteKeepsTheOldFile()
{
    QFETCH(int, command);
    QFETCH(QString, name);
    QFETCH(int, room);
    TakeInputs inputs;
    inputs.computedAt = QStringLiteral("2009-05-01T12:00:00Z");
    inputs.programVersion = QStringLiteral("1.3");
    inputs.pressureLoad = 20;
    inputs.strata = QStringLiteral("1-100:5");
    const QDate first(2009, 5, 1);
    for (int i = 0; i < 6; ++i)
        QCOMPARE(window_->recordResult(first.addDays(i), 1, 0.125 + i, &inputs), SKRWindow::STORED);
    if (command == CHART)
        window_->onShowSeasonChart();

    QDir folder(home_->path());
    QVERIFY(folder.mkpath(QStringLiteral("out")));
    QVERIFY(folder.cd(QStringLiteral("out")));
    const QString path = folder.filePath(name);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        QCOMPARE(old.write(kOldContents), qint64(kOldContents.size()));
    }
    const QString lastFolder =
        SKRSettings::instance().value(SKRSettings::LAST_OUTPUT_DIR).toString();
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &) { return path; });

    {
        const FileSizeLimit full(static_cast<rlim_t>(room));
        QVERIFY(full.isActive());
        runCommand(Command(command));
    }

    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), kOldContents);
    kept.close();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen.first().icon, QMessageBox::Critical);
    QCOMPARE(boxes_.seen.first().text, QStringLiteral("Unable to write output file."));
    // Nothing half written is left beside it, and the folder is not remembered.
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList({name}));
    QCOMPARE(SKRSettings::instance().value(SKRSettings::LAST_OUTPUT_DIR).toString(), lastFolder);

    // With room on the disk the same command writes the whole file, which is larger than
    // the room there was: the limit was what refused it.
    boxes_.seen.clear();
    runCommand(Command(command));
    QVERIFY2(boxes_.seen.isEmpty(), boxes_.seen.isEmpty() ? "" : qPrintable(boxes_.seen[0].text));
    QVERIFY(QFileInfo(path).size() > room);
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList({name}));
}

SKR_TEST_MAIN(TestFullDisk)
#include "tst_fulldisk.moc"
