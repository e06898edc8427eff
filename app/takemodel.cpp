/*
 * Keeps the ledger of blast results in an SQL table and shows it through a kel::DbModel, each row
 * holding a key, date, blast number, take and the running sum of takes in ledger order (date, then
 * number, then id). storeResult, removeResults and clearResults each open a kel::Transaction,
 * change rows, then call rewriteSums from the earliest ledger position that changed, so only sums
 * from there on are recomputed; afterwards they select again so views reread the table. Queries go
 * through run, which keeps a failing query's error in lastError_ for lastFailureWasLock. kOrder,
 * the order clauses, positionOf and positionBefore must all agree on the same three columns.
 */
#include "app/takemodel.h"

#include "storage/transaction.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Column names and SQL types in parallel, in the same column order as the header texts set in the
// constructor.
const char *const kNames[] = {"id", "key", "date", "number", "take", "cumulative"};
const char *const kTypes[] = {
    "INTEGER PRIMARY KEY AUTOINCREMENT", "VARCHAR (50)", "DATETIME", "INTEGER", "DOUBLE", "DOUBLE"};

// The ledger order: by date, then by blast number as a number (blast 2 before blast 10), and
// rows of the same blast (only a file written elsewhere has them) by id, so that the order
// is total and a position names one row. Dates are stored as yyyy-MM-dd text, which sorts
// in date order.
const int kOrder[] = {TakeModel::DATE, TakeModel::NUMBER, TakeModel::ID};
// Three entries: positionBefore reads a position's entries 0, 1 and 2 as date, number and id, so
// kOrder may not change without it.
const int kOrderSize = int(sizeof kOrder / sizeof kOrder[0]);

const char *const kDateFormat = "yyyy-MM-dd";

// The raw bit pattern, so stored and recomputed sums compare exactly: 0.0 and -0.0 differ, and a
// NaN matches a NaN with the same bits, unlike with ==.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// printf's "%.10g", independent of the C locale that the application object sets.
void appendG10(QString &text, double value)
{
    // to_chars writes no terminator, so the length comes from result.ptr. Example: 0.1 + 0.2
    // prints as 0.3, and 12345678901.5 as 1.23456789e+10.
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    text += QLatin1String(buffer, int(result.ptr - buffer));
}

} // namespace

// select runs once here so a view shows the stored rows from the start; the header texts go in as
// EditRole, and the two take columns also get a tooltip.
TakeModel::TakeModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT)
{
    setColumns(COLUMN_COUNT, kNames, kTypes);
    setTable(QString::fromStdString(tableName));
    // The full ledger order is orderByClause's; the sort is remembered for a reattach.
    setSort(DATE, Qt::AscendingOrder);
    select();
    const char *const headers[] = {"ID",     "Key",        "Blast Date",
                                   "Number", "Daily Take", "Cumulative Take"};
    // headers holds one text per column, in column order.
    for (int column = 0; column < COLUMN_COUNT; ++column)
        setHeaderData(column, Qt::Horizontal,
                      QCoreApplication::translate("TakeModel", headers[column]), Qt::EditRole);
    // The takes are numbers of fish; the headers say so when the pointer rests on them.
    setHeaderData(TAKE, Qt::Horizontal,
                  QCoreApplication::translate("TakeModel", "Expected take of the blast, in fish"),
                  Qt::ToolTipRole);
    setHeaderData(CUMULATIVE, Qt::Horizontal,
                  QCoreApplication::translate("TakeModel",
                                              "Running sum of the takes in ledger order, in fish"),
                  Qt::ToolTipRole);
}

// Forward-only, since each caller reads its result once from front to back. Values bind in list
// order to the ? marks of sql; a failed prepare skips binding and exec, and any failure leaves its
// error in lastError_.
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

// A failed commit leaves its error in lastError_ just as a failed query does in run.
bool TakeModel::commit(kel::Transaction &transaction) const
{
    if (transaction.commit())
        return true;
    lastError_ = transaction.lastError();
    return false;
}

// Looks only at the most recent error kept by run or commit, letting a caller tell a locked
// database from other failures.
bool TakeModel::lastFailureWasLock() const
{
    return kel::Transaction::isLockError(lastError_);
}

