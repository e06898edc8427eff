/*
 * Keeps the field records of blasts in one SQL table: an autoincrement id, the stored date and
 * number that name the blast, then the columns of FieldRecord. Every statement builds its column
 * list from FieldRecord::columnNames() through fieldList and binds its values by position, through
 * run for the model's own functions (a failure kept in lastError_) or runOn for the static ones (a
 * failure handed to the caller). read turns result rows into FieldRecords and fails as a whole
 * when any row cannot be read. Writes reset the model so that views refresh. The two static
 * functions run inside a transaction the caller holds, moving records to the removed-records table
 * and back along with removed takes.
 */
#include "ledger/fieldrecordmodel.h"

#include "ledger/dateformat.h"
#include "storage/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// The key columns go in before the record's columns, so ID, DATE and NUMBER take positions 0 to 2
// and the fields start at FIRST_FIELD.
const QList<QByteArray> kKeyNames = {"id", "date", "number"};
const QList<QByteArray> kKeyTypes = {"INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT NOT NULL",
                                     "INTEGER NOT NULL"};

// "`a`, `b`, ..." over the record's columns, each prefixed with the alias when one is given.
QByteArray fieldList(const QByteArray &alias = QByteArray())
{
    QByteArray list;
    for (const QByteArray &name : FieldRecord::columnNames()) {
        if (!list.isEmpty())
            list += ", ";
        // The alias is for correlated queries where the records table is named r: with alias "r",
        // the columns a and b give "r.`a`, r.`b`".
        if (!alias.isEmpty())
            list += alias + '.';
        list += '`' + name + '`';
    }
    return list;
}

// The static functions have no model, so a failure goes to *error, and only when a pointer is
// given. Values bind by position and must follow the order of the ? marks.
bool runOn(const QSqlDatabase &db, const QByteArray &sql, const QVariantList &values,
           QSqlError *error)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = query.prepare(QString::fromUtf8(sql));
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    ok = ok && query.exec();
    if (!ok && error)
        *error = query.lastError();
    return ok;
}

} // namespace

FieldRecordModel::FieldRecordModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT)
{
    // The key columns must be set before the field columns so that the positions match the Column
    // enum.
    setColumns(kKeyNames, kKeyTypes);
    setColumns(FieldRecord::columnNames(), FieldRecord::columnTypes());
    setTable(QString::fromStdString(tableName));
    // A ledger of an older program opened read-only has no records.
    setOptional(true);
}

FieldRecordModel::FieldRecordModel(const std::string &tableName, const QSqlDatabase &db)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT, db)
{
    setColumns(kKeyNames, kKeyTypes);
    setColumns(FieldRecord::columnNames(), FieldRecord::columnTypes());
    setTable(QString::fromStdString(tableName));
    setOptional(true);
}

// Nothing is loaded here; rows are read on demand by recordOf, recordsOn and plannedRecords.
bool FieldRecordModel::select()
{
    return true;
}

QList<QByteArray> FieldRecordModel::indexSql() const
{
    // For a table named field_records this makes the index field_records_blast on (date, number),
    // the condition used by recordOf, recordsOn, storeRecord and removeRecord.
    return {"CREATE INDEX IF NOT EXISTS `" + tableName_ + "_blast` ON `" + tableName_ + "` (`" +
            columnName(DATE) + "`, `" + columnName(NUMBER) + "`)"};
}

QByteArray FieldRecordModel::invalidRowsCondition() const
{
    // typeof is SQLite's. Dates are matched as text in DateFormat::stored() form, so a date stored
    // as another type would never match.
    return "typeof(`" + columnName(DATE) + "`) != 'text' OR typeof(`" + columnName(NUMBER) +
           "`) != 'integer'";
}

bool FieldRecordModel::isAvailable() const
{
    // SQLite table names ignore case, so the check does too.
    return database().tables().contains(QString::fromUtf8(tableName_), Qt::CaseInsensitive);
}

