#include "threadrunner.h"

#include <QMutexLocker>

namespace kel {

RunTask::~RunTask() = default;

ThreadRunner::ThreadRunner(QObject *parent) : QThread(parent) {}

ThreadRunner::~ThreadRunner()
{
    // The worker reads this object's members until its run body returns. The stop flag
    // also holds when the thread was started but its run has not cleared the canceled
    // flag yet.
    stopping_.store(true);
    cancel();
    wait();
}

void ThreadRunner::setTasks(const QList<RunTask *> &tasks)
{
    QMutexLocker lock(&mutex_);
    tasks_ = tasks;
}

void ThreadRunner::addTask(RunTask *task)
{
    QMutexLocker lock(&mutex_);
    tasks_.append(task);
}

void ThreadRunner::clearTasks()
{
    QMutexLocker lock(&mutex_);
    tasks_.clear();
}

QList<RunTask *> ThreadRunner::tasks() const
{
    QMutexLocker lock(&mutex_);
    return tasks_;
}

QByteArray ThreadRunner::errorMessage() const
{
    QMutexLocker lock(&mutex_);
    return errorMessage_;
}

void ThreadRunner::setErrorMessage(const QString &msg)
{
    {
        QMutexLocker lock(&mutex_);
        errorMessage_ = msg.toLatin1();
    }
    emit error(msg);
}

void ThreadRunner::clearErrorMessage()
{
    QMutexLocker lock(&mutex_);
    errorMessage_.clear();
}

void ThreadRunner::setCanceled(bool rhs)
{
    canceled_.store(rhs);
}

void ThreadRunner::cancel()
{
    canceled_.store(true);
}

void ThreadRunner::run()
{
    // A cancel requested before this run began is forgotten.
    canceled_.store(false);

    const QList<RunTask *> snapshot = tasks();
    if (snapshot.isEmpty())
        return;

    for (RunTask *task : snapshot) {
        if (isCanceled())
            break;
        if (task)
            task->run();
    }

    if (isCanceled())
        emit runCanceled();
    else
        emit runComplete();
}

} // namespace kel
