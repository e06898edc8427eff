/*
 * Runs the query once, in the constructor, on the default connection and loads every row into the
 * QSqlQueryModel base, keeping the counts in rows_ and columns_; value() and text() then read
 * those loaded rows.
 */
#include "storage/tabledata.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

namespace kel {

TableData::TableData(const QString &sql) : TableData(sql, QVariantList()) {}

TableData::TableData(const QString &sql, const QVariantList &boundValues)
    : QSqlQueryModel(nullptr), rows_(0), columns_(0)
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery query(db);
    bool ok = false;
    // An empty value list runs the text directly; otherwise it is prepared and the values are
    // bound by 0-based index.
    if (boundValues.isEmpty()) {
        ok = query.exec(sql);
    } else if (query.prepare(sql)) {
        for (int i = 0; i < boundValues.size(); ++i)
            query.bindValue(i, boundValues.at(i));
        ok = query.exec();
    }
    // On failure no query is set, so rows_ and columns_ stay 0.
    if (!ok)
        return;
    setQuery(std::move(query));
    // The driver hands out rows in portions; hold them all so rows_ is the full count.
    while (canFetchMore())
        fetchMore();
    rows_ = rowCount();
    columns_ = record().count();
}

TableData::~TableData() = default;

QVariant TableData::value(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return QVariant();
    return record(row).value(column);
}

QString TableData::text(int row, int column) const
{
    return value(row, column).toString();
}

} // namespace kel