// Takes the base value first, then changes only alignment and display. Example: a take of
// 0.123456789 shows as 0.12345679; dates stored as yyyy-MM-dd text show as MM/dd/yyyy.
QVariant TakeModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = kel::DbModel::data(index, role);
    if (!index.isValid())
        return value;
    // Numbers line up on the right, as in a spreadsheet.
    if (role == Qt::TextAlignmentRole &&
        (index.column() == NUMBER || index.column() == TAKE || index.column() == CUMULATIVE))
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    if (role == Qt::DisplayRole) {
        if (index.column() == TAKE || index.column() == CUMULATIVE)
            return QString::number(value.toDouble(), 'f', 8);
        if (index.column() == DATE)
            return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    }
    return value;
}

bool TakeModel::select()
{
    // QSqlTableModel reads the first rows; views fetch more as they scroll.
    return QSqlTableModel::select();
}

// One index on the key and one on (date, number); the latter serves the blast lookups of hasResult
// and storeResult and the first two columns of the ledger order.
QList<QByteArray> TakeModel::indexSql() const
{
    return {"CREATE INDEX IF NOT EXISTS `" + tableName_ + "_key` ON `" + tableName_ + "` (`" +
                columnName(KEY) + "`)",
            "CREATE INDEX IF NOT EXISTS `" + tableName_ + "_date_number` ON `" + tableName_ +
                "` (`" + columnName(DATE) + "`, `" + columnName(NUMBER) + "`)"};
}

// A SQL condition true for a row whose stored types break the ledger; cumulative alone may also be
// null, since rewriteSums sums everything afresh when it meets a row without a sum.
QByteArray TakeModel::invalidRowsCondition() const
{
    const auto kindIs = [this](int column, const char *kinds) {
        return "typeof(`" + columnName(column) + "`) NOT IN (" + kinds + ')';
    };
    return kindIs(KEY, "'text'") + " OR " + kindIs(DATE, "'text'") + " OR " +
           kindIs(NUMBER, "'integer'") + " OR " + kindIs(TAKE, "'real', 'integer'") + " OR " +
           kindIs(CUMULATIVE, "'real', 'integer', 'null'");
}

// Every column qualified, then the filter if any, then the full three-column order, so the rows
// come in ledger order whatever sort the constructor set; an empty table name gives an empty
// statement.
QString TakeModel::selectStatement() const
{
    if (tableName().isEmpty())
        return QString();
    QByteArray sql = "SELECT ";
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        if (column > 0)
            sql += ", ";
        sql += qualifiedColumnName(column);
    }
    sql += " FROM `" + tableName_ + '`';
    QString statement = QString::fromUtf8(sql);
    if (!filter().isEmpty())
        statement += QStringLiteral(" WHERE ") + filter();
    return statement + QLatin1Char(' ') + orderByClause();
}

// Backquoted order columns, each followed by DESC when descending: ascending for the ledger order
// and row-value comparisons, descending to find the last row before a position.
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

// A row's ledger position: its date, number and id in kOrder order, comparable with positionBefore
// and bindable to positionPlaceholders.
QVariantList TakeModel::positionOf(const QSqlRecord &row)
{
    QVariantList position;
    for (int column : kOrder)
        position.append(row.value(int(column)));
    return position;
}

// Strictly less-than on (date, number, id); equal positions give false. Example: (d, 2, 9) comes
// before (d, 10, 1) because 2 < 10 as integers, where a text comparison would put 10 first.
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

// One ? per order column, giving "(?, ?, ?)" for comparing a row value with a bound position.
QByteArray TakeModel::positionPlaceholders()
{
    QByteArray placeholders = "(";
    for (int i = 0; i < kOrderSize; ++i)
        placeholders += i > 0 ? ", ?" : "?";
    return placeholders + ')';
}

// Succeeds when the table can be read at this moment; a failure leaves its error for
// lastFailureWasLock.
bool TakeModel::holdsReadLock() const
{
    QSqlQuery query(database());
    return run(query, "SELECT 1 FROM `" + tableName_ + "` LIMIT 1");
}

