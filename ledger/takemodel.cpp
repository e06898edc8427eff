/*
 * Keeps a ledger of blast results: date, blast number, take and running sum, in a total order by
 * date, number and id, and shows it as a table model. storeResult, removeIds and clearResults each
 * change the ledger in one transaction. Each copies the rows it drops, with their joined inputs,
 * into the removed table and moves the linked field records. It then rewrites the stored running
 * sums only from the earliest position the change touches. A LedgerChange carries the id range of
 * those removal rows, so that undoChange can put them back and redoChange can repeat the change.
 * The table names are given through setInputsTable, setRemovedTable and setFieldRecordTables;
 * while a name is empty, the steps that use it are skipped. Failures leave their error in
 * lastError_. With sums computed on read, the cumulative column is filled from sums_, which each
 * select builds by adding the takes in ledger order.
 */
#include "ledger/takemodel.h"

#include "ledger/fieldrecordmodel.h"

#include "ledger/dateformat.h"
#include "ledger/ledgerchange.h"
#include "ledger/ledgerexport.h"
#include "ledger/takeinputs.h"
#include "ledger/taketext.h"
#include "storage/transaction.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <QSet>
#include <QSqlRecord>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// setColumns reads COLUMN_COUNT entries from each array, so both must hold at least that many, in
// the order of the column numbers.
const char *const kNames[] = {"id", "key", "date", "number", "take", "cumulative"};
const char *const kTypes[] = {
    "INTEGER PRIMARY KEY AUTOINCREMENT", "VARCHAR (50)", "DATETIME", "INTEGER", "DOUBLE", "DOUBLE"};

// The ledger order: by date, then by blast number as a number (blast 2 before blast 10), and
// rows of the same blast (only a file written elsewhere has them) by id, so that the order
// is total and a position names one row. Dates are stored as yyyy-MM-dd text, which sorts
// in date order.
const int kOrder[] = {TakeModel::DATE, TakeModel::NUMBER, TakeModel::ID};
// Every position handled below (positionOf, positionBefore, positionPlaceholders and the `from`
// lists) holds this many values, in kOrder's order: date, number, id.
const int kOrderSize = int(sizeof kOrder / sizeof kOrder[0]);

// Two sums count as equal only when their bits match. Unlike ==, this tells -0.0 from 0.0, and a
// NaN equals a NaN with the same bits, so an unchanged NaN is not rewritten on every pass.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

// Uses the application's default database connection.
TakeModel::TakeModel(const std::string &tableName) : TakeModel(tableName, QSqlDatabase::database())
{
}

TakeModel::TakeModel(const std::string &tableName, const QSqlDatabase &db)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT, db)
{
    setColumns(COLUMN_COUNT, kNames, kTypes);
    setTable(QString::fromStdString(tableName));
    // The full ledger order is orderByClause's; the sort is remembered for a reattach.
    setSort(DATE, Qt::AscendingOrder);
    // Reads the first rows now, so that a view attached at once has them.
    select();
    const char *const headers[] = {"ID",     "Key",        "Blast Date",
                                   "Number", "Daily Take", "Cumulative Take"};
    // The take header comes from TakeText; every other header is translated from the list above,
    // one per column.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        setHeaderData(column, Qt::Horizontal,
                      column == TAKE ? TakeText::columnName()
                                     : QCoreApplication::translate("TakeModel", headers[column]),
                      Qt::EditRole);
    // The takes are numbers of fish; the headers say so when the pointer rests on them.
    setHeaderData(TAKE, Qt::Horizontal,
                  QCoreApplication::translate("TakeModel", "Expected take of the blast, in fish"),
                  Qt::ToolTipRole);
    setHeaderData(CUMULATIVE, Qt::Horizontal,
                  QCoreApplication::translate("TakeModel",
                                              "Running sum of the takes in ledger order, in fish"),
                  Qt::ToolTipRole);
}

// Runs the query forward-only, binding `values` in order to the `?` placeholders. A failed prepare
// or exec leaves the query's error in lastError_, which is writable from const methods.
bool TakeModel::run(QSqlQuery &query, const QByteArray &sql, const QVariantList &values) const
{
    query.setForwardOnly(true);
    bool ok = query.prepare(QString::fromUtf8(sql));
    for (int i = 0; ok && i < values.size(); ++i)
        query.addBindValue(values.at(i));
    ok = ok && query.exec();
    if (!ok)
        lastError_ = query.lastError();
    return ok;
}

// On a refused commit, the transaction's error is kept for lastFailureWasLock and the callers.
bool TakeModel::commit(kel::Transaction &transaction) const
{
    if (transaction.commit())
        return true;
    lastError_ = transaction.lastError();
    return false;
}

void TakeModel::refreshAfter(bool changed)
{
    // A change another program's lock refused was rolled back in full: the rows shown are
    // the ledger as it is, and a select might not even read them while the lock lasts.
    if (changed || !lastFailureWasLock())
        select();
}

// True when the last stored error is a lock error as kel::Transaction judges it.
bool TakeModel::lastFailureWasLock() const
{
    return kel::Transaction::isLockError(lastError_);
}

