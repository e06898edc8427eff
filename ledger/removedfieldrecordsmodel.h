#ifndef REMOVEDFIELDRECORDSMODEL_H
#define REMOVEDFIELDRECORDSMODEL_H

#include "storage/dbmodel.h"

#include <string>

// The record of removed field records (removed_field_records): the field record of a blast
// whose results were deleted or cleared, under the row of the record of removals
// (removed_takes) that holds the removal, so that an undo brings both back together.
// FieldRecordModel writes and reads the rows; this model describes the table.
class RemovedFieldRecordsModel : public kel::DbModel
{
public:
    enum Column
    {
        ID = 0,
        REMOVAL_ID = 1,
        DATE = 2,
        NUMBER = 3,
        FIRST_FIELD = 4,
        COLUMN_COUNT = 16
    };

    explicit RemovedFieldRecordsModel(const std::string &tableName);

    // The rows are never shown: nothing is read.
    bool select() override;
    QList<QByteArray> indexSql() const override;
    QByteArray invalidRowsCondition() const override;
};

#endif // REMOVEDFIELDRECORDSMODEL_H