// -1 when the query fails or gives no row, so 0 always means an empty table.
int TakeModel::storedCount() const
{
    QSqlQuery query(database());
    if (!run(query, "SELECT count(*) FROM `" + tableName_ + '`') || !query.next())
        return -1;
    return query.value(0).toInt();
}

// Both a failed query and a missing result return false; ok, when given, tells them apart.
bool TakeModel::hasResult(const QDate &date, int number, bool *ok) const
{
    QSqlQuery query(database());
    const bool ran = run(query,
                         "SELECT 1 FROM `" + tableName_ + "` WHERE `" + columnName(DATE) +
                             "` = ? AND `" + columnName(NUMBER) + "` = ? LIMIT 1",
                         {date.toString(QString::fromLatin1(kDateFormat)), number});
    if (ok)
        *ok = ran;
    return ran && query.next();
}

bool TakeModel::storeResult(const QDate &date, int number, double take)
{
    const QString dateText = date.toString(QString::fromLatin1(kDateFormat));
    // The key is the date text, an underscore and the number, e.g. blast 3 gives "<date>_3".
    const QString key = dateText + QLatin1Char('_') + QString::number(number);
    // The same condition selects the replaced rows and deletes them, bound both times to the date
    // text and number.
    const QByteArray blastCondition =
        " WHERE `" + columnName(DATE) + "` = ? AND `" + columnName(NUMBER) + "` = ?";
    bool stored = false;
    {
        // The block ends the transaction object before select reads the table again.
        kel::Transaction transaction(database());
        stored = transaction.isActive();
        if (!stored)
            lastError_ = transaction.lastError();

        // Where the replaced results stood: the sums change from the first of them on.
        QVariantList from;
        if (stored) {
            QSqlQuery replaced(database());
            stored =
                run(replaced,
                    "SELECT " + orderList(false) + " FROM `" + tableName_ + '`' + blastCondition,
                    {dateText, number});
            // Keeps the earliest position among this blast's rows; more than one exists only in a
            // file written elsewhere.
            while (stored && replaced.next()) {
                QVariantList position;
                for (int i = 0; i < kOrderSize; ++i)
                    position.append(replaced.value(i));
                if (from.isEmpty() || positionBefore(position, from))
                    from = position;
            }
        }
        if (stored && !from.isEmpty()) {
            QSqlQuery remove(database());
            stored = run(remove, "DELETE FROM `" + tableName_ + '`' + blastCondition,
                         {dateText, number});
        }

        QVariantList inserted;
        if (stored) {
            QSqlQuery insert(database());
            // The cumulative column starts at 0.0; rewriteSums below replaces it within the same
            // transaction.
            stored = run(insert, insertSql(), {key, dateText, number, take, 0.0});
            // The new row's position needs its id, so an invalid lastInsertId fails the store.
            inserted = {dateText, number, insert.lastInsertId()};
            stored = stored && inserted.at(2).isValid();
        }
        // With nothing replaced the sums change from the new row on; otherwise the earliest
        // replaced position is already the starting point.
        if (stored && (from.isEmpty() || positionBefore(inserted, from)))
            from = inserted;
        // Sums are rewritten inside the open transaction, so the new take and its cumulative
        // values commit together or not at all.
        stored = stored && rewriteSums(from) && commit(transaction);
    }
    select();
    return stored;
}

// rows are view rows; one out of range returns false before anything is deleted. Ids and positions
// come from the model's records, since the deleted rows can't be read afterwards.
bool TakeModel::removeResults(QList<int> rows)
{
    QVariantList ids;
    QVariantList from;
    for (int row : std::as_const(rows)) {
        if (row < 0 || row >= rowCount())
            return false;
        const QSqlRecord values = record(row);
        const QVariantList position = positionOf(values);
        if (from.isEmpty() || positionBefore(position, from))
            from = position;
        ids.append(values.value(ID));
    }
    // An empty list changes nothing and counts as success.
    if (ids.isEmpty())
        return true;

    bool removed = false;
    {
        kel::Transaction transaction(database());
        removed = transaction.isActive();
        QSqlQuery remove(database());
        removed =
            removed && remove.prepare(QString::fromUtf8("DELETE FROM `" + tableName_ + "` WHERE `" +
                                                        columnName(ID) + "` = ?"));
        // One prepared DELETE, executed once per id; the first failure stops the loop and the
        // commit.
        for (int i = 0; removed && i < ids.size(); ++i) {
            remove.bindValue(0, ids.at(i));
            removed = remove.exec();
        }
        remove.finish();
        // Rows before the earliest removed position keep their sums; rewriteSums's >= comparison
        // starts at the next surviving row.
        removed = removed && rewriteSums(from) && transaction.commit();
    }
    select();
    return removed;
}

