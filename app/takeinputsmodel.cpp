/*
 * Describes, as a kel::DbModel, a table of thirteen columns holding the inputs of a take
 * computation, keyed by a text key. The two parallel arrays give each column's name and SQL type,
 * and the constructor registers them and binds the model to the named table. Rows whose key is not
 * stored as text count as invalid, and select reports success without running a query.
 */
#include "app/takeinputsmodel.h"

namespace {
// Parallel to kTypes: entry i of each names and types column i, so the two lists must stay in
// step.
const char *const kNames[] = {"key",           "computed_at",         "program_version",
                              "pressure_load", "pressure_distance",   "species_proportion",
                              "fish_speed",    "mort_prob_intercept", "mort_prob_slope",
                              "bin_size",      "bins_count",          "downriver_bins_count",
                              "strata"};
const char *const kTypes[] = {"TEXT NOT NULL UNIQUE",
                              "TEXT",
                              "TEXT",
                              "REAL",
                              "REAL",
                              "REAL",
                              "REAL",
                              "REAL",
                              "REAL",
                              "REAL",
                              "INTEGER",
                              "INTEGER",
                              "TEXT"};
} // namespace

TakeInputsModel::TakeInputsModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), COLUMN_COUNT)
{
    setColumns(COLUMN_COUNT, kNames, kTypes);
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
