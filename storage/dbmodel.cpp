#include "storage/dbmodel.h"

#include "storage/transaction.h"

#include <QSqlDatabase>
#include <QSqlIndex>
#include <QSqlRecord>

namespace kel {

DbModel::DbModel() : DbModel(QByteArray("null"), 0) {}

DbModel::DbModel(const QByteArray &tableName, int columnCount)
    : DbModel(tableName, columnCount, QSqlDatabase::database())
{
}

DbModel::DbModel(const QByteArray &tableName, int columnCount, const QSqlDatabase &db)
    : QSqlTableModel(nullptr, db), tableName_(tableName), columnCount_(columnCount)
{
}

void DbModel::setColumns(int count, const char *const names[], const char *const types[])
{
    for (int i = 0; i < count; ++i) {
        columnNames_.append(QByteArray(names[i]));
        columnTypes_.append(QByteArray(types[i]));
    }
}

void DbModel::setColumns(const QList<QByteArray> &names, const QList<QByteArray> &types)
{
    Q_ASSERT(names.size() == types.size());
    columnNames_ += names;
    columnTypes_ += types;
}

QByteArray DbModel::selectColumnsSql() const
{
    const QList<QByteArray> missing =
        laterColumns_.isEmpty() ? QList<QByteArray>() : missingLaterColumns();
    QByteArray sql = "SELECT ";
    for (int column = 0; column < columnCount_; ++column) {
        if (column > 0)
            sql += ", ";
        if (missing.contains(columnName(column)))
            sql += "NULL AS `" + columnName(column) + '`';
        else
            sql += qualifiedColumnName(column);
    }
    return sql + " FROM `" + tableName_ + '`';
}

void DbModel::setLaterColumns(const QList<QByteArray> &names)
{
    laterColumns_ = names;
}

QList<QByteArray> DbModel::missingLaterColumns() const
{
    QList<QByteArray> missing;
    if (laterColumns_.isEmpty())
        return missing;
    const QSqlRecord present = database().record(QString::fromUtf8(tableName_));
    for (const QByteArray &name : laterColumns_) {
        if (present.indexOf(QString::fromUtf8(name)) < 0)
            missing.append(name);
    }
    return missing;
}

QByteArray DbModel::columnName(int index) const
{
    if (index < 0 || index >= columnNames_.size())
        throw "Index out of range";
    return columnNames_.at(index);
}

QByteArray DbModel::columnType(int index) const
{
    // Checked against the names: the two lists describe the same columns.
    if (index < 0 || index >= columnNames_.size() || index >= columnTypes_.size())
        throw "Index out of range";
    return columnTypes_.at(index);
}

QByteArray DbModel::qualifiedColumnName(int index) const
{
    if (index < 0 || index >= columnNames_.size())
        throw "Index out of range";
    return '`' + tableName_ + "`.`" + columnNames_.at(index) + '`';
}

QByteArray DbModel::selectSql(const QList<int> &orderColumns, const QByteArray &condition) const
{
    QByteArray sql = "SELECT * FROM " + tableName_ + ' ';
    if (!condition.isEmpty())
        sql += "WHERE " + condition + ' ';
    if (!orderColumns.isEmpty()) {
        sql += "ORDER BY ";
        for (int i = 0; i < orderColumns.size(); ++i) {
            if (i > 0)
                sql += ", ";
            sql += columnName(orderColumns.at(i));
        }
    }
    return sql;
}

QByteArray DbModel::selectSql(const QList<int> &orderColumns) const
{
    return selectSql(orderColumns, QByteArray());
}

QByteArray DbModel::selectSql() const
{
    return selectSql(QList<int>(), QByteArray());
}

QByteArray DbModel::insertSql() const
{
    QByteArray names;
    QByteArray placeholders;
    for (int i = 1; i < columnCount_; ++i) {
        if (i > 1) {
            names += ", ";
            placeholders += ", ";
        }
        names += '`' + columnName(i) + '`';
        placeholders += '?';
    }
    return "INSERT INTO " + tableName_ + " (" + names + ")  VALUES (" + placeholders + ")";
}

int DbModel::typeCode() const
{
    return 0;
}

QList<QByteArray> DbModel::indexSql() const
{
    return {};
}

QByteArray DbModel::invalidRowsCondition() const
{
    return {};
}

void DbModel::emptyHook() {}

bool DbModel::select()
{
    const bool ok = QSqlTableModel::select();
    while (canFetchMore())
        fetchMore();
    rowsRefreshed_ = false;
    return ok;
}

bool DbModel::selectRow(int row)
{
    const QSqlIndex key = primaryKey();
    if (key.isEmpty()) {
        rowsRefreshed_ = true;
        return QSqlTableModel::selectRow(row);
    }
    const QSqlRecord values = record(row);
    for (int i = 0; i < key.count(); ++i) {
        if (values.value(key.fieldName(i)).isNull())
            return select();
    }
    rowsRefreshed_ = true;
    return QSqlTableModel::selectRow(row);
}

bool DbModel::showsSelectedRows() const
{
    return !rowsRefreshed_ && !isDirty();
}

bool DbModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (editStrategy() == OnManualSubmit || count <= 1 || parent.isValid())
        return QSqlTableModel::removeRows(row, count, parent);
    if (row < 0 || row + count > rowCount())
        return false;
    // Pending edits are written first, as a single-row removal would.
    if (isDirty() && !submitAll())
        return false;

    const EditStrategy strategy = editStrategy();
    setEditStrategy(OnManualSubmit);
    bool ok = false;
    {
        Transaction transaction(database());
        ok = transaction.isActive() && QSqlTableModel::removeRows(row, count, parent) &&
             submitAll() && transaction.commit();
    }
    if (!ok) {
        // The table is as it was: show it so.
        revertAll();
        select();
    }
    setEditStrategy(strategy);
    return ok;
}

void DbModel::setSort(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    QSqlTableModel::setSort(column, order);
}

bool DbModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                            int role)
{
    if (orientation == Qt::Horizontal && section >= 0)
        headerTexts_.insert(qMakePair(section, role), value);
    return QSqlTableModel::setHeaderData(section, orientation, value, role);
}

void DbModel::reattach()
{
    const QString table = tableName();
    if (table.isEmpty())
        return;
    const QString savedFilter = filter();
    setTable(table);
    if (sortColumn_ >= 0)
        QSqlTableModel::setSort(sortColumn_, sortOrder_);
    if (!savedFilter.isEmpty())
        setFilter(savedFilter);
    select();
    for (auto it = headerTexts_.cbegin(); it != headerTexts_.cend(); ++it)
        QSqlTableModel::setHeaderData(it.key().first, Qt::Horizontal, it.value(), it.key().second);
}

} // namespace kel
