#include "app/takemodel.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

const char *const kNames[] = {"id", "key", "date", "number", "take", "cumulative"};
const char *const kTypes[] = {
    "INTEGER PRIMARY KEY AUTOINCREMENT", "VARCHAR (50)", "DATETIME", "INTEGER", "DOUBLE", "DOUBLE"};

enum Column
{
    ID = 0,
    KEY = 1,
    DATE = 2,
    NUMBER = 3,
    TAKE = 4,
    CUMULATIVE = 5
};

// Up to this many changed rows are refreshed one by one; more, and the whole table is read
// again, which is then cheaper.
const int kRowRefreshLimit = 64;

std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// printf's "%.10g", independent of the C locale that the application object sets.
void appendG10(QString &text, double value)
{
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    text += QLatin1String(buffer, int(result.ptr - buffer));
}

} // namespace

TakeModel::TakeModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), 6)
{
    setColumns(6, kNames, kTypes);
    setTable(QString::fromStdString(tableName));
    setSort(KEY, Qt::AscendingOrder);
    select();
    const char *const headers[] = {"ID",     "Key",        "Blast Date",
                                   "Number", "Daily Take", "Cumulative Take"};
    for (int column = 0; column < 6; ++column)
        setHeaderData(column, Qt::Horizontal,
                      QCoreApplication::translate("TakeModel", headers[column]), Qt::EditRole);
}

QVariant TakeModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = kel::DbModel::data(index, role);
    if (!index.isValid())
        return value;
    if (role == Qt::DisplayRole) {
        if (index.column() == TAKE || index.column() == CUMULATIVE)
            return QString::number(value.toDouble(), 'f', 8);
        if (index.column() == DATE)
            return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    }
    return value;
}

void TakeModel::updateCumulative()
{
    // Edits still waiting in the model belong to the table before the sum is taken.
    if (isDirty())
        submitAll();

    struct Change
    {
        int row;
        QVariant id;
        double cumulative;
    };
    QVector<Change> changes;
    const int n = rowCount();
    bool scanned = false;
    if (showsSelectedRows()) {
        // Every row is as selected: reading the query's rows is several times faster than
        // going through data() for each field.
        QSqlQuery rows = query();
        double running = 0;
        scanned = true;
        for (int i = 0; i < n && scanned; ++i) {
            scanned = rows.seek(i);
            running = rows.value(TAKE).toDouble() + running;
            const QVariant stored = rows.value(CUMULATIVE);
            if (stored.isNull() || bitsOf(stored.toDouble()) != bitsOf(running))
                changes.append({i, rows.value(ID), running});
        }
    }
    if (!scanned) {
        changes.clear();
        double running = 0;
        for (int i = 0; i < n; ++i) {
            running = kel::DbModel::data(index(i, TAKE), Qt::EditRole).toDouble() + running;
            const QVariant stored = kel::DbModel::data(index(i, CUMULATIVE), Qt::EditRole);
            if (stored.isNull() || bitsOf(stored.toDouble()) != bitsOf(running))
                changes.append({i, kel::DbModel::data(index(i, ID), Qt::EditRole), running});
        }
    }
    if (changes.isEmpty())
        return;

    // One transaction for the pass: one disk sync, and all rows or none.
    QSqlDatabase db = database();
    const bool inTransaction = db.transaction();
    QSqlQuery update(db);
    bool ok = update.prepare(QString::fromLatin1("UPDATE " + tableName_ + " SET " +
                                                 columnName(CUMULATIVE) + " = ? WHERE " +
                                                 columnName(ID) + " = ?"));
    for (int i = 0; ok && i < changes.size(); ++i) {
        update.bindValue(0, changes.at(i).cumulative);
        update.bindValue(1, changes.at(i).id);
        ok = update.exec();
    }
    update.finish();
    if (inTransaction) {
        if (ok)
            ok = db.commit();
        if (!ok)
            db.rollback();
    }

    // Show what the table now holds.
    if (ok && changes.size() <= kRowRefreshLimit) {
        for (const Change &change : std::as_const(changes))
            selectRow(change.row);
    } else {
        select();
    }
}

QString TakeModel::csvText() const
{
    QString text = QStringLiteral("Date,Number,Take,Cumulative Take\n");
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        const QSqlRecord row = record(i);
        text += row.value(DATE).toDate().toString(QStringLiteral("yyyy-MM-dd"));
        text += QLatin1Char(',');
        text += QString::number(row.value(NUMBER).toInt());
        text += QLatin1Char(',');
        appendG10(text, row.value(TAKE).toDouble());
        text += QLatin1Char(',');
        appendG10(text, row.value(CUMULATIVE).toDouble());
        text += QLatin1Char('\n');
    }
    return text;
}
