#ifndef KEL_TABLEDATA_H
#define KEL_TABLEDATA_H

#include <QSqlQueryModel>
#include <QString>
#include <QVariant>
#include <QVariantList>

namespace kel {

// The read-only result of one query on the default connection, with its row and column
// counts. Holds every row of the result. A query that fails gives no rows (rows_ is 0).
class TableData : public QSqlQueryModel
{
public:
    explicit TableData(const QString &sql);
    // The query with its placeholders ("?") bound, in order, to the given values.
    TableData(const QString &sql, const QVariantList &boundValues);
    ~TableData() override;

    // The field of that row and column (an invalid QVariant outside the result).
    QVariant value(int row, int column) const;
    // value() as text.
    QString text(int row, int column) const;

    int rows_;
    int columns_;
};

} // namespace kel

#endif // KEL_TABLEDATA_H
