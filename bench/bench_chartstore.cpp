// Storing one result at the end of a long ledger while the Season Chart follows it, against
// the same store with no chart following the ledger. Two figures:
//   - the chart opened, then its sub-window closed: it should cost nothing;
//   - the chart open and shown: it adds the new blast to its series (and draws it).
// A store is timed as the window does it (the lookup of a stored result of the blast, then
// the store with its running sums and the refresh of the model), then the events it caused
// are handled until the chart has caught up. The ledger goes back as it was after every
// store, untimed.
//
// The two sides run in interleaved pairs (which goes first alternates), so a drift of the
// machine's speed touches both alike; the figure is the median of the per-pair ratios.
//
//   bench_chartstore [--pairs=N] [--rows=R]     (default 11 pairs, 20000 results)
#include "app/seasonchart.h"
#include "benchledger.h"
#include "interleave.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QApplication>
#include <QChartView>
#include <QDate>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_chartstore: %s failed\n", what);
        std::exit(1);
    }
}

const double kNewTake = 0.7071067811865476;
// Stores timed in one sample, each followed by its untimed restore.
const int kStoresPerSample = 4;

// A ledger of `rows` results, three blasts a day, with its running sums in place.
class Ledger
{
public:
    Ledger(const QString &path, int rows) : rows_(rows)
    {
        check(manager_.open(path.toUtf8()) == 0, "open");
        takes_ = static_cast<TakeModel *>(manager_.model(SKRDbMgr::TAKES_MODEL));
        kel::SqliteDb *db = manager_.db();
        check(db->transaction(), "transaction");
        check(insertBenchResults(QSqlDatabase::database(), rows), "insert");
        check(db->commit(), "commit");
        check(takes_->updateCumulative(), "running sums");
        // The day after the last blast: the new result goes at the end of the ledger.
        newDate_ = firstBlastDay().addDays((rows - 1) / 3 + 1);
    }

    TakeModel *takes() const { return takes_; }
    int rows() const { return rows_; }

    // What the window does with a new result of the blast.
    void store()
    {
        check(!takes_->hasResult(newDate_, 1), "lookup");
        check(takes_->storeResult(newDate_, 1, kNewTake), "store");
    }

    // Back to the ledger as it was (not timed): the new row goes.
    void restore()
    {
        QSqlQuery remove(QSqlDatabase::database());
        check(remove.exec(QStringLiteral("DELETE FROM takes WHERE date = '%1'")
                              .arg(newDate_.toString(QStringLiteral("yyyy-MM-dd")))),
              "restore delete");
        check(takes_->select(), "select");
    }

private:
    SKRDbMgr manager_;
    TakeModel *takes_ = nullptr;
    int rows_ = 0;
    QDate newDate_;
};

// The season chart in a sub-window of a shown main window, as the window builds it.
class ChartWindow
{
public:
    explicit ChartWindow(Ledger &ledger) : ledger_(ledger)
    {
        window_.resize(1000, 700);
        auto *area = new QMdiArea;
        window_.setCentralWidget(area);
        chart_ = new SeasonChart;
        sub_ = area->addSubWindow(chart_);
        // Closing only hides it, as in the program's window.
        sub_->setAttribute(Qt::WA_DeleteOnClose, false);
        sub_->resize(640, 420);
        window_.show();
        sub_->hide();
    }

    // Opens the chart on the ledger and waits until it is drawn.
    void open()
    {
        chart_->setLedger(ledger_.takes());
        // As the window shows a sub-window: closing one hides its contents too.
        sub_->show();
        chart_->show();
        sub_->raise();
        settle();
    }
    void close()
    {
        sub_->close();
        settle();
    }
    // As if the chart were never opened: it lets go of the ledger.
    void detach()
    {
        chart_->setLedger(nullptr);
        settle();
    }
    void attach()
    {
        chart_->setLedger(ledger_.takes());
        settle();
    }

    // Handles the events waiting until the chart has caught up with the ledger (a closed
    // chart has nothing to catch up with).
    void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
        if (!chart_->isVisible())
            return;
        const int stored = ledger_.takes()->storedCount();
        while (chart_->blastCount() != stored)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // And drawn: the scene's update, then the window's.
        QApplication::processEvents();
        QApplication::processEvents();
    }

private:
    Ledger &ledger_;
    QMainWindow window_;
    SeasonChart *chart_ = nullptr;
    QMdiSubWindow *sub_ = nullptr;
};

// One sample: kStoresPerSample stores, each timed with the events it caused; seconds per store.
double sample(Ledger &ledger, ChartWindow &window)
{
    double seconds = 0;
    for (int i = 0; i < kStoresPerSample; ++i) {
        QElapsedTimer timer;
        timer.start();
        ledger.store();
        window.settle();
        seconds += double(timer.nsecsElapsed()) / 1e9;
        ledger.restore();
        window.settle();
    }
    return seconds / kStoresPerSample;
}

void measure(Ledger &ledger, ChartWindow &window, bool chartShown, const skrbench::Options &options)
{
    const auto withChart = [&] {
        window.attach();
        if (chartShown)
            window.open();
        else
            window.close();
        return sample(ledger, window);
    };
    const auto withoutChart = [&] {
        window.close();
        window.detach();
        return sample(ledger, window);
    };
    const auto pairs = skrbench::interleavePairs<double>(options, withChart, withoutChart);
    std::vector<double> chart, none;
    for (const auto &[a, b] : pairs) {
        chart.push_back(a);
        none.push_back(b);
    }
    skrbench::printRatio(
        QStringLiteral("%1 results, chart %2")
            .arg(ledger.rows())
            .arg(chartShown ? QStringLiteral("open") : QStringLiteral("opened, then closed"))
            .toStdString(),
        chartShown ? "chart open" : "chart closed", "no chart", skrbench::statsOf(chart, none));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --rows=R is this benchmark's own; the rest go to the pairs' options.
    int rows = 20000;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else
            rest.push_back(argv[i]);
    }
    if (rows < 1) {
        std::fprintf(stderr, "%s: --rows needs a number of 1 or more\n", argv[0]);
        return 2;
    }
    int restCount = int(rest.size());
    QApplication app(argc, argv);
    skrbench::Options options;
    options.pairs = 11;
    if (!skrbench::parseOptions(restCount, rest.data(), options))
        return 2;

    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    // A home of its own: the ledger's settings go nowhere else.
    qputenv("HOME", dir.path().toUtf8());
    Ledger ledger(dir.filePath(QStringLiteral("skrdb")), rows);
    ChartWindow window(ledger);
    // The chart is opened once, as the user does before closing it.
    window.open();
    std::printf("Storing one result at the end of the ledger: with the Season Chart against "
                "without it\n");
    measure(ledger, window, false, options);
    measure(ledger, window, true, options);
    return 0;
}
