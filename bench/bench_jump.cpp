// Ctrl+End in the results table of a long ledger: from the table shown at its first row to
// its last row painted, against a floor of one indexed SELECT of the last 256 rows of the
// ledger (the rows a jump to the end has to read at least).
//
// Before every jump, untimed: the table goes back to its first row and its model forgets the
// pages it read, so each jump reads the end of the ledger afresh. A jump is timed from the key
// press to the first paint of the table that shows the last row.
//
// A second figure puts the jump against a paint of the table where it is (its rows kept, nothing
// read): what any change of the shown rows costs at least.
//
// The two sides run in interleaved pairs (which goes first alternates), so a drift of the
// machine's speed touches both alike; the figure is the median of the per-pair ratios.
//
//   bench_jump [--pairs=N] [--rows=R]     (default 11 pairs, 1000000 results)
#include "app/resultsview.h"
#include "benchledger.h"
#include "inputs/skrsettings.h"
#include "interleave.h"
#include "ledger/ledgertablemodel.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "storage/singletons.h"
#include "storage/sqlitedb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_jump: %s failed\n", what);
        std::exit(1);
    }
}

// Jumps timed in one sample, each after its untimed return to the first row.
const int kJumpsPerSample = 8;

// Notes the paints of the table's viewport.
class PaintWatch : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

class Jump
{
public:
    Jump(TakeModel *takes, int rows) : rows_(rows)
    {
        view_.resize(900, 600);
        view_.setLedger(takes);
        view_.show();
        table_ = view_.table();
        table_->viewport()->installEventFilter(&watch_);
        table_->setFocus(Qt::OtherFocusReason);
        settle();
    }

    // Back to the first row, painted, with no page of the ledger's end kept (not timed).
    void reset()
    {
        view_.tableModel()->reload();
        table_->setCurrentIndex(table_->model()->index(0, TakeModel::DATE));
        table_->scrollToTop();
        settle();
    }

    // Ctrl+End, then the events until the table has painted its last row.
    void jump()
    {
        watch_.painted = false;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(table_, &press);
        while (!watch_.painted)
            QApplication::processEvents(QEventLoop::AllEvents);
        check(table_->currentIndex().row() == rows_ - 1 &&
                  table_->rowAt(table_->viewport()->height() - 2) == rows_ - 1,
              "jump to the last row");
    }

    int rowReads() const { return view_.tableModel()->rowReads(); }

    // The table painted again where it is, with nothing to read.
    void settle()
    {
        watch_.painted = false;
        table_->viewport()->update();
        while (!watch_.painted)
            QApplication::processEvents(QEventLoop::AllEvents);
        QApplication::processEvents();
    }

    int rows_;
    ResultsView view_;
    QTableView *table_ = nullptr;
    PaintWatch watch_;
};

// The floor: the last 256 rows of the ledger, by its order reversed, every value read.
int readLastPage(const QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    check(query.exec(QStringLiteral("SELECT id, key, date, number, take, cumulative FROM takes "
                                    "ORDER BY date DESC, number DESC, id DESC LIMIT 256")),
          "floor select");
    int read = 0;
    while (query.next()) {
        for (int column = 0; column < 6; ++column)
            skrbench::doNotOptimize(query.value(column));
        ++read;
    }
    check(read == 256, "floor rows");
    return read;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // --rows=R is this benchmark's own; the rest go to the pairs' options.
    int rows = 1000000;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else
            rest.push_back(argv[i]);
    }
    if (rows < 256) {
        std::fprintf(stderr, "%s: --rows needs a number of 256 or more\n", argv[0]);
        return 2;
    }
    int restCount = int(rest.size());
    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    // A home of its own: the ledger's settings go nowhere else.
    qputenv("HOME", dir.path().toUtf8());
    QApplication app(argc, argv);
    skrbench::Options options;
    options.pairs = 11;
    if (!skrbench::parseOptions(restCount, rest.data(), options))
        return 2;

    int readsPerJump = 0;
    {
        SKRDbMgr &manager = SKRDbMgr::instance();
        check(manager.open(dir.filePath(QStringLiteral("skrdb")).toUtf8()) == 0, "open");
        SKRSettings::instance().initDbSettings(manager.db(),
                                               manager.model(SKRDbMgr::SETTINGS_MODEL));
        auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
        kel::SqliteDb *db = manager.db();
        check(db->transaction(), "transaction");
        check(insertBenchResults(QSqlDatabase::database(), rows), "insert");
        check(db->commit(), "commit");
        check(takes->updateCumulative(), "running sums");

        Jump jump(takes, rows);
        const QSqlDatabase database = takes->database();
        const auto jumps = [&] {
            double seconds = 0;
            for (int i = 0; i < kJumpsPerSample; ++i) {
                jump.reset();
                const int before = jump.rowReads();
                QElapsedTimer timer;
                timer.start();
                jump.jump();
                seconds += double(timer.nsecsElapsed()) / 1e9;
                readsPerJump = std::max(readsPerJump, jump.rowReads() - before);
            }
            return seconds / kJumpsPerSample;
        };
        const auto floor = [&] {
            double seconds = 0;
            for (int i = 0; i < kJumpsPerSample; ++i) {
                QElapsedTimer timer;
                timer.start();
                readLastPage(database);
                seconds += double(timer.nsecsElapsed()) / 1e9;
            }
            return seconds / kJumpsPerSample;
        };
        const auto pairs = skrbench::interleavePairs<double>(options, jumps, floor);
        std::vector<double> a, b;
        for (const auto &[jumped, floored] : pairs) {
            a.push_back(jumped);
            b.push_back(floored);
        }
        std::printf("Ctrl+End in the results table, from the first row to the last row painted, "
                    "against one indexed SELECT of the last 256 rows\n");
        skrbench::printRatio(std::to_string(rows) + " results", "CtrlEnd", "LastPageSelect",
                             skrbench::statsOf(a, b));
        std::printf("  at most %d SELECTs per jump\n", readsPerJump);

        const auto repaints = [&] {
            double seconds = 0;
            for (int i = 0; i < kJumpsPerSample; ++i) {
                QElapsedTimer timer;
                timer.start();
                jump.settle();
                seconds += double(timer.nsecsElapsed()) / 1e9;
            }
            return seconds / kJumpsPerSample;
        };
        const auto repaintPairs = skrbench::interleavePairs<double>(options, jumps, repaints);
        std::vector<double> c, d;
        for (const auto &[jumped, repainted] : repaintPairs) {
            c.push_back(jumped);
            d.push_back(repainted);
        }
        skrbench::printRatio(std::to_string(rows) + " results", "CtrlEnd", "Repaint",
                             skrbench::statsOf(c, d));
    }
    kel::Singletons::destroyAll();
    return 0;
}
