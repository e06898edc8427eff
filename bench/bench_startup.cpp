// What the user waits for when starting the program, with an empty ledger and with a large
// one: the time from the start of the process to the first idle event loop, the wall time of
// the whole process, and its peak memory (resident set).
//
//   bench_startup [--rows=N[,N...]] [--pairs=N]
//
// The benchmark starts itself again as a child ("--child") for every sample. The child does
// what the program's main() does (the application object and its names, the main window,
// show) and, from a zero timer that fires once the event loop has nothing else to do, prints
// the monotonic clock and quits. Each child runs headless (QT_QPA_PLATFORM=offscreen) with
// HOME and XDG_CONFIG_HOME pointing at a home prepared once before the timing: one whose
// ledger is empty and one per --rows count (default 100,000) holding that many results. The
// empty and the large ledger are sampled in interleaved pairs (interleave.h); the ratios
// large / empty are the medians of the per-pair ratios.
#include "app/skrwindow.h"
#include "frame/dialogseam.h"
#include "interleave.h"
#include "storage/singletons.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kChildTimeoutSeconds = 300;

std::int64_t monotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench_startup: %s\n", what.c_str());
    std::exit(1);
}

// The child: main() of the program, then a report of the first idle moment.
int runChild(int argc, char **argv)
{
    // A child that hangs (a dialog waiting for an answer, say) must not hang the benchmark.
    alarm(kChildTimeoutSeconds);

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KEL"));
    QApplication::setApplicationName(QStringLiteral("skr"));
    QApplication::setOrganizationDomain(QStringLiteral("shockledger.example.org"));

    // No one is there to answer a message box: show it on stderr and go on, so that the
    // parent sees the failure instead of waiting.
    bool failed = false;
    kel::DialogSeam::setMessageBoxHandler([&failed](QMessageBox &box) {
        std::fprintf(stderr, "bench_startup child: message box: %s\n", qPrintable(box.text()));
        failed = true;
        return int(QMessageBox::Ok);
    });

    // The window deletes itself when it is closed, and quitting closes it.
    QPointer<SKRWindow> window = new SKRWindow;
    window->show();
    QTimer::singleShot(0, &app, [] {
        std::printf("idle %lld\n", static_cast<long long>(monotonicNanoseconds()));
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    const int status = app.exec();
    delete window;
    kel::DialogSeam::clearHandlers();
    kel::Singletons::destroyAll();
    return failed ? 1 : status;
}

struct Figures
{
    double secondsToIdle = 0;
    double secondsInAll = 0;
    double peakBytes = 0;
};

// Starts this program as a child over the home and waits for it.
Figures sampleChild(const QString &home)
{
    // Everything the child needs is made before fork: after it, only exec.
    static const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const std::string homeVar = "HOME=" + home.toStdString();
    const std::string configVar = "XDG_CONFIG_HOME=" + home.toStdString() + "/.config";
    const std::string dataVar = "XDG_DATA_HOME=" + home.toStdString() + "/.local/share";
    const std::string cacheVar = "XDG_CACHE_HOME=" + home.toStdString() + "/.cache";
    const std::string platformVar = "QT_QPA_PLATFORM=offscreen";
    std::vector<char *> env;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_DATA_HOME" &&
            name != "XDG_CACHE_HOME" && name != "QT_QPA_PLATFORM")
            env.push_back(*e);
    }
    for (const std::string *var : {&homeVar, &configVar, &dataVar, &cacheVar, &platformVar})
        env.push_back(const_cast<char *>(var->c_str()));
    env.push_back(nullptr);
    char childFlag[] = "--child";
    char *args[] = {const_cast<char *>(self.c_str()), childFlag, nullptr};

    int out[2];
    if (pipe(out) != 0)
        fail("pipe: " + std::string(std::strerror(errno)));

    const std::int64_t start = monotonicNanoseconds();
    const pid_t pid = fork();
    if (pid < 0)
        fail("fork: " + std::string(std::strerror(errno)));
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execve(args[0], args, env.data());
        _exit(127);
    }
    close(out[1]);

    std::string output;
    char buffer[256];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);

    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR)
            fail("wait4: " + std::string(std::strerror(errno)));
    }
    const std::int64_t end = monotonicNanoseconds();

    long long idle = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(output.c_str(), "idle %lld", &idle) != 1)
        fail("the child over " + home.toStdString() + " failed (status " + std::to_string(status) +
             ")");

    Figures figures;
    figures.secondsToIdle = double(idle - start) / 1e9;
    figures.secondsInAll = double(end - start) / 1e9;
    figures.peakBytes = double(usage.ru_maxrss) * 1024; // ru_maxrss is in KiB on Linux
    return figures;
}