QVariant TakeModel::data(const QModelIndex &index, int role) const
{
    // The stored value is read first, so that an invalid index still gets what the base model
    // returns.
    const QVariant value = kel::DbModel::data(index, role);
    if (!index.isValid())
        return value;
    // In sums-on-read mode, the stored cumulative is ignored for display and edit. Row i shows
    // sums_[i], which holds only because readSums uses the same order as the select.
    if (sumsOnRead_ && index.column() == CUMULATIVE &&
        (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const std::size_t row = std::size_t(index.row());
        // A row past the end of sums_ (sums that failed to read) shows 0.
        const double sum = row < sums_.size() ? sums_[row] : 0.0;
        return shownValue(CUMULATIVE, QVariant(sum), role);
    }
    return shownValue(index.column(), value, role);
}

// Only presentation changes. EditRole keeps the raw value, so that edits and submits work on the
// stored numbers and date text.
QVariant TakeModel::shownValue(int column, const QVariant &value, int role)
{
    // Numbers line up on the right, as in a spreadsheet.
    if (role == Qt::TextAlignmentRole &&
        (column == NUMBER || column == TAKE || column == CUMULATIVE))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::DisplayRole) {
        if (column == TAKE || column == CUMULATIVE)
            return TakeText::shown(value.toDouble());
        if (column == DATE)
            return value.toDate().toString(DateFormat::shown());
    }
    return value;
}

// selects_ counts every select; lastSelectAppended uses it to tell whether its appended row
// belongs to the rows now shown.
bool TakeModel::select()
{
    // The sums go first: the view asks for them as soon as the rows are there.
    ++selects_;
    // A failed read of the sums fails the whole select, and the rows are not read.
    if (sumsOnRead_ && !readSums())
        return false;
    // QSqlTableModel reads the first rows; views fetch more as they scroll.
    return QSqlTableModel::select();
}

// The cached sums are dropped either way; the select that follows rebuilds them when the mode is
// on.
void TakeModel::setSumsComputedOnRead(bool computed)
{
    sumsOnRead_ = computed;
    sums_.clear();
    select();
}

// Sums are built in one pass, each as take + running. For example, takes 3, 5 and 2 give 3, 8 and
// 10. Any other order of additions could differ in the last bits from the stored sums.
bool TakeModel::readSums()
{
    // The same additions in the same order as the running-sum pass that stores them.
    sums_.clear();
    QSqlQuery rows(database());
    if (!run(rows, "SELECT `" + columnName(TAKE) + "` FROM `" + tableName_ + "` ORDER BY " +
                       orderList(false)))
        return false;
    double running = 0;
    while (rows.next()) {
        running = rows.value(0).toDouble() + running;
        sums_.push_back(running);
    }
    // A read that stops early leaves no sums at all, rather than sums for only part of the rows.
    if (rows.lastError().isValid()) {
        lastError_ = rows.lastError();
        sums_.clear();
        return false;
    }
    return true;
}

// In sums-on-read mode, the caller must visit rows in ledger order, starting with *running at 0;
// otherwise the stored cumulative at sumColumn is returned and *running is untouched.
double TakeModel::sumOf(const QSqlQuery &rows, int takeColumn, int sumColumn, double *running) const
{
    if (!sumsOnRead_)
        return rows.value(sumColumn).toDouble();
    *running = rows.value(takeColumn).toDouble() + *running;
    return *running;
}

QList<QByteArray> TakeModel::indexSql() const
{
    // The key index serves lookups and joins by key; the date and number index serves blast
    // lookups and the ledger order.
    return {"CREATE INDEX IF NOT EXISTS `" + tableName_ + "_key` ON `" + tableName_ + "` (`" +
                columnName(KEY) + "`)",
            "CREATE INDEX IF NOT EXISTS `" + tableName_ + "_date_number` ON `" + tableName_ +
                "` (`" + columnName(DATE) + "`, `" + columnName(NUMBER) + "`)"};
}

// A row is invalid when any column has the wrong SQLite storage class. The cumulative may also be
// NULL, for rows written without a sum, which rewriteSums and totalAfterStore treat as a reason to
// sum afresh.
QByteArray TakeModel::invalidRowsCondition() const
{
    const auto kindIs = [this](int column, const char *kinds) {
        return "typeof(`" + columnName(column) + "`) NOT IN (" + kinds + ')';
    };
    return kindIs(KEY, "'text'") + " OR " + kindIs(DATE, "'text'") + " OR " +
           kindIs(NUMBER, "'integer'") + " OR " + kindIs(TAKE, "'real', 'integer'") + " OR " +
           kindIs(CUMULATIVE, "'real', 'integer', 'null'");
}

// Replaces the single sort column of the base model with the full ledger order, so that a row
// number names the same row as in readSums and sums_.
QString TakeModel::selectStatement() const
{
    if (tableName().isEmpty())
        return QString();
    QString statement = QString::fromUtf8(selectColumnsSql());
    if (!filter().isEmpty())
        statement += QStringLiteral(" WHERE ") + filter();
    return statement + QLatin1Char(' ') + orderByClause();
}

// Unqualified names, for this class's own queries. `descending` reverses every key, giving the
// exact reverse order, which is used with LIMIT 1 to find the last row.
QByteArray TakeModel::orderList(bool descending) const
{
    QByteArray list;
    for (int i = 0; i < kOrderSize; ++i) {
        if (i > 0)
            list += ", ";
        list += '`' + columnName(kOrder[i]) + '`';
        if (descending)
            list += " DESC";
    }
    return list;
}

// The same keys as orderList, qualified for the base model's select statement.
QString TakeModel::orderByClause() const
{
    QString clause = QStringLiteral("ORDER BY ");
    for (int i = 0; i < kOrderSize; ++i) {
        if (i > 0)
            clause += QStringLiteral(", ");
        clause += QString::fromUtf8(qualifiedColumnName(kOrder[i]));
    }
    return clause;
}

QVariantList TakeModel::positionOf(const QSqlRecord &row)
{
    QVariantList position;
    for (int column : kOrder)
        position.append(row.value(int(column)));
    return position;
}

