#ifndef STRATUMMODEL_H
#define STRATUMMODEL_H

#include "ledger/unitsystem.h"
#include "storage/dbmodel.h"

#include <string>

// The strata of the input form: one row per stratum (range_start, range_end, flux). Every
// edited cell and every added or removed row is written to the database at once.
class StratumModel : public kel::DbModel
{
public:
    explicit StratumModel(const std::string &tableName);

    // Names the flux column's unit in the system's terms: "Fish Flux (fish/(ft*s))" or
    // "Fish Flux (fish/(m*s))". The cells hold the flux per foot in either.
    void setFluxHeader(UnitSystem::System system);

    // Rows are labelled "Stratum #1", "Stratum #2", ... by position.
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
};

#endif // STRATUMMODEL_H
