#ifndef KEL_THREADRUNNER_H
#define KEL_THREADRUNNER_H

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>

namespace kel {

// One unit of work for the runner. run() is called on the runner's worker thread.
class RunTask
{
public:
    virtual ~RunTask();
    virtual void run() = 0;
};

// Runs a list of tasks, in order, on its own thread. Progress, status, errors and
// warnings reach the user interface through its signals, which receivers on the
// user-interface thread get queued. A cancel takes effect at the next task boundary.
// The runner does not own its tasks; they must outlive the run.
class ThreadRunner : public QThread
{
    Q_OBJECT

public:
    explicit ThreadRunner(QObject *parent = nullptr);
    // Cancels a running run and waits for its thread, so the object never goes while
    // the worker still uses it.
    ~ThreadRunner() override;

    // The task list is read once when a run begins; changing it during a run affects
    // the next run only.
    void setTasks(const QList<RunTask *> &tasks);
    void addTask(RunTask *task);
    void clearTasks();
    QList<RunTask *> tasks() const;

    // True once a cancel was requested for the current run, or while the runner is
    // being destroyed. Long tasks may poll it to end early.
    bool isCanceled() const { return canceled_.load() || stopping_.load(); }
    // The last message given to setErrorMessage, converted to Latin-1.
    QByteArray errorMessage() const;

signals:
    void runComplete();
    void runCanceled();
    void percentComplete(int percent);
    void status(const QString &msg);
    void error(const QString &msg);
    void warning(const QString &msg);
    void busy();

public slots:
    void setErrorMessage(const QString &msg);
    void clearErrorMessage();
    void setCanceled(bool rhs);
    void cancel();

protected:
    void run() override;

private:
    std::atomic<bool> canceled_{false};
    // Set by the destructor; unlike the canceled flag a new run does not clear it.
    std::atomic<bool> stopping_{false};
    QByteArray errorMessage_;
    QList<RunTask *> tasks_;
    mutable QMutex mutex_; // guards errorMessage_ and tasks_
};

} // namespace kel

#endif // KEL_THREADRUNNER_H