// Mirrors the ORDER BY of orderList. For example, with equal date texts, number 2 comes before
// number 10, even though "10" sorts before "2" as text.
bool TakeModel::positionBefore(const QVariantList &a, const QVariantList &b)
{
    // Dates compare as SQLite compares text (the bytes of the UTF-8 form), numbers and ids
    // as integers.
    const QByteArray dateA = a.at(0).toString().toUtf8();
    const QByteArray dateB = b.at(0).toString().toUtf8();
    if (dateA != dateB)
        return dateA < dateB;
    if (a.at(1).toLongLong() != b.at(1).toLongLong())
        return a.at(1).toLongLong() < b.at(1).toLongLong();
    return a.at(2).toLongLong() < b.at(2).toLongLong();
}

// Gives "(?, ?, ?)" for row-value comparisons such as (date, number, id) < (?, ?, ?), which SQLite
// compares element by element, the same order positionBefore uses.
QByteArray TakeModel::positionPlaceholders()
{
    QByteArray placeholders = "(";
    for (int i = 0; i < kOrderSize; ++i)
        placeholders += i > 0 ? ", ?" : "?";
    return placeholders + ')';
}

// Succeeds only when a row read of the table runs now; a failure leaves its error in lastError_.
bool TakeModel::holdsReadLock() const
{
    QSqlQuery query(database());
    return run(query, "SELECT 1 FROM `" + tableName_ + "` LIMIT 1");
}

// Returns -1 when the count cannot be read; an empty table gives 0.
int TakeModel::storedCount() const
{
    QSqlQuery query(database());
    if (!run(query, "SELECT count(*) FROM `" + tableName_ + '`') || !query.next())
        return -1;
    return query.value(0).toInt();
}

// A false result with *ok true means the blast has no result. With several rows for one blast,
// *storedTake gets the take of the first in ledger order.
bool TakeModel::hasResult(const QDate &date, int number, bool *ok, double *storedTake) const
{
    QSqlQuery query(database());
    const bool ran = run(query,
                         "SELECT `" + columnName(TAKE) + "` FROM `" + tableName_ + "` WHERE `" +
                             columnName(DATE) + "` = ? AND `" + columnName(NUMBER) +
                             "` = ? ORDER BY " + orderList(false) + " LIMIT 1",
                         {date.toString(DateFormat::stored()), number});
    if (ok)
        *ok = ran;
    const bool found = ran && query.next();
    if (found && storedTake)
        *storedTake = query.value(0).toDouble();
    return found;
}

// While this name is empty, storing, removing and undoing leave inputs alone, and inputsOf finds
// none.
void TakeModel::setInputsTable(const QByteArray &tableName)
{
    inputsTable_ = tableName;
}

// While this name is empty, recordRemoval copies nothing and undoChange refuses every change.
void TakeModel::setRemovedTable(const QByteArray &tableName)
{
    removedTable_ = tableName;
}

void TakeModel::setFieldRecordTables(const QByteArray &records, const QByteArray &removedRecords)
{
    recordsTable_ = records;
    removedRecordsTable_ = removedRecords;
}

bool TakeModel::moveFieldRecords(const LedgerChange &removal)
{
    // Moves the field records linked to the removal rows numbered firstRemoved to lastRemoved of
    // `removal`.
    return FieldRecordModel::moveRemovedRecords(database(), recordsTable_, removedRecordsTable_,
                                                tableName_, removedTable_, removal.firstRemoved,
                                                removal.lastRemoved, &lastError_);
}

// Copies the rows of the take table that match `condition` into the removed table, in one INSERT
// ... SELECT. Each copy is stamped with the current UTC time and `reason`, and keeps its old id as
// take_id. `condition` uses the alias t, and `values` bind its placeholders.
bool TakeModel::recordRemoval(const QByteArray &condition, const QVariantList &values,
                              const QString &reason, LedgerChange *change)
{
    if (removedTable_.isEmpty())
        return true;
    const QList<QByteArray> &inputNames = TakeInputs::columnNames();
    QByteArray names = "`removed_at`, `reason`, `take_id`";
    QByteArray selected = "?, ?, t.`" + columnName(ID) + '`';
    // Copies KEY through the last column, so every column after ID keeps its name in the removed
    // table.
    for (int column = KEY; column < COLUMN_COUNT; ++column) {
        names += ", `" + columnName(column) + '`';
        selected += ", t.`" + columnName(column) + '`';
    }
    for (const QByteArray &name : inputNames) {
        names += ", `" + name + '`';
        // Without an inputs table, the input columns of the copy are NULL, like a result that had
        // no inputs under the LEFT JOIN.
        selected += inputsTable_.isEmpty() ? QByteArray(", NULL") : ", i.`" + name + '`';
    }
    QByteArray sql = "INSERT INTO `" + removedTable_ + "` (" + names + ") SELECT " + selected +
                     " FROM `" + tableName_ + "` AS t";
    if (!inputsTable_.isEmpty())
        sql += " LEFT JOIN `" + inputsTable_ + "` AS i ON i.`key` = t.`" + columnName(KEY) + '`';
    if (!condition.isEmpty())
        sql += " WHERE " + condition;
    // The copies are numbered in old id order, and undoChange reinserts them in removal-id order.
    sql += " ORDER BY t.`" + columnName(ID) + '`';
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    QSqlQuery insert(database());
    // The time and reason come first because their placeholders stand before those of `condition`
    // in the statement.
    if (!run(insert, sql, QVariantList{now, reason} + values))
        return false;
    const int count = insert.numRowsAffected();
    // A call that copies nothing leaves the change's range as it was.
    if (count <= 0 || !change)
        return true;
    // One statement numbers its rows one after the other.
    const qint64 last = insert.lastInsertId().toLongLong();
    if (!change->removedAny())
        change->firstRemoved = last - count + 1;
    change->lastRemoved = last;
    return true;
}

