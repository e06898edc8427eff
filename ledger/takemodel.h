#ifndef TAKEMODEL_H
#define TAKEMODEL_H

#include "storage/dbmodel.h"

#include <QDate>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <string>
#include <vector>

class QDate;
class LedgerExport;
struct LedgerChange;
struct TakeInputs;
class QSqlDatabase;
class QSqlQuery;
class QSqlRecord;

namespace kel {
class Transaction;
}

// The ledger: one stored result per blast (id, key, date, number, take, cumulative), in
// ledger order (by date, then by blast number as a number; rows of one blast by id). The cumulative
// column is the running sum of the takes in that order, and every change made through this model
// keeps it so, bit for bit equal to a sum taken afresh from the first row.
//
// The model reads its rows lazily: a select reads the first rows only and a view fetches the
// rest as it scrolls, so a long ledger costs neither start-up time nor memory. Everything
// that needs the whole table (running sums, export, counts) asks the database instead.
class TakeModel : public kel::DbModel
{
public:
    enum Column
    {
        ID = 0,
        KEY = 1,
        DATE = 2,
        NUMBER = 3,
        TAKE = 4,
        CUMULATIVE = 5,
        COLUMN_COUNT = 6
    };

    explicit TakeModel(const std::string &tableName);
    // The same over the given connection (a worker thread's own) instead of the default one.
    TakeModel(const std::string &tableName, const QSqlDatabase &db);

    // Shows takes with 8 decimals and dates as MM/dd/yyyy; other roles see stored values.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // What data() answers in the role for a cell of the column that holds the value (the
    // stored value, or the running sum computed on read): every table of the ledger shows
    // its values so.
    static QVariant shownValue(int column, const QVariant &value, int role);

    // Selects the table in ledger order, reading only the first rows.
    bool select() override;

    // An index on the key (lookups and ledger order) and one on date and number (the
    // results of one blast).
    QList<QByteArray> indexSql() const override;
    // Rows the ledger cannot use: a key or date that is not text, a number that is not an
    // integer, a take that is not a number, a sum that is neither a number nor missing.
    QByteArray invalidRowsCondition() const override;

    // Reads from the table, which inside a transaction holds SQLite's read lock until the
    // transaction ends, so that every later read of it succeeds. Waits for another program's
    // write lock up to the busy timeout; false if it is still held.
    bool holdsReadLock() const;
    // The number of stored results; -1 if the database cannot be read.
    int storedCount() const;
    // Whether a result of the blast is stored, and its take in *storedTake when it is. On a
    // failed lookup, false with *ok false.
    bool hasResult(const QDate &date, int number, bool *ok = nullptr,
                   double *storedTake = nullptr) const;

    // The table that keeps the inputs of each result (TakeInputs), found by the result's key;
    // without one, no inputs are kept.
    void setInputsTable(const QByteArray &tableName);
    const QByteArray &inputsTable() const { return inputsTable_; }
    // The record of removals (RemovedTakesModel): a replaced, deleted or cleared result moves
    // there, with its inputs, the time and the reason, in the transaction that removes it.
    // Without one, removed results are not kept.
    void setRemovedTable(const QByteArray &tableName);
    const QByteArray &removedTable() const { return removedTable_; }
    // The field records of the blasts (FieldRecordModel) and the record of the removed ones:
    // when a delete or clear leaves a blast without a stored result, its field record moves
    // to the removed ones in the same transaction, and an undo brings it back with the
    // result. Without them, field records are left alone.
    void setFieldRecordTables(const QByteArray &records, const QByteArray &removedRecords);
    const QByteArray &fieldRecordsTable() const { return recordsTable_; }
    const QByteArray &removedFieldRecordsTable() const { return removedRecordsTable_; }