bool TakeModel::clearResults()
{
    bool cleared = false;
    {
        kel::Transaction transaction(database());
        QSqlQuery remove(database());
        // No sums need rewriting, since no rows remain.
        cleared = transaction.isActive() && run(remove, "DELETE FROM `" + tableName_ + '`') &&
                  commit(transaction);
    }
    select();
    return cleared;
}

// Routes the standard row removal through removeResults so the sums are rewritten; count 0 deletes
// nothing and succeeds.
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

bool TakeModel::updateCumulative()
{
    // Edits still waiting in the model belong to the table before the sum is taken.
    if (isDirty())
        submitAll();
    // An empty position makes rewriteSums sum every row from the first.
    const bool ok = rewriteSums(QVariantList());
    select();
    return ok;
}

bool TakeModel::rewriteSums(const QVariantList &from)
{
    QSqlDatabase db = database();
    const QByteArray table = '`' + tableName_ + '`';
    const QByteArray position = '(' + orderList(false) + ')';

    // The sum of every row before `from`, as stored with the last of them.
    double running = 0;
    if (!from.isEmpty()) {
        QSqlQuery before(db);
        // The row-value comparison keeps rows before from; DESC with LIMIT 1 takes the last of
        // them, whose cumulative is the sum up to that point.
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
    {
        QSqlQuery rows(db);
        QByteArray sql = "SELECT `" + columnName(ID) + "`, `" + columnName(TAKE) + "`, `" +
                         columnName(CUMULATIVE) + "` FROM " + table;
        if (!from.isEmpty())
            sql += " WHERE " + position + " >= " + positionPlaceholders();
        if (!run(rows, sql + " ORDER BY " + orderList(false), from))
            return false;
        while (rows.next()) {
            // Example: takes 1.5, 2.0 and 0.25 after a running sum of 0 give 1.5, 3.5 and 3.75.
            running = rows.value(1).toDouble() + running;
            const QVariant stored = rows.value(2);
            // Only rows whose stored sum is null or differs in bits are written, so an unchanged
            // ledger ends here without a write.
            if (stored.isNull() || bitsOf(stored.toDouble()) != bitsOf(running))
                changes.emplace_back(rows.value(0).toLongLong(), running);
        }
    }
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
    return ok && commit(transaction);
}

// ok stays false until the whole read succeeds; any failure returns an empty string. Each line is
// date, number, take and cumulative in ledger order, the numbers in appendG10 form.
QString TakeModel::csvText(bool *ok) const
{
    if (ok)
        *ok = false;
    QString text = QStringLiteral("Date,Number,Take,Cumulative Take\n");
    QSqlQuery rows(database());
    if (!run(rows, "SELECT `" + columnName(DATE) + "`, `" + columnName(NUMBER) + "`, `" +
                       columnName(TAKE) + "`, `" + columnName(CUMULATIVE) + "` FROM `" +
                       tableName_ + "` ORDER BY " + orderList(false)))
        return QString();
    while (rows.next()) {
        text += rows.value(0).toDate().toString(QString::fromLatin1(kDateFormat));
        text += QLatin1Char(',');
        text += QString::number(rows.value(1).toInt());
        text += QLatin1Char(',');
        appendG10(text, rows.value(2).toDouble());
        text += QLatin1Char(',');
        appendG10(text, rows.value(3).toDouble());
        text += QLatin1Char('\n');
    }
    // A read that stops early (the database became unreadable) is not the whole ledger.
    if (rows.lastError().isValid()) {
        lastError_ = rows.lastError();
        return QString();
    }
    if (ok)
        *ok = true;
    return text;
}
