#ifndef FIELDRECORDMODEL_H
#define FIELDRECORDMODEL_H

#include "ledger/fieldrecord.h"
#include "storage/dbmodel.h"

#include <QSqlError>
#include <string>

// The field records of the blasts (field_records): one row per blast, found by its date and
// number, with the columns of FieldRecord. A record may exist without a stored result (a
// planned blast). The rows are read and written through this model's functions, never shown
// as a table; a change resets the model, so that a view can follow it.
//
// A record goes and comes back with its blast's result: when the last stored result of a
// blast is deleted or cleared, TakeModel moves the record to the record of removed field
// records (RemovedFieldRecordsModel) under the removal's row in removed_takes, in the same
// transaction (moveRemovedRecords), and an undo brings it back (restoreRemovedRecords).
class FieldRecordModel : public kel::DbModel
{
public:
    enum Column
    {
        ID = 0,
        DATE = 1,
        NUMBER = 2,
        FIRST_FIELD = 3,
        COLUMN_COUNT = 15
    };

    explicit FieldRecordModel(const std::string &tableName);
    // The same over the given connection instead of the default one.
    FieldRecordModel(const std::string &tableName, const QSqlDatabase &db);

    // The stored results, to tell planned blasts (records without one) from the others.
    void setTakesTable(const QByteArray &tableName) { takesTable_ = tableName; }

    // The rows are never shown as a table: nothing is read.
    bool select() override;
    // An index on date and number (the record of one blast, the records of one day).
    QList<QByteArray> indexSql() const override;
    // Rows the ledger cannot use: a date that is not text, a number that is not an integer.
    QByteArray invalidRowsCondition() const override;

    // Whether the connection's file has the table: a ledger of an older program opened
    // read-only lacks it and has no records.
    bool isAvailable() const;

    // The record of the blast: true with *record filled when there is one; false when there is
    // none or (with *ok false) when it cannot be read.
    bool recordOf(const QDate &date, int number, FieldRecord *record, bool *ok = nullptr) const;
    // Stores the record of its blast, replacing the one stored: one transaction. False if the
    // database refused.
    bool storeRecord(const FieldRecord &record);
    // Removes the record of the blast (none stored is no failure).
    bool removeRecord(const QDate &date, int number);
    // The records of one day, by blast number; empty (and *ok false) when they cannot be read.
    QList<FieldRecord> recordsOn(const QDate &date, bool *ok = nullptr) const;
    // The records without a stored result of their blast (planned blasts), by date and number.
    QList<FieldRecord> plannedRecords(bool *ok = nullptr) const;
    // Whether the blast has a record but no stored result.
    bool isPlanned(const QDate &date, int number, bool *ok = nullptr) const;

    const QSqlError &lastError() const { return lastError_; }

    // In the caller's transaction on db: the records of the blasts of the rows firstRemoved to
    // lastRemoved of removedTakes that no longer have a stored result in takes move to
    // removedRecords under the first of those rows. Nothing to do without the tables' names.
    static bool moveRemovedRecords(const QSqlDatabase &db, const QByteArray &records,
                                   const QByteArray &removedRecords, const QByteArray &takes,
                                   const QByteArray &removedTakes, qint64 firstRemoved,
                                   qint64 lastRemoved, QSqlError *error);
    // In the caller's transaction on db: the records moved under the rows firstRemoved to
    // lastRemoved of removed_takes come back, and their removal record goes.
    static bool restoreRemovedRecords(const QSqlDatabase &db, const QByteArray &records,
                                      const QByteArray &removedRecords, qint64 firstRemoved,
                                      qint64 lastRemoved, QSqlError *error);

private:
    // Runs the statement with its placeholders bound in order; a failure in lastError_.
    bool run(QSqlQuery &query, const QByteArray &sql, const QVariantList &values) const;
    QList<FieldRecord> read(const QByteArray &sql, const QVariantList &values, bool *ok) const;
    void announceChange();

    QByteArray takesTable_;
    mutable QSqlError lastError_;
};

#endif // FIELDRECORDMODEL_H