    // Stores the take of one blast, replacing every stored result of the same date and
    // number, and brings the running sums up to date: one transaction (or a part of the
    // caller's), all of it or nothing. The inputs, when given, are stored in the same
    // transaction and replace those of the replaced result; without them the result has
    // none. The replaced results go to the record of removals ("replaced"); *change, when
    // given, describes the replace (kind NONE when nothing was replaced). False if the
    // database refused.
    bool storeResult(const QDate &date, int number, double take, const TakeInputs *inputs = nullptr,
                     LedgerChange *change = nullptr);
    // The stored inputs of the result with the key: true with *inputs filled when there are
    // any; false when there are none or (with *ok false) when they cannot be read.
    bool inputsOf(const QString &key, TakeInputs *inputs, bool *ok = nullptr) const;
    // Removes the results shown in the given rows of the model (all or none) and brings the
    // running sums after them up to date. They go to the record of removals ("deleted").
    bool removeResults(QList<int> rows, LedgerChange *change = nullptr);
    // Removes the results with the given ids (all or none; an id given twice counts once) and
    // brings the running sums after them up to date, as removeResults does. False, with
    // nothing removed, when an id names no stored result.
    bool removeResultIds(const QList<qint64> &ids, LedgerChange *change = nullptr);
    // Removes every stored result, to the record of removals ("cleared").
    bool clearResults(LedgerChange *change = nullptr);
    // Takes the change back: the result a replace stored goes (it was never removed, so it
    // leaves no record), and the removed results come back from the record of removals with
    // their ids and inputs, their record gone; the running sums are then what they were
    // before the change, bit for bit. All or nothing.
    bool undoChange(const LedgerChange &change);
    // Makes a change that undoChange took back again; *change then describes the new removal.
    bool redoChange(LedgerChange *change);
    // Rows removed through the model go through removeResults.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

    // Recomputes every running sum in ledger order and writes the values that change, in one
    // transaction. False if the database refused; the table is then as it was.
    bool updateCumulative();

    // The whole ledger as comma-separated text with a header line; a null string (and *ok
    // false) when the table cannot be read to its end.
    QString csvText(bool *ok = nullptr) const;
    // The whole ledger with the inputs of each result, as comma-separated values (RFC 4180,
    // lines ended by CR LF): the header "Date,Number,Take,Cumulative Take," and the inputs'
    // column names; numbers with 17 significant digits; empty inputs for a result without
    // them. A null string (and *ok false) when the table cannot be read to its end.
    QString csvTextWithInputs(bool *ok = nullptr) const;
    // The writer of those exports for this ledger (its tables, its running sums as this model
    // reads them), to stream a long ledger into a file or run on a thread of its own.
    LedgerExport exporter() const;

    // One stored result as the ledger lists it.
    struct LedgerRow
    {
        QDate date;
        int number = 0;
        double take = 0;
        double cumulative = 0;
        // The key that finds the result's inputs; read only when asked for.
        QString key;
    };
    // Every stored result in ledger order, read from the table; empty (and *ok false) when
    // the table cannot be read to its end. withKeys: the keys are read too.
    QList<LedgerRow> ledgerRows(bool *ok = nullptr, bool withKeys = false) const;
    // The ledger's cumulative take after storing this take for the blast (replacing its
    // stored results), to the bit what storeResult would leave as the last running sum;
    // nothing is written. NaN (and *ok false) when the ledger cannot be read.
    double totalAfterStore(const QDate &date, int number, double take, bool *ok = nullptr) const;
    // The ledger's cumulative take: the running sum of its last result, 0 for an empty
    // ledger. NaN (and *ok false) when the table cannot be read.
    double cumulativeTotal(bool *ok = nullptr) const;

    // The number of selects so far: every change made through the model ends in one (a reset
    // of the model), so a view that remembers it can tell how many changes it missed.
    quint64 selectCount() const { return selects_; }
    // Whether the last select ended a store that added one result after every stored one in
    // ledger order and replaced none: every earlier row and running sum is as it was. *row is
    // that result as ledgerRows() reads it (without its key). A view that was up to date
    // before that select can add the row instead of reading the whole ledger again.
    bool lastSelectAppended(LedgerRow *row) const;

    // A ledger whose stored sums cannot be brought up to date (a file opened read-only) is
    // shown with the running sums computed as it is read, in ledger order, from the takes:
    // the table's cumulative column is then never trusted, neither by the view nor by the
    // totals, exports and reports.
    void setSumsComputedOnRead(bool computed);
    bool sumsComputedOnRead() const { return sumsOnRead_; }

    // Whether the last operation that failed was refused because another program holds a
    // lock on the database (it may succeed once the lock is gone).
    bool lastFailureWasLock() const;