// Returns true only when a row exists for `key` and TakeInputs::fromRecord reads it. *ok is false
// on a query error or an unreadable row, and true when no row exists or no inputs table is set.
bool TakeModel::inputsOf(const QString &key, TakeInputs *inputs, bool *ok) const
{
    if (ok)
        *ok = true;
    if (inputsTable_.isEmpty())
        return false;
    QByteArray sql = "SELECT " + TakeInputs::selectList(database(), inputsTable_, QByteArray());
    sql += " FROM `" + inputsTable_ + "` WHERE `key` = ? LIMIT 1";
    QSqlQuery query(database());
    const bool ran = run(query, sql, {key});
    const bool found = ran && query.next();
    const bool read = found && TakeInputs::fromRecord(query.record(), inputs);
    if (ok)
        *ok = ran && !query.lastError().isValid() && (!found || read);
    return read;
}

// Deletes a key's inputs only once no row of the take table still holds that key. A key shared by
// several rows keeps its inputs until the last of them goes.
bool TakeModel::removeInputsOf(const QVariantList &keys)
{
    if (inputsTable_.isEmpty())
        return true;
    QSqlQuery remove(database());
    remove.setForwardOnly(true);
    bool ok = remove.prepare(QString::fromUtf8(
        "DELETE FROM `" + inputsTable_ + "` WHERE `key` = ? AND NOT EXISTS (SELECT 1 FROM `" +
        tableName_ + "` WHERE `" + columnName(KEY) + "` = ?)"));
    for (int i = 0; ok && i < keys.size(); ++i) {
        remove.bindValue(0, keys.at(i));
        remove.bindValue(1, keys.at(i));
        ok = remove.exec();
    }
    if (!ok)
        lastError_ = remove.lastError();
    // Releases the statement before the caller's next statements in the same transaction.
    remove.finish();
    return ok;
}

bool TakeModel::removeAllInputs()
{
    if (inputsTable_.isEmpty())
        return true;
    QSqlQuery remove(database());
    return run(remove, "DELETE FROM `" + inputsTable_ + '`');
}

// Stores the take of one blast. Its key is the stored date text, "_" and the number, so blast 7
// gets "<date>_7". Any rows of the same blast are recorded as "replaced" and deleted, the new row
// is inserted, its inputs replace the old ones, and the sums are rewritten from the earliest
// position touched, all before one commit.
bool TakeModel::storeResult(const QDate &date, int number, double take, const TakeInputs *inputs,
                            LedgerChange *change)
{
    if (change)
        *change = LedgerChange();
    const QString dateText = date.toString(DateFormat::stored());
    const QString key = dateText + QLatin1Char('_') + QString::number(number);
    const QByteArray blastCondition =
        " WHERE `" + columnName(DATE) + "` = ? AND `" + columnName(NUMBER) + "` = ?";
    bool stored = false;
    bool replacedAny = false;
    bool appended = false;
    {
        kel::Transaction transaction(database());
        stored = transaction.isActive();
        if (!stored)
            lastError_ = transaction.lastError();

        // Where the replaced results stood: the sums change from the first of them on.
        QVariantList from;
        if (stored) {
            QSqlQuery replaced(database());
            // Finds the earliest position among the rows being replaced: the sums must be
            // rewritten from there, even if the new row comes later.
            stored =
                run(replaced,
                    "SELECT " + orderList(false) + " FROM `" + tableName_ + '`' + blastCondition,
                    {dateText, number});
            while (stored && replaced.next()) {
                QVariantList position;
                for (int i = 0; i < kOrderSize; ++i)
                    position.append(replaced.value(i));
                if (from.isEmpty() || positionBefore(position, from))
                    from = position;
            }
        }
        if (stored && !from.isEmpty())
            stored = recordRemoval("t.`" + columnName(DATE) + "` = ? AND t.`" + columnName(NUMBER) +
                                       "` = ?",
                                   {dateText, number}, QStringLiteral("replaced"), change);
        if (stored && !from.isEmpty()) {
            QSqlQuery remove(database());
            stored = run(remove, "DELETE FROM `" + tableName_ + '`' + blastCondition,
                         {dateText, number});
        }

        replacedAny = !from.isEmpty();
        QVariantList inserted;
        if (stored) {
            QSqlQuery insert(database());
            // The cumulative starts as 0.0; rewriteSums writes the real sum, since the pass starts
            // at or before the new row.
            stored = run(insert, insertSql(), {key, dateText, number, take, 0.0});
            inserted = {dateText, number, insert.lastInsertId()};
            // A missing insert id fails the store, since the new row's position would be unknown.
            stored = stored && inserted.at(2).isValid();
        }
        if (stored && (from.isEmpty() || positionBefore(inserted, from)))
            from = inserted;
        // The inputs of the replaced result go with it; the new result's take their place.
        if (stored && !inputsTable_.isEmpty()) {
            QSqlQuery removeInputs(database());
            stored = run(removeInputs, "DELETE FROM `" + inputsTable_ + "` WHERE `key` = ?", {key});
        }
        if (stored && inputs && !inputsTable_.isEmpty()) {
            QByteArray names = "`key`";
            QByteArray placeholders = "?";
            for (const QByteArray &name : TakeInputs::columnNames()) {
                names += ", `" + name + '`';
                placeholders += ", ?";
            }
            QSqlQuery insertInputs(database());
            stored = run(insertInputs,
                         "INSERT INTO `" + inputsTable_ + "` (" + names + ") VALUES (" +
                             placeholders + ')',
                         QVariantList{key} + inputs->values());
        }
        // The sums are rewritten inside the open transaction, so that a failed pass rolls back the
        // insert as well.
        stored = stored && rewriteSums(from) && commit(transaction);
        // Nothing replaced and the pass from the new result on read that result alone: it is
        // the last in ledger order, and every earlier running sum is as it was.
        appended = stored && !sumsOnRead_ && !replacedAny && from == inserted && summedRows_ == 1;
        // The change is filled only when something was replaced. A plain insert leaves it at its
        // default kind, and nothing is there to undo.
        if (stored && change && change->removedAny()) {
            change->kind = LedgerChange::REPLACED;
            change->addedId = inserted.at(2).toLongLong();
            change->date = date;
            change->number = number;
            change->take = take;
            change->hasInputs = inputs != nullptr;
            if (inputs)
                change->inputs = *inputs;
        }
    }
    // refreshAfter's select increases selects_, and the appended row is tied to that count.
    refreshAfter(stored);
    if (appended) {
        appendedAt_ = selects_;
        appended_ = LedgerRow();
        appended_.date = date;
        appended_.number = number;
        // lastTake_ and lastSum_ are those of the single row the sum pass read, which is the new
        // row.
        appended_.take = lastTake_;
        appended_.cumulative = lastSum_;
    }
    // A failed store clears the change, since the removal range recordRemoval filled was rolled
    // back.
    if (!stored && change)
        *change = LedgerChange();
    return stored;
}

