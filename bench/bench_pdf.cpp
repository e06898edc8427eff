// The season report as PDF against a bare QPainter floor of the same pages: the results read
// with one QSqlQuery (the takes joined with their inputs) and each table cell and appendix
// line drawn with drawText into a QPdfWriter of the same paper, resolution, margins and
// fonts, a new page whenever one is full (the table's rows, then each result's five lines). Two
// figures:
//   - time: the report (its chart made and drawn, its pages counted, its table and appendix
//     painted) over the floor, interleaved pairs, median of the per-pair ratios;
//   - peak memory (VmHWM): each side in a child process of its own, at rows/10 and at rows
//     results, so that memory that grows with the ledger shows.
//
//   bench_pdf [--pairs=N] [--rows=R]     (default 5 pairs, 100000 results)
//   bench_pdf --child=make|report|made|floor --ledger=PATH [--rows=R]
//       one side alone on a ledger file, for a profiler (make: writes the ledger; made: the
//       report read and made, with its chart, but not painted)
#include "app/seasonreport.h"
#include "benchledger.h"
#include "interleave.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takeinputs.h"
#include "ledger/takemodel.h"
#include "storage/sqlitedb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_pdf: %s failed\n", what);
        std::exit(1);
    }
}

// A ledger of `rows` results, three blasts a day, each with recorded inputs.
void makeLedger(const QString &path, int rows)
{
    SKRDbMgr manager;
    check(manager.open(path.toUtf8()) == 0, "open");
    kel::SqliteDb *db = manager.db();
    check(db->transaction(), "transaction");
    check(insertBenchResults(QSqlDatabase::database(), rows), "insert");
    TakeInputs inputs;
    inputs.computedAt = QStringLiteral("2001-01-01T12:00:00Z");
    inputs.programVersion = QStringLiteral("1.3");
    inputs.pressureLoad = 21.5;
    inputs.pressureDistance = 10;
    inputs.speciesProportion = 0.35991833259261118;
    inputs.fishSpeed = 1.25;
    inputs.mortProbIntercept = -2.5;
    inputs.mortProbSlope = 0.03;
    inputs.binSize = 5;
    inputs.binsCount = 100;
    inputs.downriverBinsCount = 50;
    inputs.strata = QStringLiteral("1-40:5;41-100:2.75");
    QString columns = QStringLiteral("key");
    for (const QByteArray &name : TakeInputs::columnNames())
        columns += QStringLiteral(", ") + QString::fromLatin1(name);
    QSqlQuery insert(QSqlDatabase::database());
    QString values = QStringLiteral("key");
    const QVariantList bound = inputs.values();
    for (int i = 0; i < bound.size(); ++i)
        values += QStringLiteral(", ?");
    check(insert.prepare(QStringLiteral("INSERT INTO take_inputs (%1) SELECT %2 FROM takes")
                             .arg(columns, values)),
          "prepare inputs");
    for (const QVariant &value : bound)
        insert.addBindValue(value);
    check(insert.exec(), "insert inputs");
    check(db->commit(), "commit");
    auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    check(takes->updateCumulative(), "running sums");
}

// The report as the Export Report as PDF command makes it, written to a file beside the
// ledger.
qint64 report(const QString &path, bool paint = true)
{
    SKRDbMgr manager;
    check(manager.open(path.toUtf8()) == 0, "open");
    auto *takes = static_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    SeasonReport::Contents contents;
    contents.ledgerPath = path;
    contents.madeAt = QDateTime::currentDateTimeUtc();
    check(SeasonReport::read(*takes, {}, &contents), "read");
    SeasonReport made(contents);
    if (!paint)
        return 0;
    QFile file(path + QStringLiteral(".pdf"));
    check(file.open(QIODevice::WriteOnly), "report file");
    check(made.writePdf(&file, QPageSize(QPageSize::A4)), "report");
    return file.size();
}

