#include "ledger/removedfieldrecordsmodel.h"

#include "ledger/fieldrecord.h"

RemovedFieldRecordsModel::RemovedFieldRecordsModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT)
{
    setColumns({"id", "removal_id", "date", "number"},
               {"INTEGER PRIMARY KEY AUTOINCREMENT", "INTEGER NOT NULL", "TEXT NOT NULL",
                "INTEGER NOT NULL"});
    setColumns(FieldRecord::columnNames(), FieldRecord::columnTypes());
    setTable(QString::fromStdString(tableName));
    // A ledger of an older program opened read-only has no removed records.
    setOptional(true);
}

bool RemovedFieldRecordsModel::select()
{
    return true;
}

QList<QByteArray> RemovedFieldRecordsModel::indexSql() const
{
    return {"CREATE INDEX IF NOT EXISTS `" + tableName_ + "_removal` ON `" + tableName_ + "` (`" +
            columnName(REMOVAL_ID) + "`)"};
}

QByteArray RemovedFieldRecordsModel::invalidRowsCondition() const
{
    return "typeof(`" + columnName(REMOVAL_ID) + "`) != 'integer' OR typeof(`" + columnName(DATE) +
           "`) != 'text' OR typeof(`" + columnName(NUMBER) + "`) != 'integer'";
}