// Valid only right after the select that followed an appending store; any later select makes it
// false.
bool TakeModel::lastSelectAppended(LedgerRow *row) const
{
    if (appendedAt_ == 0 || appendedAt_ != selects_)
        return false;
    if (row)
        *row = appended_;
    return true;
}

// `rows` are row numbers in the model. Any number out of range fails the whole call before
// anything changes, and an empty list changes nothing and succeeds.
bool TakeModel::removeResults(QList<int> rows, LedgerChange *change)
{
    if (change)
        *change = LedgerChange();
    QVariantList ids;
    QVariantList keys;
    QVariantList from;
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= rowCount())
            return false;
        const QSqlRecord values = record(row);
        // A row given twice is removed once.
        if (ids.contains(values.value(ID)))
            continue;
        const QVariantList position = positionOf(values);
        // The earliest position among the removed rows is where the sums start to change.
        if (from.isEmpty() || positionBefore(position, from))
            from = position;
        ids.append(values.value(ID));
        keys.append(values.value(KEY));
    }
    if (ids.isEmpty())
        return true;
    return removeIds(ids, keys, from, change);
}

// Same as removeResults, but by id. An id with no row fails the call before anything changes, and
// that failure leaves lastError_ as it was.
bool TakeModel::removeResultIds(const QList<qint64> &ids, LedgerChange *change)
{
    if (change)
        *change = LedgerChange();
    QVariantList removedIds;
    QVariantList keys;
    QVariantList from;
    QSet<qint64> seen;
    QSqlQuery row(database());
    row.setForwardOnly(true);
    if (!ids.isEmpty() && !row.prepare(QString::fromUtf8("SELECT " + orderList(false) + ", `" +
                                                         columnName(KEY) + "` FROM `" + tableName_ +
                                                         "` WHERE `" + columnName(ID) + "` = ?"))) {
        lastError_ = row.lastError();
        return false;
    }
    for (qint64 id : ids) {
        // An id given twice is removed once.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        row.bindValue(0, id);
        if (!row.exec()) {
            lastError_ = row.lastError();
            return false;
        }
        if (!row.next())
            return false;
        const QVariantList position = {row.value(0), row.value(1), row.value(2)};
        if (from.isEmpty() || positionBefore(position, from))
            from = position;
        removedIds.append(id);
        keys.append(row.value(3));
        // Resets the statement so that it can run again with the next id.
        row.finish();
    }
    if (removedIds.isEmpty())
        return true;
    return removeIds(removedIds, keys, from, change);
}

// In one transaction: records each row as "deleted", deletes the rows, drops the inputs no
// remaining row uses, moves their field records, rewrites the sums from `from`, and commits.
bool TakeModel::removeIds(const QVariantList &ids, const QVariantList &keys,
                          const QVariantList &from, LedgerChange *change)
{
    bool removed = false;
    // The rows of the record of removals written now, for the field records that go along.
    LedgerChange removal;
    // Without a change from the caller, a local one still collects the removal range that
    // moveFieldRecords needs.
    LedgerChange *range = change ? change : &removal;
    {
        kel::Transaction transaction(database());
        removed = transaction.isActive();
        if (!removed)
            lastError_ = transaction.lastError();
        // One removal insert per id; each call extends the same range in `range`.
        for (int i = 0; removed && i < ids.size(); ++i)
            removed = recordRemoval("t.`" + columnName(ID) + "` = ?", {ids.at(i)},
                                    QStringLiteral("deleted"), range);
        QSqlQuery remove(database());
        removed =
            removed && remove.prepare(QString::fromUtf8("DELETE FROM `" + tableName_ + "` WHERE `" +
                                                        columnName(ID) + "` = ?"));
        for (int i = 0; removed && i < ids.size(); ++i) {
            remove.bindValue(0, ids.at(i));
            removed = remove.exec();
        }
        // A failed delete leaves its error; the failure itself is carried by `removed`.
        if (remove.lastError().isValid())
            lastError_ = remove.lastError();
        remove.finish();
        removed = removed && removeInputsOf(keys) && moveFieldRecords(*range) &&
                  rewriteSums(from) && commit(transaction);
    }
    refreshAfter(removed);
    // The removed ids are kept so that redoChange can remove the same rows again after an undo
    // restores them under those ids.
    if (change) {
        if (removed) {
            change->kind = LedgerChange::DELETED;
            change->removedIds.clear();
            for (const QVariant &id : ids)
                change->removedIds.append(id.toLongLong());
        } else {
            *change = LedgerChange();
        }
    }
    return removed;
}

