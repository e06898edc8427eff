#ifndef STRATUMMODEL_H
#define STRATUMMODEL_H

#include "storage/dbmodel.h"

#include <string>

// The strata of the input form: one row per stratum (range_start, range_end, flux). Every
// edited cell and every added or removed row is written to the database at once.
class StratumModel : public kel::DbModel
{
public:
    explicit StratumModel(const std::string &tableName);

    // Rows are labelled "Stratum #1", "Stratum #2", ... by position.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};

#endif // STRATUMMODEL_H