bool FieldRecordModel::run(QSqlQuery &query, const QByteArray &sql,
                           const QVariantList &values) const
{
    // Results are walked once, so the query needs no backward scrolling. lastError_ is mutable so
    // that const readers can record a failure.
    query.setForwardOnly(true);
    bool ok = query.prepare(QString::fromUtf8(sql));
    for (int i = 0; ok && i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    ok = ok && query.exec();
    if (!ok)
        lastError_ = query.lastError();
    return ok;
}

QList<FieldRecord> FieldRecordModel::read(const QByteArray &sql, const QVariantList &values,
                                          bool *ok) const
{
    // A table that is missing yields an empty list with *ok still true: no records rather than an
    // error.
    if (ok)
        *ok = true;
    QList<FieldRecord> records;
    if (!isAvailable())
        return records;
    QSqlQuery query(database());
    bool read = run(query, sql, values);
    while (read && query.next()) {
        FieldRecord record;
        // One row that cannot be read ends the loop.
        read = FieldRecord::fromRecord(query.record(), &record);
        records.append(record);
    }
    // An error reported by next() also counts as a failure. On any failure the rows read so far
    // are dropped, so a caller never gets a partial list.
    read = read && !query.lastError().isValid();
    if (!read) {
        records.clear();
        if (ok)
            *ok = false;
    }
    return records;
}

bool FieldRecordModel::recordOf(const QDate &date, int number, FieldRecord *record, bool *ok) const
{
    // Should several rows share the date and number, the newest (highest id) wins. No row gives
    // false with *ok left true.
    const QList<FieldRecord> found =
        read("SELECT `date`, `number`, " + fieldList() + " FROM `" + tableName_ +
                 "` WHERE `date` = ? AND `number` = ? ORDER BY `id` DESC LIMIT 1",
             {date.toString(DateFormat::stored()), number}, ok);
    if (found.isEmpty())
        return false;
    *record = found.first();
    return true;
}

bool FieldRecordModel::storeRecord(const FieldRecord &record)
{
    // An invalid date is refused before the database is touched, and lastError_ is not set.
    if (!record.date.isValid())
        return false;
    const QVariantList blast = {record.date.toString(DateFormat::stored()), record.number};
    // Two marks for the date and number plus one for each field column: with n columns, n + 2
    // marks.
    QByteArray placeholders = "?, ?";
    for (int i = 0; i < FieldRecord::columnNames().size(); ++i)
        placeholders += ", ?";
    bool stored = false;
    {
        // The delete of the old record and the insert of the new one commit together. The inner
        // block ends the transaction object's life before the model is reset.
        kel::Transaction transaction(database());
        QSqlQuery remove(database());
        QSqlQuery insert(database());
        stored = transaction.isActive() &&
                 run(remove, "DELETE FROM `" + tableName_ + "` WHERE `date` = ? AND `number` = ?",
                     blast) &&
                 run(insert,
                     "INSERT INTO `" + tableName_ + "` (`date`, `number`, " + fieldList() +
                         ") VALUES (" + placeholders + ')',
                     blast + record.values());
        // The error kept is the first cause found: a transaction that did not start, then a
        // statement's error from run, then the commit's.
        if (!transaction.isActive())
            lastError_ = transaction.lastError();
        stored = stored && transaction.commit();
        if (!stored && !lastError_.isValid())
            lastError_ = transaction.lastError();
    }
    // The model is reset whether or not the store succeeded.
    announceChange();
    return stored;
}

bool FieldRecordModel::removeRecord(const QDate &date, int number)
{
    // A delete that matches no row still succeeds.
    QSqlQuery remove(database());
    const bool removed =
        run(remove, "DELETE FROM `" + tableName_ + "` WHERE `date` = ? AND `number` = ?",
            {date.toString(DateFormat::stored()), number});
    announceChange();
    return removed;
}

QList<FieldRecord> FieldRecordModel::recordsOn(const QDate &date, bool *ok) const
{
    return read("SELECT `date`, `number`, " + fieldList() + " FROM `" + tableName_ +
                    "` WHERE `date` = ? ORDER BY `number`, `id`",
                {date.toString(DateFormat::stored())}, ok);
}

QList<FieldRecord> FieldRecordModel::plannedRecords(bool *ok) const
{
    // takesTable_ must have been set with setTakesTable. A record is planned when no row of that
    // table has its date and number.
    return read("SELECT r.`date`, r.`number`, " + fieldList("r") + " FROM `" + tableName_ +
                    "` AS r WHERE NOT EXISTS (SELECT 1 FROM `" + takesTable_ +
                    "` AS t WHERE t.`date` = r.`date` AND t.`number` = r.`number`)"
                    " ORDER BY r.`date`, r.`number`, r.`id`",
                {}, ok);
}

bool FieldRecordModel::isPlanned(const QDate &date, int number, bool *ok) const
{
    FieldRecord record;
    // With no record the blast is not planned; *ok then tells whether the lookup itself worked.
    bool read = true;
    if (!recordOf(date, number, &record, &read)) {
        if (ok)
            *ok = read;
        return false;
    }
    QSqlQuery stored(database());
    read =
        run(stored, "SELECT 1 FROM `" + takesTable_ + "` WHERE `date` = ? AND `number` = ? LIMIT 1",
            {date.toString(DateFormat::stored()), number});
    const bool hasResult = read && stored.next();
    if (ok)
        *ok = read;
    // Planned only when the takes query ran and found no row: a record whose blast has a stored
    // result gives false with *ok true.
    return read && !hasResult;
}

void FieldRecordModel::announceChange()
{
    // An empty reset is the only change signal: views requery everything.
    beginResetModel();
    endResetModel();
}

bool FieldRecordModel::moveRemovedRecords(const QSqlDatabase &db, const QByteArray &records,
                                          const QByteArray &removedRecords, const QByteArray &takes,
                                          const QByteArray &removedTakes, qint64 firstRemoved,
                                          qint64 lastRemoved, QSqlError *error)
{
    // Missing names or an empty range (last below first, as in LedgerChange's default of 1 to 0)
    // leave nothing to move and count as success.
    if (records.isEmpty() || removedRecords.isEmpty() || removedTakes.isEmpty() ||
        lastRemoved < firstRemoved)
        return true;
    // The blasts whose results went in those rows and that keep no stored result.
    const QByteArray gone = "EXISTS (SELECT 1 FROM `" + removedTakes +
                            "` AS g WHERE g.`id` BETWEEN ? AND ? AND g.`date` = r.`date` AND "
                            "g.`number` = r.`number`) AND NOT EXISTS (SELECT 1 FROM `" +
                            takes + "` AS t WHERE t.`date` = r.`date` AND t.`number` = r.`number`)";
    const QVariantList bounds = {firstRemoved, lastRemoved};
    // With removed rows 7 to 9 where rows 8 and 9 belong to one blast, its record is filed under
    // removal_id 8.
    const QByteArray removal = "(SELECT MIN(g.`id`) FROM `" + removedTakes +
                               "` AS g WHERE g.`id` BETWEEN ? AND ? AND g.`date` = r.`date` AND "
                               "g.`number` = r.`number`)";
    // The INSERT binds the bounds twice, first for the removal subquery in the SELECT list and
    // then for gone. The copy must run before the delete, since the delete removes the rows being
    // copied; both use the same condition.
    return runOn(db,
                 "INSERT INTO `" + removedRecords + "` (`removal_id`, `date`, `number`, " +
                     fieldList() + ") SELECT " + removal + ", r.`date`, r.`number`, " +
                     fieldList("r") + " FROM `" + records + "` AS r WHERE " + gone +
                     " ORDER BY r.`id`",
                 bounds + bounds, error) &&
           runOn(db,
                 "DELETE FROM `" + records + "` WHERE `id` IN (SELECT r.`id` FROM `" + records +
                     "` AS r WHERE " + gone + ')',
                 bounds, error);
}

bool FieldRecordModel::restoreRemovedRecords(const QSqlDatabase &db, const QByteArray &records,
                                             const QByteArray &removedRecords, qint64 firstRemoved,
                                             qint64 lastRemoved, QSqlError *error)
{
    if (records.isEmpty() || removedRecords.isEmpty() || lastRemoved < firstRemoved)
        return true;
    // The id is not copied back, so restored records get new ids; ORDER BY `id` keeps the order
    // they were removed in. The removal rows are deleted only after the insert succeeds.
    const QByteArray range = " WHERE `removal_id` BETWEEN ? AND ?";
    const QVariantList bounds = {firstRemoved, lastRemoved};
    return runOn(db,
                 "INSERT INTO `" + records + "` (`date`, `number`, " + fieldList() +
                     ") SELECT `date`, `number`, " + fieldList() + " FROM `" + removedRecords +
                     '`' + range + " ORDER BY `id`",
                 bounds, error) &&
           runOn(db, "DELETE FROM `" + removedRecords + '`' + range, bounds, error);
}
