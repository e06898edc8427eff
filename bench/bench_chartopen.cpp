// Opening the Season Chart on a long ledger against opening it on an empty one: from the chart's
// construction on the ledger until its series is shown and drawn (a long ledger is read on a
// thread of its own, so the wait ends when that read has arrived). Two figures per sample:
// the seconds, and the peak memory of the process above what it held just before the chart
// was made (the peak is reset through /proc/self/clear_refs first, so what opening the ledger
// cost before does not count).
//
// Every sample runs in a child process of its own (this program again, with --child), so that
// no sample inherits the caches, the heap or the thread pool of another. The two sides run in
// interleaved pairs (which goes first alternates) with interleavePairs; the figures are the
// medians, and the medians of the per-pair differences above the empty start.
//
//   bench_chartopen [--rows=R] [--per-day=D] [--pairs=N]
//                   (default 1,000,000 results, 1111 a day, 11 pairs)
#include "app/seasonchart.h"
#include "benchledger.h"
#include "interleave.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_chartopen: %s failed\n", what);
        std::exit(1);
    }
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
double statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    return -1;
}

// Resets the process's peak resident memory to what it holds now.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Writes a ledger of `rows` results, `perDay` a day, with its running sums in place.
void writeLedger(const QString &path, int rows, int perDay)
{
    SKRDbMgr manager;
    check(manager.open(path.toUtf8()) == 0, "open");
    auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    if (rows == 0)
        return;
    kel::SqliteDb *db = manager.db();
    check(db->transaction(), "transaction");
    check(insertBenchResults(QSqlDatabase::database(), rows, perDay), "insert");
    check(db->commit(), "commit");
    check(takes->updateCumulative(), "running sums");
}

// One sample, in the child: opens the ledger as the window does, then times the chart.
int child(const QString &path)
{
    SKRDbMgr manager;
    check(manager.open(path.toUtf8()) == 0, "open");
    auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    QApplication::processEvents();

    const bool peakReset = resetPeak();
    const double before = statusBytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    SeasonChart chart;
    bool shown = false;
    QObject::connect(&chart, &SeasonChart::seriesShown, [&shown] { shown = true; });
    chart.resize(640, 420);
    chart.setLedger(takes);
    chart.show();
    while (!shown || chart.isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // And drawn: the scene's update, then the window's.
    QApplication::processEvents();
    QApplication::processEvents();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const double peak = statusBytes("VmHWM");
    std::printf("%.9f %.0f %d %lld %lld\n", seconds, peak - before, peakReset ? 1 : 0,
                static_cast<long long>(chart.blastCount()),
                static_cast<long long>(chart.days().size()));
    return 0;
}

struct Figures
{
    double seconds = 0;
    double bytes = 0;
    long long blasts = 0;
    long long points = 0;
};

Figures sample(const QString &program, const QString &path)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {QStringLiteral("--child"), path});
    check(process.waitForFinished(-1) && process.exitCode() == 0, "child");
    const QList<QByteArray> fields = process.readAllStandardOutput().trimmed().split(' ');
    check(fields.size() == 5, "child's figures");
    check(fields[2] == "1", "reset of the peak memory");
    return {fields[0].toDouble(), fields[1].toDouble(), fields[3].toLongLong(),
            fields[4].toLongLong()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        QApplication app(argc, argv);
        return child(QString::fromLocal8Bit(argv[2]));
    }
    // --rows=R and --per-day=D are this benchmark's own; the rest go to the pairs' options.
    int rows = 1000000;
    int perDay = 1111;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--per-day=", 10) == 0)
            perDay = std::atoi(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    if (rows < 1 || perDay < 1) {
        std::fprintf(stderr, "%s: --rows and --per-day need a number of 1 or more\n", argv[0]);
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
    // A home of its own (the children's too): the ledgers' settings go nowhere else.
    qputenv("HOME", dir.path().toUtf8());
    const QString empty = dir.filePath(QStringLiteral("empty.skrdb"));
    const QString full = dir.filePath(QStringLiteral("full.skrdb"));
    writeLedger(empty, 0, perDay);
    writeLedger(full, rows, perDay);

    const QString program = QCoreApplication::applicationFilePath();
    Figures last;
    const auto pairs = skrbench::interleavePairs<Figures>(
        options, [&] { return last = sample(program, full); },
        [&] { return sample(program, empty); });
    std::vector<double> seconds, emptySeconds, bytes, emptyBytes, moreSeconds, moreBytes;
    for (const auto &[a, b] : pairs) {
        seconds.push_back(a.seconds);
        emptySeconds.push_back(b.seconds);
        bytes.push_back(a.bytes);
        emptyBytes.push_back(b.bytes);
        moreSeconds.push_back(a.seconds - b.seconds);
        moreBytes.push_back(a.bytes - b.bytes);
    }
    check(last.blasts == rows, "every result shown");
    std::printf("Opening the Season Chart until its series is shown: %d results (%d a day, %lld "
                "points drawn) against an empty ledger, each sample in a child process\n",
                rows, perDay, last.points);
    const std::string label = std::to_string(rows) + " results";
    skrbench::printRatio(label + ", seconds", "ledger", "empty",
                         skrbench::statsOf(seconds, emptySeconds));
    skrbench::printRatio(label + ", peak memory above the process before the chart", "ledger",
                         "empty", skrbench::statsOf(bytes, emptyBytes), skrbench::formatBytes);
    const double secondsAbove = skrbench::median(moreSeconds);
    const double bytesAbove = skrbench::median(moreBytes);
    std::printf("  above the empty start (median of per-pair differences): %s, %s\n",
                skrbench::formatSeconds(secondsAbove).c_str(),
                skrbench::formatBytes(bytesAbove).c_str());
    std::printf("  target at most 1 s and 100 MiB above the empty start: %s\n",
                secondsAbove <= 1 && bytesAbove <= 100.0 * 1024 * 1024 ? "met" : "NOT met");
    return 0;
}
