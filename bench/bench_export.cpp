// Save (the CSV of the results) and Export Ledger with Inputs of a long ledger, as the window
// writes a long one: OutputFile::writeInBackground running LedgerExport::writeFile on its own
// read-only connection, into a file beside the target renamed over it at the end.
//
// Memory: the peak resident set (VmHWM of /proc/self/status) of a process that opens the ledger
// and writes the export, against the same process that opens the ledger and stops there (the
// program's idle memory with that ledger open); the figure is the median of the per-pair
// differences. Time: the export's wall time against a floor of the same rows read with one
// QSqlQuery and written with a QTextStream, in the same kind of process.
//
// Every sample is a child process (the benchmark starts itself again with --child=...), so
// that one sample's peak is not another's; the two sides of each figure run in interleaved
// pairs (interleave.h).
//
//   bench_export [--rows=N] [--pairs=N]   (default 1,000,000 results, every one with inputs,
//                                          5 pairs)
#include "app/outputfile.h"
#include "interleave.h"
#include "ledger/ledgerexport.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/singletons.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_export: %s\n", what.c_str());
    std::exit(1);
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(std::string(what) + " failed");
}

// The peak resident set of this process so far, in bytes.
double peakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    check(status.open(QIODevice::ReadOnly | QIODevice::Text), "reading /proc/self/status");
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024;
    }
    fail("no VmHWM in /proc/self/status");
}

// Writes a ledger of `rows` results, three blasts a day, every one with inputs.
void writeLedger(const QString &path, int rows)
{
    SKRDbMgr manager;
    check(manager.open(path.toUtf8()) == 0, "open");
    auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    QSqlDatabase db = QSqlDatabase::database();
    check(db.transaction(), "transaction");
    QSqlQuery insert(db);
    check(insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                        "cumulative) VALUES (?, ?, ?, ?, 0)")),
          "prepare");
    QString sql = QStringLiteral("INSERT INTO take_inputs (key");
    QString marks = QStringLiteral("?");
    for (const QByteArray &name : TakeInputs::columnNames()) {
        sql += QStringLiteral(", ") + QString::fromLatin1(name);
        marks += QStringLiteral(", ?");
    }
    QSqlQuery insertInputs(db);
    check(insertInputs.prepare(sql + QStringLiteral(") VALUES (") + marks + QLatin1Char(')')),
          "prepare inputs");
    TakeInputs inputs;
    inputs.computedAt = QStringLiteral("2026-12-16T09:00:00Z");
    inputs.programVersion = QStringLiteral("1.0");
    inputs.pressureDistance = 140;
    inputs.speciesProportion = 0.005;
    inputs.fishSpeed = 2.46;
    inputs.mortProbIntercept = -15.7897;
    inputs.mortProbSlope = 0.19488;
    inputs.binSize = 1;
    inputs.binsCount = 100;
    inputs.downriverBinsCount = 1;
    inputs.strata = QStringLiteral("1-25:2;26-50:2.5;51-75:3;76-100:3.5");
    for (int i = 0; i < rows; ++i) {
        const QString day = QDate(2001, 1, 1).addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
        const QString key = day + QLatin1Char('_') + QString::number(i % 3 + 1);
        insert.addBindValue(key);
        insert.addBindValue(day);
        insert.addBindValue(i % 3 + 1);
        insert.addBindValue(0.1 * (i % 97) + 1.0 / (3 + i % 11));
        check(insert.exec(), "insert");
        inputs.pressureLoad = 10 + 0.01 * (i % 1000);
        insertInputs.addBindValue(key);
        for (const QVariant &value : inputs.values())
            insertInputs.addBindValue(value);
        check(insertInputs.exec(), "insert inputs");
    }
    insert.finish();
    insertInputs.finish();
    check(db.commit(), "commit");
    check(takes->updateCumulative(), "running sums");
}

