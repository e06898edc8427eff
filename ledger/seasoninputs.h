#ifndef SEASONINPUTS_H
#define SEASONINPUTS_H

#include "ledger/analysisinputs.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>

class QSqlDatabase;

// The inputs of stored results read back for a season simulation: each result's record in
// take_inputs rebuilt as the run handed it to the model (TakeInputs::toAnalysisInputs), in
// ledger order. Results without inputs, or whose inputs cannot be read, are counted and left
// out.
class SeasonInputs
{
    Q_DECLARE_TR_FUNCTIONS(SeasonInputs)

public:
    struct Read
    {
        // The ledger was read to its end (false: error says why).
        bool ok = true;
        bool canceled = false;
        QVector<AnalysisInputs> blasts;
        // Results in the selection, and those left out.
        int results = 0;
        int withoutInputs = 0;
        int unreadable = 0;
        QString error;
    };

    // Rows done and rows in all.
    using Progress = std::function<void(int done, int total)>;

    explicit SeasonInputs(QByteArray takesTable = "takes", QByteArray inputsTable = "take_inputs");

    // The results with the given ids (the takes' `id`), or every result when all is set. The
    // cancel flag, when given, is read every few hundred rows.
    Read read(const QSqlDatabase &database, const QList<qint64> &ids, bool all,
              const std::atomic<bool> *cancel = nullptr,
              const Progress &progress = Progress()) const;

    // The same on a read-only connection of its own to the database file, opened in the
    // calling thread and removed before it returns: made to be run on another thread. The
    // rows are read in one pass and the connection closed at once, so that the file is held
    // no longer than the reading.
    Read readFile(const QString &path, const QList<qint64> &ids, bool all,
                  const std::atomic<bool> *cancel = nullptr,
                  const Progress &progress = Progress()) const;

private:
    QByteArray takesTable_;
    QByteArray inputsTable_;
};

#endif // SEASONINPUTS_H
