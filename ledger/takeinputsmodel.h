#ifndef TAKEINPUTSMODEL_H
#define TAKEINPUTSMODEL_H

#include "ledger/takeinputs.h"
#include "storage/dbmodel.h"

#include <string>

// The table of the inputs behind each stored take (take_inputs): one row per result, found by
// the result's key, with the columns of TakeInputs. The rows are written and read by TakeModel,
// in the transactions that change the results; this model describes the table so that the
// database manager creates it in files that lack it and checks it in files that have it.
class TakeInputsModel : public kel::DbModel
{
public:
    enum Column
    {
        KEY = 0,
        COLUMN_COUNT = 1 + TakeInputs::kColumnCount
    };

    explicit TakeInputsModel(const std::string &tableName);

    // The rows are never shown: nothing is read (a long ledger costs no start-up time).
    bool select() override;

    // Rows the ledger cannot use: a key that is not text.
    QByteArray invalidRowsCondition() const override;
};

#endif // TAKEINPUTSMODEL_H