// Every row is recorded as "cleared" and deleted with all inputs and field records. No sums are
// rewritten, since the table is left empty.
bool TakeModel::clearResults(LedgerChange *change)
{
    if (change)
        *change = LedgerChange();
    bool cleared = false;
    LedgerChange removal;
    LedgerChange *range = change ? change : &removal;
    {
        kel::Transaction transaction(database());
        if (!transaction.isActive())
            lastError_ = transaction.lastError();
        QSqlQuery remove(database());
        cleared = transaction.isActive() &&
                  recordRemoval(QByteArray(), {}, QStringLiteral("cleared"), range) &&
                  run(remove, "DELETE FROM `" + tableName_ + '`') && removeAllInputs() &&
                  moveFieldRecords(*range) && commit(transaction);
    }
    refreshAfter(cleared);
    if (change) {
        if (cleared)
            change->kind = LedgerChange::CLEARED;
        else
            *change = LedgerChange();
    }
    return cleared;
}

// Puts back the rows recorded under the change's removal-id range under their old ids (take_id),
// with their inputs and field records. It then deletes those removal rows, so that the same range
// cannot come back twice, and rewrites the sums from the earliest position touched.
bool TakeModel::undoChange(const LedgerChange &change)
{
    if (change.kind == LedgerChange::NONE || removedTable_.isEmpty())
        return false;
    const QByteArray removed = '`' + removedTable_ + '`';
    const QByteArray range = " WHERE `id` BETWEEN ? AND ?";
    const QVariantList bounds = {change.firstRemoved, change.lastRemoved};
    bool undone = false;
    {
        kel::Transaction transaction(database());
        undone = transaction.isActive();
        if (!undone)
            lastError_ = transaction.lastError();
        QVariantList from;
        // The result a replace stored goes first: its key is the one the removed results
        // bring back.
        if (undone && change.kind == LedgerChange::REPLACED && change.addedId >= 0) {
            const QString dateText = change.date.toString(DateFormat::stored());
            from = {dateText, change.number, change.addedId};
            QSqlQuery remove(database());
            undone =
                run(remove, "DELETE FROM `" + tableName_ + "` WHERE `" + columnName(ID) + "` = ?",
                    {change.addedId}) &&
                removeInputsOf({dateText + QLatin1Char('_') + QString::number(change.number)});
        }
        if (undone && change.removedAny()) {
            // The earliest restored row in ledger order, read from the removal rows by date,
            // number and old id.
            QSqlQuery first(database());
            undone = run(first,
                         "SELECT `date`, `number`, `take_id` FROM " + removed + range +
                             " ORDER BY `date`, `number`, `take_id` LIMIT 1",
                         bounds);
            if (undone && first.next()) {
                const QVariantList position = {first.value(0), first.value(1), first.value(2)};
                if (from.isEmpty() || positionBefore(position, from))
                    from = position;
            }
        }
        if (undone && change.removedAny()) {
            QByteArray names = '`' + columnName(ID) + '`';
            QByteArray selected = "`take_id`";
            for (int column = KEY; column < COLUMN_COUNT; ++column) {
                names += ", `" + columnName(column) + '`';
                selected += ", `" + columnName(column) + '`';
            }
            QSqlQuery restore(database());
            // Each restored row takes its old id back from take_id, so its position and the ids
            // kept in the change are as before.
            undone = run(restore,
                         "INSERT INTO `" + tableName_ + "` (" + names + ") SELECT " + selected +
                             " FROM " + removed + range + " ORDER BY `id`",
                         bounds);
        }
        if (undone && change.removedAny() && !inputsTable_.isEmpty()) {
            QByteArray names = "`key`";
            for (const QByteArray &name : TakeInputs::columnNames())
                names += ", `" + name + '`';
            QSqlQuery restore(database());
            // Copies whose `computed_at` is NULL are skipped; this column is read as the sign of a
            // result that had inputs.
            undone = run(restore,
                         "INSERT OR REPLACE INTO `" + inputsTable_ + "` (" + names + ") SELECT " +
                             names + " FROM " + removed + range +
                             " AND `computed_at` IS NOT NULL ORDER BY `id`",
                         bounds);
        }
        if (undone && change.removedAny())
            undone = FieldRecordModel::restoreRemovedRecords(
                database(), recordsTable_, removedRecordsTable_, change.firstRemoved,
                change.lastRemoved, &lastError_);
        if (undone && change.removedAny()) {
            QSqlQuery forget(database());
            undone = run(forget, "DELETE FROM " + removed + range, bounds);
        }
        // An empty `from` (nothing added back and nothing restored) needs no sum pass.
        undone = undone && (from.isEmpty() || rewriteSums(from)) && commit(transaction);
    }
    refreshAfter(undone);
    return undone;
}

