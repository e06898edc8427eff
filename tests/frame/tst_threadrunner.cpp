/*
 * Tests ThreadRunner, which runs its list of RunTask objects in order on a worker thread and ends
 * a non-empty run with runComplete, or with runCanceled when the run was canceled while it was
 * going on. RunLog collects entries under a mutex from both threads. RecordingTask logs its name
 * and then runs an optional hook, which the tests fill with semaphores to hold the worker inside a
 * known task while the test thread cancels or edits the list. recordEnds connects directly, so the
 * end signals are logged on the worker in sequence with the task entries. The remaining tests
 * cover queued delivery to the creating thread, runs after a cancel, the error message and
 * destruction during a run.
 */
#include "frame/threadrunner.h"

#include "freshhome.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <functional>

using kel::RunTask;
using kel::ThreadRunner;

namespace {

// What happened during a run, in order, from whichever thread it happened on.
class RunLog
{
public:
    // Called from both the worker and the test thread, hence the lock.
    void add(const QString &entry)
    {
        QMutexLocker lock(&mutex_);
        entries_.append(entry);
    }
    QStringList entries() const
    {
        // Returns a copy taken under the lock, so the caller can read it while the worker keeps
        // adding.
        QMutexLocker lock(&mutex_);
        return entries_;
    }

private:
    // Mutable so that the const entries() can still lock it.
    mutable QMutex mutex_;
    QStringList entries_;
};

class RecordingTask : public RunTask
{
public:
    // An empty hook makes run() only log the name.
    RecordingTask(RunLog *log, const QString &name, std::function<void()> during = {})
        : log_(log), name_(name), during_(std::move(during))
    {
    }
    void run() override
    {
        // The name is logged before the hook runs, so a task held in its hook already appears in
        // the log.
        log_->add(name_);
        if (during_)
            during_();
    }

private:
    // Not owned: the RunLog must outlive the task.
    RunLog *log_;
    QString name_;
    std::function<void()> during_;
};

// Records the end signals on the worker thread, so they interleave with the tasks.
void recordEnds(ThreadRunner *runner, RunLog *log)
{
    // With DirectConnection the lambda runs on the emitting worker thread at the moment of
    // emission, so "complete" or "canceled" lands right after the last task's entry. A queued
    // connection would only run once the test thread processed events.
    QObject::connect(
        runner, &ThreadRunner::runComplete, runner, [log] { log->add("complete"); },
        Qt::DirectConnection);
    QObject::connect(
        runner, &ThreadRunner::runCanceled, runner, [log] { log->add("canceled"); },
        Qt::DirectConnection);
}

} // namespace

class TestThreadRunner : public QObject
{
    Q_OBJECT

private slots:
    void emptyListEmitsNothing();
    void tasksRunOnceInOrderThenComplete();
    void endSignalsReachTheCreatingThread();
    void cancelDuringTaskSkipsTheRest_data();
    void cancelDuringTaskSkipsTheRest();
    void cancelBeforeStartIsForgotten();
    void runsAgainAfterCancel();
    void taskListChangesDoNotAffectARunningRun();
    void setErrorMessageKeepsFullTextInSignal();
    void destroyingARunningRunnerCancelsAndWaits();
};

void TestThreadRunner::emptyListEmitsNothing()
{
    ThreadRunner runner;
    RunLog log;
    recordEnds(&runner, &log);
    QSignalSpy complete(&runner, &ThreadRunner::runComplete);
    QSignalSpy canceled(&runner, &ThreadRunner::runCanceled);

    runner.start();
    // The run must end, or wait() fails the test.
    QVERIFY(runner.wait());

    // An empty list is not a run at all: it emits neither end signal.
    QVERIFY(log.entries().isEmpty());
    QCOMPARE(complete.count(), 0);
    QCOMPARE(canceled.count(), 0);
}