// The floor: the same rows and lines drawn bare, page by page.
qint64 floorPdf(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("floor"));
    db.setDatabaseName(path);
    check(db.open(), "floor open");
    qint64 size = 0;
    {
        QFile file(path + QStringLiteral("-floor.pdf"));
        check(file.open(QIODevice::WriteOnly), "floor file");
        QPdfWriter pdf(&file);
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QFont base = QTextDocument().defaultFont();
        base.setPointSizeF(9);
        const QFont font(base, &pdf);
        const QFontMetricsF metrics(font, &pdf);
        const qreal line = metrics.ascent() + metrics.descent();
        const qreal bottom = pdf.height() - 8 * 300 / 25.4;
        const qreal width = pdf.width();
        QPainter painter(&pdf);
        painter.setFont(font);
        qreal y = 0;
        const auto put = [&](qreal x, const QString &text) {
            painter.drawText(QPointF(x, y + metrics.ascent()), text);
        };
        const auto advance = [&] {
            y += line;
            if (y + line > bottom) {
                pdf.newPage();
                y = 0;
            }
        };
        QString sql = QStringLiteral("SELECT t.date, t.number, t.take, t.cumulative");
        for (const QByteArray &name : TakeInputs::columnNames())
            sql += QStringLiteral(", i.") + QString::fromLatin1(name);
        sql += QStringLiteral(" FROM takes AS t LEFT JOIN take_inputs AS i ON i.key = t.key "
                              "ORDER BY t.date, t.number, t.id");
        QSqlQuery query(db);
        query.setForwardOnly(true);
        check(query.exec(sql), "floor query");
        const qreal columns[4] = {0, 0.22, 0.36, 0.68};
        // The table, then the appendix, each from one run of the statement.
        int rows = 0;
        while (query.next()) {
            const QStringList cells = {query.value(0).toString(), query.value(1).toString(),
                                       QString::number(query.value(2).toDouble(), 'f', 8),
                                       QString::number(query.value(3).toDouble(), 'f', 8)};
            for (int i = 0; i < 4; ++i)
                put(columns[i] * width, cells.at(i));
            advance();
            ++rows;
        }
        check(query.exec(sql), "floor query again");
        pdf.newPage();
        y = 0;
        while (query.next()) {
            const QString title = QStringLiteral("%1, blast %2: daily take %3 fish")
                                      .arg(query.value(0).toString(), query.value(1).toString(),
                                           QString::number(query.value(2).toDouble(), 'f', 8));
            put(0, title);
            advance();
            put(0, QStringLiteral("Pressure load %1 psi at %2 ft; species proportion %3; fish "
                                  "speed %4 ft/s; mortality intercept %5, slope %6")
                       .arg(query.value(6).toString(), query.value(7).toString(),
                            query.value(8).toString(), query.value(9).toString(),
                            query.value(10).toString(), query.value(11).toString()));
            advance();
            put(0, QStringLiteral("Bins: %1 cross-river, %2 downriver, %3 ft each")
                       .arg(query.value(13).toString(), query.value(14).toString(),
                            query.value(12).toString()));
            advance();
            put(0, QStringLiteral("Strata (fish/(ft*s)): %1").arg(query.value(15).toString()));
            advance();
            put(0, QStringLiteral("Computed %1 by version %2")
                       .arg(query.value(4).toString(), query.value(5).toString()));
            advance();
        }
        painter.end();
        size = file.size();
        check(rows > 0, "floor rows");
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("floor"));
    return size;
}

double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

struct Figures
{
    double seconds = 0;
    double peak = 0;
};

// One side in a child process of its own: its time and its peak memory.
Figures child(const char *program, const QString &side, const QString &path)
{
    QProcess process;
    process.start(QString::fromLocal8Bit(program),
                  {QStringLiteral("--child=") + side, QStringLiteral("--ledger=") + path});
    check(process.waitForFinished(-1) && process.exitCode() == 0, "child");
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    check(words.size() == 2, "child output");
    return {words.at(0).toDouble(), words.at(1).toDouble()};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rows = 100000;
    QString childSide;
    QString childLedger;
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0)
            rows = std::atoi(argv[i] + 7);
        else if (std::strncmp(argv[i], "--child=", 8) == 0)
            childSide = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strncmp(argv[i], "--ledger=", 9) == 0)
            childLedger = QString::fromLocal8Bit(argv[i] + 9);
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    QApplication app(argc, argv);
    if (!childSide.isEmpty()) {
        // A home of its own: the ledger's settings go nowhere else.
        QTemporaryDir home;
        qputenv("HOME", home.path().toUtf8());
        QElapsedTimer timer;
        timer.start();
        if (childSide == QLatin1String("make")) {
            makeLedger(childLedger, rows);
            return 0;
        }
        if (childSide == QLatin1String("report"))
            report(childLedger);
        else if (childSide == QLatin1String("made"))
            report(childLedger, false);
        else
            floorPdf(childLedger);
        std::printf("%.6f %.3f\n", timer.nsecsElapsed() / 1e9, peakMiB());
        return 0;
    }
    skrbench::Options options;
    options.pairs = 5;
    options.warmupPairs = 0;
    if (!skrbench::parseOptions(restCount, rest.data(), options))
        return 2;
    if (rows < 10) {
        std::fprintf(stderr, "%s: --rows needs a number of 10 or more\n", argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    check(dir.isValid(), "temporary folder");
    qputenv("HOME", dir.path().toUtf8());
    std::printf("Season report as PDF against a bare QPainter floor of the same pages\n");
    for (const int count : {rows / 10, rows}) {
        const QString path = dir.filePath(QStringLiteral("ledger-%1").arg(count));
        makeLedger(path, count);
        const auto pairs = skrbench::interleavePairs<Figures>(
            options, [&] { return child(argv[0], QStringLiteral("report"), path); },
            [&] { return child(argv[0], QStringLiteral("floor"), path); });
        std::vector<double> reportSeconds, floorSeconds, reportPeak, floorPeak;
        for (const auto &[a, b] : pairs) {
            reportSeconds.push_back(a.seconds);
            floorSeconds.push_back(b.seconds);
            reportPeak.push_back(a.peak * 1024 * 1024);
            floorPeak.push_back(b.peak * 1024 * 1024);
        }
        const std::string label = std::to_string(count) + " results";
        skrbench::printRatio(label + ", time", "report", "floor",
                             skrbench::statsOf(reportSeconds, floorSeconds));
        skrbench::printRatio(label + ", peak memory (VmHWM)", "report", "floor",
                             skrbench::statsOf(reportPeak, floorPeak), skrbench::formatBytes);
    }
    return 0;
}
