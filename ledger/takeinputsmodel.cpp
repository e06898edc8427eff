/*
 * Describes the table of take inputs to the database layer: a unique, non-null text key column
 * followed by the TakeInputs columns, an SQL test that picks out rows whose key is not text, and a
 * select that reads no rows.
 */
#include "ledger/takeinputsmodel.h"

#include "ledger/takeinputs.h"

TakeInputsModel::TakeInputsModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT)
{
    // The result's key, then the inputs.
    setColumns({"key"}, {"TEXT NOT NULL UNIQUE"});
    setColumns(TakeInputs::columnNames(), TakeInputs::columnTypes());
    setLaterColumns(TakeInputs::laterColumnNames());
    setTable(QString::fromStdString(tableName));
}

QByteArray TakeInputsModel::invalidRowsCondition() const
{
    return "typeof(`" + columnName(KEY) + "`) != 'text'";
}

bool TakeInputsModel::select()
{
    return true;
}