void TestThreadRunner::tasksRunOnceInOrderThenComplete()
{
    ThreadRunner runner;
    RunLog log;
    recordEnds(&runner, &log);
    RecordingTask a(&log, "a"), b(&log, "b"), c(&log, "c");
    runner.setTasks({&a, &b, &c});

    runner.start();
    QVERIFY(runner.wait());

    // Each task runs once, in list order, and runComplete follows the last one.
    QCOMPARE(log.entries(), QStringList({"a", "b", "c", "complete"}));
    // The list is kept for a later run.
    QCOMPARE(runner.tasks(), QList<RunTask *>({&a, &b, &c}));
}

void TestThreadRunner::endSignalsReachTheCreatingThread()
{
    ThreadRunner runner;
    RunLog log;
    RecordingTask a(&log, "a");
    runner.addTask(&a);

    QObject receiver;
    int completions = 0;
    QThread *deliveredOn = nullptr;
    // The receiver lives on the test thread while the signal comes from the worker, so this
    // automatic connection is queued.
    connect(&runner, &ThreadRunner::runComplete, &receiver, [&] {
        ++completions;
        deliveredOn = QThread::currentThread();
    });

    runner.start();
    QVERIFY(runner.wait());
    // Queued: nothing is delivered until this thread processes its events.
    QCOMPARE(completions, 0);
    // Delivers the call posted for the receiver, the only way it runs without an event loop here.
    QCoreApplication::sendPostedEvents(&receiver);
    QCOMPARE(completions, 1);
    QCOMPARE(deliveredOn, QThread::currentThread());
}

void TestThreadRunner::cancelDuringTaskSkipsTheRest_data()
{
    QTest::addColumn<int>("cancelDuring");
    QTest::addColumn<bool>("useCancelSlot");
    QTest::addColumn<QStringList>("expected");

    // The held task is always logged, and the tasks after it never are. Cancel during c, the last
    // task, still gives "canceled" rather than "complete", so the flag is read again after the
    // final task.
    QTest::newRow("first task, setCanceled") << 0 << false << QStringList({"a", "canceled"});
    QTest::newRow("first task, cancel") << 0 << true << QStringList({"a", "canceled"});
    QTest::newRow("middle task") << 1 << false << QStringList({"a", "b", "canceled"});
    QTest::newRow("last task") << 2 << true << QStringList({"a", "b", "c", "canceled"});
}

void TestThreadRunner::cancelDuringTaskSkipsTheRest()
{
    QFETCH(int, cancelDuring);
    QFETCH(bool, useCancelSlot);
    QFETCH(QStringList, expected);

    ThreadRunner runner;
    RunLog log;
    recordEnds(&runner, &log);
    QSemaphore started;
    QSemaphore proceed;
    // The chosen task holds the worker until the test has set the flag.
    auto hold = [&] {
        started.release();
        proceed.acquire();
    };
    RecordingTask a(&log, "a", cancelDuring == 0 ? hold : std::function<void()>());
    RecordingTask b(&log, "b", cancelDuring == 1 ? hold : std::function<void()>());
    RecordingTask c(&log, "c", cancelDuring == 2 ? hold : std::function<void()>());
    runner.setTasks({&a, &b, &c});

    runner.start();
    // From here on the worker is blocked in the chosen task, so the cancel lands at a known point
    // in the run.
    started.acquire();
    if (useCancelSlot)
        runner.cancel();
    else
        runner.setCanceled(true);
    // Lets the held task return, after which the runner sees the flag.
    proceed.release();
    QVERIFY(runner.wait());

    QCOMPARE(log.entries(), expected);
}

void TestThreadRunner::cancelBeforeStartIsForgotten()
{
    ThreadRunner runner;
    RunLog log;
    recordEnds(&runner, &log);
    RecordingTask a(&log, "a"), b(&log, "b");
    runner.setTasks({&a, &b});

    // A cancel set before start() is cleared when the run begins: both tasks run, the run
    // completes and the flag reads false afterwards.
    runner.setCanceled(true);
    runner.start();
    QVERIFY(runner.wait());

    QCOMPARE(log.entries(), QStringList({"a", "b", "complete"}));
    QVERIFY(!runner.isCanceled());
}

