#ifndef LEDGEREXPORT_H
#define LEDGEREXPORT_H

#include <QByteArray>
#include <QList>
#include <QSqlError>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;
class QSqlDatabase;

// Writes the whole ledger out as the program exports it, row by row as SQLite hands the rows
// out, so that memory stays the same whatever the ledger's length: the CSV of Save
// (TakeModel::csvText), the CSV with the inputs of every result (TakeModel::csvTextWithInputs,
// one statement over the takes joined with their inputs), and the rows of the results table
// as Copy puts them on the clipboard. It writes nothing to the ledger. Without a widget, it may
// run on a thread of its own with a read-only connection of its own to the ledger file, or at
// once on a connection the caller has (an in-memory ledger, a short one).
class LedgerExport
{
public:
    enum Format
    {
        // Save: "Date,Number,Take,Cumulative Take", lines ended by LF, 10 significant digits.
        RESULTS,
        // Export Ledger with Inputs: RFC 4180, lines ended by CR LF, 17 significant digits.
        RESULTS_WITH_INPUTS
    };

    // What became of a write.
    struct Status
    {
        // Everything was read and written (false: error says why).
        bool ok = true;
        // Stopped at the caller's request; what was written before is incomplete.
        bool canceled = false;
        // Rows written.
        int rows = 0;
        // The database's refusal, or a device that did not take every byte.
        QSqlError error;
    };

    // Rows done and rows in all; called every few hundred rows and once at the end.
    using Progress = std::function<void(int done, int total)>;

    // A range of rows in ledger order, both ends included (row 0 is the first result).
    struct RowRange
    {
        int first = 0;
        int last = 0;
    };

    // The ledger's tables (an empty inputs table: no inputs are kept, the inputs' columns are
    // written empty). sumsComputedOnRead: the running sums are computed from the takes as they
    // are read, in ledger order, instead of read from the stored column
    // (TakeModel::setSumsComputedOnRead).
    explicit LedgerExport(QByteArray takesTable = "takes", QByteArray inputsTable = "take_inputs",
                          bool sumsComputedOnRead = false);

    // Writes the ledger in the format to the open device. The cancel flag, when given, is read
    // every few hundred rows; once it is set the write stops with canceled set.
    Status write(const QSqlDatabase &database, Format format, QIODevice &device,
                 const std::atomic<bool> *cancel = nullptr,
                 const Progress &progress = Progress()) const;
    // The same on a read-only connection of its own to the ledger file, opened in the calling
    // thread and removed before it returns: made to be run on another thread.
    Status writeFile(const QString &ledgerPath, Format format, QIODevice &device,
                     const std::atomic<bool> *cancel = nullptr,
                     const Progress &progress = Progress()) const;

    // The rows in the ranges (ascending, apart) as the results table shows them, appended to
    // *text: one line per row, the columns (TakeModel::Column) in the given order separated by
    // tabs, each value as TakeModel::data shows it (dates as DateFormat::shown(), takes and
    // sums as TakeText::shown()). One read of the rows from the first range's first row (from
    // the first result when the sums are computed on read) to the last range's last row, in
    // ledger order. On a cancel or a failure *text holds part of the rows.
    Status shownRows(const QSqlDatabase &database, const QList<RowRange> &ranges,
                     const QList<int> &columns, QString *text,
                     const std::atomic<bool> *cancel = nullptr,
                     const Progress &progress = Progress()) const;
    Status shownRowsOfFile(const QString &ledgerPath, const QList<RowRange> &ranges,
                           const QList<int> &columns, QString *text,
                           const std::atomic<bool> *cancel = nullptr,
                           const Progress &progress = Progress()) const;

    // The number of rows in the ranges.
    static int rowCount(const QList<RowRange> &ranges);

    // Rows between two looks at the cancel flag and two progress calls.
    static constexpr int kBatch = 256;

private:
    QByteArray takesTable_;
    QByteArray inputsTable_;
    bool sumsOnRead_ = false;
};

#endif // LEDGEREXPORT_H
