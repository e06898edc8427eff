#ifndef REMOVEDTAKESMODEL_H
#define REMOVEDTAKESMODEL_H

#include "ledger/takeinputs.h"
#include "storage/dbmodel.h"

#include <string>

// The record of removals (removed_takes): every result that was replaced, deleted or cleared,
// with the time (UTC) and the reason of its removal, its id, key, date, number, take and
// running sum as they were stored, and its inputs when it had any. TakeModel writes the rows
// in the transaction that removes the results; this model lists them, read-only, in the order
// they were removed.
class RemovedTakesModel : public kel::DbModel
{
public:
    enum Column
    {
        ID = 0,
        REMOVED_AT = 1,
        REASON = 2,
        TAKE_ID = 3,
        KEY = 4,
        DATE = 5,
        NUMBER = 6,
        TAKE = 7,
        CUMULATIVE = 8,
        // The inputs' columns (TakeInputs::columnNames) follow.
        FIRST_INPUT = 9,
        COLUMN_COUNT = FIRST_INPUT + TakeInputs::kColumnCount
    };

    explicit RemovedTakesModel(const std::string &tableName);

    // Takes and sums with 17 significant digits (what was stored, exactly), dates as MM/dd/yyyy.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The rows cannot be edited.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Rows the ledger cannot use: a reason or key that is not text.
    QByteArray invalidRowsCondition() const override;
    // Nothing is read until the list is shown (showRows).
    bool select() override;
    // Reads every row, in the order of removal.
    bool showRows();

protected:
    QString selectStatement() const override;

private:
    bool shown_ = false;
};

#endif // REMOVEDTAKESMODEL_H