// One sample, in a child process: opens the ledger as the program does (the database
// manager, the take model reading its first rows), then does `what` and prints its peak
// memory and the seconds the writing took.
int child(const QString &what, const QString &ledger, const QString &out)
{
    double seconds = 0;
    {
        SKRDbMgr manager;
        check(manager.open(ledger.toUtf8()) == 0, "open");
        auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
        check(takes->rowCount() > 0, "first rows");
        QElapsedTimer timer;
        timer.start();
        if (what == QLatin1String("save") || what == QLatin1String("inputs")) {
            const LedgerExport exporter = takes->exporter();
            const LedgerExport::Format format = what == QLatin1String("save")
                                                    ? LedgerExport::RESULTS
                                                    : LedgerExport::RESULTS_WITH_INPUTS;
            OutputFile::BackgroundWrite write = OutputFile::writeInBackground(
                out,
                [&](QIODevice &file, const std::atomic<bool> &cancel,
                    const OutputFile::Progress &progress) {
                    const LedgerExport::Status status =
                        exporter.writeFile(ledger, format, file, &cancel, progress);
                    return status.ok && !status.canceled;
                },
                what == QLatin1String("save") ? QIODevice::WriteOnly | QIODevice::Text
                                              : QIODevice::WriteOnly);
            write.future.waitForFinished();
            check(write.future.result() == OutputFile::WRITTEN, "export");
        } else if (what == QLatin1String("floor-save") || what == QLatin1String("floor-inputs")) {
            const bool withInputs = what == QLatin1String("floor-inputs");
            QByteArray sql = "SELECT t.date, t.number, t.take, t.cumulative";
            if (withInputs) {
                for (const QByteArray &name : TakeInputs::columnNames())
                    sql += ", i." + name;
            }
            sql += " FROM takes AS t";
            if (withInputs)
                sql += " LEFT JOIN take_inputs AS i ON i.key = t.key";
            sql += " ORDER BY t.date, t.number, t.id";
            QFile file(out);
            check(file.open(QIODevice::WriteOnly), "floor file");
            QTextStream stream(&file);
            QSqlQuery rows(QSqlDatabase::database());
            rows.setForwardOnly(true);
            check(rows.exec(QString::fromUtf8(sql)), "floor read");
            const int columns = rows.record().count();
            while (rows.next()) {
                for (int c = 0; c < columns; ++c) {
                    if (c > 0)
                        stream << ',';
                    stream << rows.value(c).toString();
                }
                stream << '\n';
            }
            stream.flush();
            check(stream.status() == QTextStream::Ok, "floor write");
        }
        seconds = timer.nsecsElapsed() / 1e9;
    }
    std::printf("%.0f %.9f\n", peakBytes(), seconds);
    return 0;
}

struct Figures
{
    double peak = 0;
    double seconds = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int rows = 1000000;
    QString childWhat, ledgerPath, outPath;
    std::vector<char *> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--child=", 8) == 0)
            childWhat = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strncmp(argv[i], "--ledger=", 9) == 0)
            ledgerPath = QString::fromLocal8Bit(argv[i] + 9);
        else if (std::strncmp(argv[i], "--out=", 6) == 0)
            outPath = QString::fromLocal8Bit(argv[i] + 6);
        else
            rest.push_back(argv[i]);
    }
    if (!childWhat.isEmpty()) {
        const int status = child(childWhat, ledgerPath, outPath);
        kel::Singletons::destroyAll();
        return status;
    }
    skrbench::Options options;
    options.pairs = 5;
    if (rows < 1 || !skrbench::parseOptions(int(rest.size()), rest.data(), options))
        return 2;

    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    const QString ledger = dir.filePath(QStringLiteral("ledger.skrdb"));
    const QString out = dir.filePath(QStringLiteral("export.csv"));
    std::printf("Writing a ledger of %d results with inputs...\n", rows);
    std::fflush(stdout);
    writeLedger(ledger, rows);

    const auto sample = [&](const char *what) {
        return [&, what] {
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--child=") + QLatin1String(what),
                           QStringLiteral("--ledger=") + ledger, QStringLiteral("--out=") + out});
            check(process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0,
                  what);
            const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
            QFile::remove(out);
            Figures result;
            result.peak = figures.value(0).toDouble();
            result.seconds = figures.value(1).toDouble();
            return result;
        };
    };
    const auto byteFormat = [](double bytes) { return skrbench::formatBytes(bytes); };

    for (const char *command : {"save", "inputs"}) {
        const std::string name = std::strcmp(command, "save") == 0 ? "Save" : "ExportWithInputs";
        const std::string floorName =
            std::strcmp(command, "save") == 0 ? "QueryTextStream" : "JoinedQueryTextStream";
        // Peak memory against the idle program with the ledger open.
        const auto memory =
            skrbench::interleavePairs<Figures>(options, sample("idle"), sample(command));
        std::vector<double> peaks, idles, above;
        for (const auto &pair : memory) {
            idles.push_back(pair.first.peak);
            peaks.push_back(pair.second.peak);
            above.push_back(pair.second.peak - pair.first.peak);
        }
        const skrbench::PairStats peakStats = skrbench::statsOf(peaks, idles);
        skrbench::printRatio(QStringLiteral("%1 results, peak memory").arg(rows).toStdString(),
                             name, "Idle", peakStats, byteFormat);
        const double medianAbove = skrbench::median(above);
        std::printf("  %s peak above idle: median %s (pairs: %s .. %s; target at most 50 MiB)\n",
                    name.c_str(), skrbench::formatBytes(medianAbove).c_str(),
                    skrbench::formatBytes(*std::min_element(above.begin(), above.end())).c_str(),
                    skrbench::formatBytes(*std::max_element(above.begin(), above.end())).c_str());
        std::fflush(stdout);

        // Time against the floor of the same rows read and written plainly.
        const std::string floorChild = std::string("floor-") + command;
        const auto time = skrbench::interleavePairs<Figures>(options, sample(command),
                                                             sample(floorChild.c_str()));
        std::vector<double> exportSeconds, floorSeconds;
        for (const auto &pair : time) {
            exportSeconds.push_back(pair.first.seconds);
            floorSeconds.push_back(pair.second.seconds);
        }
        skrbench::printRatio(QStringLiteral("%1 results, time").arg(rows).toStdString(), name,
                             floorName, skrbench::statsOf(exportSeconds, floorSeconds));
    }
    return 0;
}