// Three blasts a day from 1 January 1900 on; each take a little different. The cumulative
// take is the running sum in ledger order (date, then number), as the program keeps it.
void fillLedger(const QString &home, int rows)
{
    const QString path = home + QStringLiteral("/Application Data/KEL/SKR/skrdb");
    const QString connection = QStringLiteral("bench_startup_fill");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            fail("cannot open " + path.toStdString());
        if (!db.transaction())
            fail("cannot start a transaction on " + path.toStdString());
        QSqlQuery insert(db);
        if (!insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                           "cumulative) VALUES (?, ?, ?, ?, ?)")))
            fail("cannot prepare the insert: " + insert.lastError().text().toStdString());
        const QDate first(1900, 1, 1);
        double cumulative = 0;
        for (int i = 0; i < rows; ++i) {
            const QString date = first.addDays(i / 3).toString(QStringLiteral("yyyy-MM-dd"));
            const int number = i % 3 + 1;
            const double take = 0.3599183325926112 * (1.0 + (i % 17) / 16.0);
            cumulative += take;
            insert.addBindValue(date + QLatin1Char('_') + QString::number(number));
            insert.addBindValue(date);
            insert.addBindValue(number);
            insert.addBindValue(take);
            insert.addBindValue(cumulative);
            if (!insert.exec())
                fail("insert failed: " + insert.lastError().text().toStdString());
        }
        if (!db.commit())
            fail("cannot commit the results");
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

QString prepareHome(const QString &root, const QString &name, int rows)
{
    const QString home = root + QLatin1Char('/') + name;
    if (!QDir().mkpath(home))
        fail("cannot create " + home.toStdString());
    // A first start creates the database with all its tables and the settings file.
    sampleChild(home);
    if (rows > 0)
        fillLedger(home, rows);
    return home;
}

// Makes the next start over the home treat its ledger as changed by another program since
// the program last closed it: without the seal kept in the per-user settings, the start
// checks the whole file and brings the running sums up to date.
void forgetSeal(const QString &home)
{
    QSettings perUser(home + QStringLiteral("/.config/shockledger.example.org/skr.conf"),
                      QSettings::IniFormat);
    perUser.remove(QStringLiteral("ledger_seal"));
    perUser.sync();
    if (perUser.status() != QSettings::NoError)
        fail("cannot rewrite the settings of " + home.toStdString());
}

std::string withThousands(int n)
{
    std::string digits = std::to_string(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(std::size_t(i), ",");
    return digits;
}

int runParent(int argc, char **argv)
{
    std::vector<int> rowCounts;
    std::vector<char *> rest = {argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rows=", 7) == 0) {
            const QStringList counts = QString::fromLatin1(argv[i] + 7).split(QLatin1Char(','));
            for (const QString &count : counts) {
                bool ok = false;
                const int n = count.toInt(&ok);
                if (!ok || n <= 0)
                    fail("--rows wants positive counts, as in --rows=10000,100000");
                rowCounts.push_back(n);
            }
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (rowCounts.empty())
        rowCounts.push_back(100000);

    skrbench::Options options;
    options.pairs = 11;
    if (!skrbench::parseOptions(int(rest.size()), rest.data(), options))
        return 2;

    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    if (!root.isValid())
        fail("cannot create a temporary folder");

    std::printf("Preparing the homes...\n");
    std::fflush(stdout);
    const QString empty = prepareHome(root.path(), QStringLiteral("empty"), 0);

    for (const int rows : rowCounts) {
        const QString large = prepareHome(root.path(), QStringLiteral("rows-%1").arg(rows), rows);
        const auto pairs = skrbench::interleavePairs<Figures>(
            options, [&] { return sampleChild(large); }, [&] { return sampleChild(empty); });

        std::vector<double> idleLarge, idleEmpty, allLarge, allEmpty, peakLarge, peakEmpty;
        for (const auto &[l, e] : pairs) {
            idleLarge.push_back(l.secondsToIdle);
            idleEmpty.push_back(e.secondsToIdle);
            allLarge.push_back(l.secondsInAll);
            allEmpty.push_back(e.secondsInAll);
            peakLarge.push_back(l.peakBytes);
            peakEmpty.push_back(e.peakBytes);
        }
        const std::string largeName = withThousands(rows) + " results";
        std::printf("\nStart-up, %s against an empty ledger:\n", largeName.c_str());
        skrbench::printRatio("time to the first idle event loop", largeName, "empty",
                             skrbench::statsOf(idleLarge, idleEmpty));
        skrbench::printRatio("time of the whole process", largeName, "empty",
                             skrbench::statsOf(allLarge, allEmpty));
        skrbench::printRatio("peak memory (resident)", largeName, "empty",
                             skrbench::statsOf(peakLarge, peakEmpty), skrbench::formatBytes);

        // The first start after another program wrote the ledger (or after a crash) reads it
        // all: the damage check, the kinds of every row, the running sums.
        const auto changedPairs = skrbench::interleavePairs<Figures>(
            options,
            [&] {
                forgetSeal(large);
                return sampleChild(large);
            },
            [&] { return sampleChild(empty); });
        std::vector<double> idleChanged, idleBase, peakChanged, peakBase;
        for (const auto &[c, e] : changedPairs) {
            idleChanged.push_back(c.secondsToIdle);
            idleBase.push_back(e.secondsToIdle);
            peakChanged.push_back(c.peakBytes);
            peakBase.push_back(e.peakBytes);
        }
        const std::string changedName = largeName + " changed";
        std::printf("\nStart-up, %s changed since the last close, against an empty "
                    "ledger:\n",
                    largeName.c_str());
        skrbench::printRatio("time to the first idle event loop", changedName, "empty",
                             skrbench::statsOf(idleChanged, idleBase));
        skrbench::printRatio("peak memory (resident)", changedName, "empty",
                             skrbench::statsOf(peakChanged, peakBase), skrbench::formatBytes);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    return runParent(argc, argv);
}