// Repeats an undone change. Success fills `change` anew, with the new removal range, ready for the
// next undo.
bool TakeModel::redoChange(LedgerChange *change)
{
    // A refused redo leaves the change as it was, so that it can be tried again.
    switch (change->kind) {
    case LedgerChange::CLEARED: {
        const LedgerChange done = *change;
        if (clearResults(change))
            return true;
        *change = done;
        return false;
    }
    case LedgerChange::REPLACED: {
        const LedgerChange done = *change;
        // `done` holds the inputs, because `change` is cleared by storeResult before they are
        // read.
        if (storeResult(done.date, done.number, done.take, done.hasInputs ? &done.inputs : nullptr,
                        change))
            return true;
        *change = done;
        return false;
    }
    case LedgerChange::DELETED: {
        // The results are back under their ids: their places and keys are read again.
        QVariantList ids;
        QVariantList keys;
        QVariantList from;
        // Any id with no row fails the redo and leaves the change as it was.
        for (qint64 id : std::as_const(change->removedIds)) {
            QSqlQuery row(database());
            if (!run(row,
                     "SELECT " + orderList(false) + ", `" + columnName(KEY) + "` FROM `" +
                         tableName_ + "` WHERE `" + columnName(ID) + "` = ?",
                     {id}) ||
                !row.next())
                return false;
            const QVariantList position = {row.value(0), row.value(1), row.value(2)};
            if (from.isEmpty() || positionBefore(position, from))
                from = position;
            ids.append(id);
            keys.append(row.value(3));
        }
        const LedgerChange done = *change;
        *change = LedgerChange();
        if (removeIds(ids, keys, from, change))
            return true;
        *change = done;
        return false;
    }
    case LedgerChange::NONE:
        break;
    }
    return false;
}

// Row removal from a view goes through removeResults, so the rows are recorded and the sums
// rewritten. A count of 0 removes nothing and succeeds.
bool TakeModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count < 0 || row < 0 || row + count > rowCount())
        return false;
    // Edits still waiting in the model belong to the table first.
    if (isDirty() && !submitAll())
        return false;
    QList<int> rows;
    for (int i = row; i < row + count; ++i)
        rows.append(i);
    return removeResults(rows);
}

// Rewrites every running sum from the first row on and reselects, whatever the pass returned. The
// result of submitAll is not checked.
bool TakeModel::updateCumulative()
{
    // Edits still waiting in the model belong to the table before the sum is taken.
    if (isDirty())
        submitAll();
    const bool ok = rewriteSums(QVariantList());
    select();
    return ok;
}

// Rewrites the stored sums from position `from` (date, number, id), or from the first row when it
// is empty. The pass starts at the sum stored on the last row before `from`: if that is 10 and the
// takes from `from` on are 5 and 2, the sums become 15 and 17. Only rows whose bits differ are
// written.
bool TakeModel::rewriteSums(const QVariantList &from)
{
    QSqlDatabase db = database();
    const QByteArray table = '`' + tableName_ + '`';
    const QByteArray position = '(' + orderList(false) + ')';

    // The sum of every row before `from`, as stored with the last of them.
    double running = 0;
    if (!from.isEmpty()) {
        QSqlQuery before(db);
        // The last row strictly before `from`, found by the reversed order with LIMIT 1; no such
        // row leaves the start at 0.
        if (!run(before,
                 "SELECT `" + columnName(CUMULATIVE) + "` FROM " + table + " WHERE " + position +
                     " < " + positionPlaceholders() + " ORDER BY " + orderList(true) + " LIMIT 1",
                 from))
            return false;
        if (before.next()) {
            // A row without a sum (written elsewhere): everything is summed afresh.
            if (before.value(0).isNull())
                return rewriteSums(QVariantList());
            running = before.value(0).toDouble();
        }
    }

    // The rows from `from` on, in order: the values that change.
    std::vector<std::pair<qint64, double>> changes;
    // summedRows_, lastTake_ and lastSum_ describe the rows this pass read; storeResult uses them
    // to spot an append.
    summedRows_ = 0;
    {
        QSqlQuery rows(db);
        QByteArray sql = "SELECT `" + columnName(ID) + "`, `" + columnName(TAKE) + "`, `" +
                         columnName(CUMULATIVE) + "` FROM " + table;
        if (!from.isEmpty())
            sql += " WHERE " + position + " >= " + positionPlaceholders();
        if (!run(rows, sql + " ORDER BY " + orderList(false), from))
            return false;
        while (rows.next()) {
            running = rows.value(1).toDouble() + running;
            ++summedRows_;
            lastTake_ = rows.value(1).toDouble();
            lastSum_ = running;
            const QVariant stored = rows.value(2);
            if (stored.isNull() || bitsOf(stored.toDouble()) != bitsOf(running))
                changes.emplace_back(rows.value(0).toLongLong(), running);
        }
    }
    // When every stored sum already matches, no transaction is opened and nothing is written.
    if (changes.empty())
        return true;

    // One transaction for the pass (or a part of the caller's): all rows or none.
    kel::Transaction transaction(db);
    QSqlQuery update(db);
    bool ok =
        transaction.isActive() &&
        update.prepare(QString::fromUtf8("UPDATE " + table + " SET `" + columnName(CUMULATIVE) +
                                         "` = ? WHERE `" + columnName(ID) + "` = ?"));
    for (std::size_t i = 0; ok && i < changes.size(); ++i) {
        update.bindValue(0, changes[i].second);
        update.bindValue(1, changes[i].first);
        ok = update.exec();
    }
    if (!ok)
        lastError_ = update.lastError();
    update.finish();
    // A failed update also fails the caller's transaction chain, since each caller joins this
    // result with &&.
    return ok && commit(transaction);
}

QString TakeModel::csvTextWithInputs(bool *ok) const
{
    return exportText(LedgerExport::RESULTS_WITH_INPUTS, ok);
}

QString TakeModel::csvText(bool *ok) const
{
    return exportText(LedgerExport::RESULTS, ok);
}

// Writes the export into an in-memory buffer. On failure it returns an empty string with *ok
// false, keeping the export's error.
QString TakeModel::exportText(int format, bool *ok) const
{
    if (ok)
        *ok = false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const LedgerExport::Status status =
        exporter().write(database(), LedgerExport::Format(format), buffer);
    buffer.close();
    // A read that stops early (the database became unreadable) is not the whole ledger.
    if (!status.ok) {
        lastError_ = status.error;
        return QString();
    }
    if (ok)
        *ok = true;
    return QString::fromUtf8(bytes);
}