void TestThreadRunner::runsAgainAfterCancel()
{
    ThreadRunner runner;
    RunLog log;
    recordEnds(&runner, &log);
    QSemaphore started, proceed;
    // Read on the worker and written by the test only after wait() has returned, so the two
    // accesses never overlap.
    bool holdFirstRun = true;
    RecordingTask a(&log, "a", [&] {
        if (holdFirstRun) {
            started.release();
            proceed.acquire();
        }
    });
    RecordingTask b(&log, "b");
    runner.setTasks({&a, &b});

    runner.start();
    started.acquire();
    runner.cancel();
    proceed.release();
    QVERIFY(runner.wait());

    holdFirstRun = false;
    runner.start();
    QVERIFY(runner.wait());

    // The second run goes through the whole list, so the cancel of the first run does not carry
    // over.
    QCOMPARE(log.entries(), QStringList({"a", "canceled", "a", "b", "complete"}));
}

void TestThreadRunner::taskListChangesDoNotAffectARunningRun()
{
    ThreadRunner runner;
    RunLog log;
    recordEnds(&runner, &log);
    QSemaphore started, proceed;
    RecordingTask a(&log, "a", [&] {
        started.release();
        proceed.acquire();
    });
    RecordingTask b(&log, "b"), late(&log, "late");
    runner.setTasks({&a, &b});

    runner.start();
    started.acquire();
    // Added while a is held. The run still follows the list it started with, so "late" is never
    // logged.
    runner.addTask(&late);
    proceed.release();
    QVERIFY(runner.wait());

    QCOMPARE(log.entries(), QStringList({"a", "b", "complete"}));
    // The added task stays in the list for later runs.
    QCOMPARE(runner.tasks().size(), 3);

    runner.clearTasks();
    QVERIFY(runner.tasks().isEmpty());
}

void TestThreadRunner::setErrorMessageKeepsFullTextInSignal()
{
    ThreadRunner runner;
    QSignalSpy errors(&runner, &ThreadRunner::error);
    QVERIFY(runner.errorMessage().isEmpty());

    // U+0394 and U+20AC have no Latin-1 form; u-umlaut and the degree sign do.
    const QString msg = QString::fromUtf8("\xCE\x94p 5 psi, 12\xC2\xB0, M\xC3\xBC"
                                          "ller \xE2\x82\xAC");
    // Sets the message, which emits error once.
    runner.setErrorMessage(msg);

    QCOMPARE(errors.count(), 1);
    // The signal carries the full Unicode text, not the stored Latin-1 form.
    QCOMPARE(errors.at(0).at(0).toString(), msg);
    // The stored copy is Latin-1: one byte per character, '?' where there is none.
    QCOMPARE(runner.errorMessage(), QByteArray("?p 5 psi, 12\xB0, M\xFCller ?"));

    runner.clearErrorMessage();
    QVERIFY(runner.errorMessage().isEmpty());
    // Clearing the message does not emit error again.
    QCOMPARE(errors.count(), 1);
}

void TestThreadRunner::destroyingARunningRunnerCancelsAndWaits()
{
    // Allocated on the heap so that it can be deleted while its worker is still inside a task.
    auto *runner = new ThreadRunner;
    RunLog log;
    recordEnds(runner, &log);
    QSemaphore started;
    bool firstTaskFinished = false;
    // The first task runs until the runner asks it to stop, as a long task would.
    RecordingTask a(&log, "a", [&] {
        started.release();
        // The task ends only once the runner is canceled. Here that can only come from the
        // destructor, so the test would hang if the destructor did not cancel.
        while (!runner->isCanceled())
            QThread::yieldCurrentThread();
        firstTaskFinished = true;
    });
    RecordingTask b(&log, "b"), c(&log, "c");
    runner->setTasks({&a, &b, &c});

    runner->start();
    started.acquire();
    // The destructor has to cancel the run and wait for the worker before it returns.
    delete runner;

    // The destructor returned only after the worker had finished.
    QVERIFY(firstTaskFinished);
    // b and c were skipped, and runCanceled was emitted and logged before the runner was gone.
    QCOMPARE(log.entries(), QStringList({"a", "canceled"}));
}

SKR_TEST_MAIN(TestThreadRunner)
#include "tst_threadrunner.moc"