    // The columns of the ledger order as an ORDER BY list ("`date`, `number`, `id`", each with
    // DESC when descending); the index on date and number (with the id SQLite keeps in every
    // index entry) serves it both ways.
    QByteArray orderList(bool descending) const;

protected:
    QString orderByClause() const override;
    // Reads the columns by name, in the model's own order, whatever the table's layout (a
    // table written elsewhere may have them in another order or have others between them).
    QString selectStatement() const override;

private:
    // csvText (format LedgerExport::RESULTS) or csvTextWithInputs, written into memory.
    QString exportText(int format, bool *ok) const;
    // totalAfterStore over the whole ledger from its first take, for a ledger whose stored
    // sums are incomplete.
    double totalAfterStoreFromStart(const QDate &date, int number, double take, bool *ok) const;
    // Prepares and runs the statement with its placeholders bound in order; a failure is
    // remembered in lastError_.
    bool run(QSqlQuery &query, const QByteArray &sql,
             const QVariantList &values = QVariantList()) const;
    bool commit(kel::Transaction &transaction) const;
    // Reads the table again after a change, or after a failure that may have left it
    // changed; the rows shown stay after a change that a lock refused.
    void refreshAfter(bool changed);

    // The running-sum pass: from the row at the ledger position `from` to the last row (the
    // whole table when `from` is empty). Reads the sum before `from` and the rows from it on,
    // and writes the changed sums with one prepared statement.
    bool rewriteSums(const QVariantList &from);
    // A row's place in the ledger order: its (date, number, id); earlier places compare less.
    static QVariantList positionOf(const QSqlRecord &row);
    static bool positionBefore(const QVariantList &a, const QVariantList &b);
    // "(?, ?, ?)": a position as statement parameters.
    static QByteArray positionPlaceholders();

    // The inputs of the keys go with their results once no stored result has the key (a file
    // written elsewhere may hold several results of one key).
    bool removeInputsOf(const QVariantList &keys);
    bool removeAllInputs();
    // Removes the results of the ids (all or none), from the ledger position `from` on.
    bool removeIds(const QVariantList &ids, const QVariantList &keys, const QVariantList &from,
                   LedgerChange *change);
    // Copies the results that meet the condition (on the takes table as `t`) with their inputs
    // to the record of removals, and adds the rows written there to *change.
    // Moves the field records of the blasts left without a result by the removal.
    bool moveFieldRecords(const LedgerChange &removal);
    bool recordRemoval(const QByteArray &condition, const QVariantList &values,
                       const QString &reason, LedgerChange *change);

    // The running sum of the row read from the query, when the sums are computed on read:
    // the take in `takeColumn` added to *running; otherwise the stored sum in `sumColumn`.
    double sumOf(const QSqlQuery &rows, int takeColumn, int sumColumn, double *running) const;
    // The running sums of every row, in ledger order, for the view (sums computed on read).
    bool readSums();

    mutable QSqlError lastError_;
    bool sumsOnRead_ = false;
    quint64 selects_ = 0;
    // The select after which appended_ was the last row added, 0 for none.
    quint64 appendedAt_ = 0;
    LedgerRow appended_;
    // Of the last running-sum pass: how many rows it read, and the take and sum of the last.
    int summedRows_ = 0;
    double lastTake_ = 0;
    double lastSum_ = 0;
    std::vector<double> sums_;
    QByteArray inputsTable_;
    QByteArray removedTable_;
    QByteArray recordsTable_;
    QByteArray removedRecordsTable_;
};

// Calls slot on receiver after every change of the ledger: a store, a removal or an undo ends
// in a select (a reset of the model), a row refreshed in place changes its data. Rows the
// model inserts are only more of the table fetched for a view as it scrolls, not a change,
// so they call nothing (a receiver that reads the whole ledger would read it again for
// every batch).
template <typename Receiver, typename Slot>
void connectLedgerChanges(const TakeModel *ledger, const Receiver *receiver, Slot slot)
{
    QObject::connect(ledger, &QAbstractItemModel::modelReset, receiver, slot);
    QObject::connect(ledger, &QAbstractItemModel::layoutChanged, receiver, slot);
    QObject::connect(ledger, &QAbstractItemModel::rowsRemoved, receiver, slot);
    QObject::connect(ledger, &QAbstractItemModel::dataChanged, receiver, slot);
}

#endif // TAKEMODEL_H