LedgerExport TakeModel::exporter() const
{
    // The exporter gets the inputs table and the sums mode, so that its sums match those shown.
    return LedgerExport(tableName_, inputsTable_, sumsOnRead_);
}

// Predicts the last running sum after storeResult(date, number, take) without writing anything; it
// returns NaN with *ok false on a read error.
double TakeModel::totalAfterStore(const QDate &date, int number, double take, bool *ok) const
{
    if (ok)
        *ok = false;
    const double nothing = std::numeric_limits<double>::quiet_NaN();
    const QByteArray table = '`' + tableName_ + '`';
    const QByteArray blast = "(`" + columnName(DATE) + "`, `" + columnName(NUMBER) + "`)";
    const QVariantList position = {date.toString(DateFormat::stored()), number};

    // The same additions, in the same order, as the running-sum loop of a store: from the sum
    // stored with the last result before the blast, the new take, then the takes after the
    // blast; the results it replaces are left out. Only the rows after the blast are read.
    double running = 0;
    QSqlQuery before(database());
    if (!run(before,
             "SELECT `" + columnName(CUMULATIVE) + "` FROM " + table + " WHERE " + blast +
                 " < (?, ?) ORDER BY " + orderList(true) + " LIMIT 1",
             position))
        return nothing;
    if (before.next()) {
        // A row without a sum (written elsewhere): the store sums everything afresh.
        if (before.value(0).isNull())
            return totalAfterStoreFromStart(date, number, take, ok);
        running = before.value(0).toDouble();
    }
    // For example, a stored sum of 10 before the blast, a take of 4 and later takes of 1 and 2
    // give 14, then 15, then 17.
    running = take + running;

    QSqlQuery after(database());
    after.setForwardOnly(true);
    if (!run(after,
             "SELECT `" + columnName(TAKE) + "` FROM " + table + " WHERE " + blast +
                 " > (?, ?) ORDER BY " + orderList(false),
             position))
        return nothing;
    while (after.next())
        running = after.value(0).toDouble() + running;
    if (after.lastError().isValid()) {
        lastError_ = after.lastError();
        return nothing;
    }
    if (ok)
        *ok = true;
    return running;
}

// Reads the whole ledger and adds the new take where the store would place it: before the first
// row of a later blast, or at the end. Rows of the same blast are skipped.
double TakeModel::totalAfterStoreFromStart(const QDate &date, int number, double take,
                                           bool *ok) const
{
    bool read = false;
    const QList<LedgerRow> rows = ledgerRows(&read);
    if (ok)
        *ok = read;
    if (!read)
        return std::numeric_limits<double>::quiet_NaN();
    double running = 0;
    bool placed = false;
    for (const LedgerRow &row : rows) {
        if (row.date == date && row.number == number)
            continue;
        // QDate order matches the stored yyyy-MM-dd text order, so this matches the SQL order.
        if (!placed && (row.date > date || (row.date == date && row.number > number))) {
            running = take + running;
            placed = true;
        }
        running = row.take + running;
    }
    if (!placed)
        running = take + running;
    return running;
}

double TakeModel::cumulativeTotal(bool *ok) const
{
    if (ok)
        *ok = false;
    // Stored sums are not used in this mode, so the last sum comes from adding every take.
    if (sumsOnRead_) {
        // The last running sum is that of every take: the whole ledger is read.
        bool read = false;
        const QList<LedgerRow> rows = ledgerRows(&read);
        if (ok)
            *ok = read;
        if (!read)
            return std::numeric_limits<double>::quiet_NaN();
        return rows.isEmpty() ? 0.0 : rows.last().cumulative;
    }
    QSqlQuery last(database());
    last.setForwardOnly(true);
    if (!run(last, "SELECT `" + columnName(CUMULATIVE) + "` FROM `" + tableName_ + "` ORDER BY " +
                       orderList(true) + " LIMIT 1"))
        return std::numeric_limits<double>::quiet_NaN();
    // An empty ledger totals 0.
    const double total = last.next() ? last.value(0).toDouble() : 0.0;
    if (last.lastError().isValid()) {
        lastError_ = last.lastError();
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (ok)
        *ok = true;
    return total;
}

// Reads every row in ledger order, with sums stored or added on the way, as the mode says. An
// empty table gives an empty list with *ok true; a read error gives an empty list with *ok false.
QList<TakeModel::LedgerRow> TakeModel::ledgerRows(bool *ok, bool withKeys) const
{
    if (ok)
        *ok = false;
    QList<LedgerRow> ledger;
    QSqlQuery rows(database());
    rows.setForwardOnly(true);
    QByteArray sql = "SELECT `" + columnName(DATE) + "`, `" + columnName(NUMBER) + "`, `" +
                     columnName(TAKE) + "`, `" + columnName(CUMULATIVE) + '`';
    if (withKeys)
        sql += ", `" + columnName(KEY) + '`';
    if (!run(rows, sql + " FROM `" + tableName_ + "` ORDER BY " + orderList(false)))
        return {};
    double running = 0;
    while (rows.next()) {
        LedgerRow row;
        row.date = rows.value(0).toDate();
        row.number = rows.value(1).toInt();
        row.take = rows.value(2).toDouble();
        row.cumulative = sumOf(rows, 2, 3, &running);
        if (withKeys)
            row.key = rows.value(4).toString();
        ledger.append(row);
    }
    if (rows.lastError().isValid()) {
        lastError_ = rows.lastError();
        return {};
    }
    if (ok)
        *ok = true;
    return ledger;
}
