#include "ledger/stratummodel.h"

#include <QCoreApplication>

namespace {
const char *const kNames[] = {"id", "range_start", "range_end", "flux"};
const char *const kTypes[] = {"INTEGER PRIMARY KEY AUTOINCREMENT", "INT", "INT", "DOUBLE"};
} // namespace

StratumModel::StratumModel(const std::string &tableName)
    : kel::DbModel(QByteArray::fromStdString(tableName), 4)
{
    setColumns(4, kNames, kTypes);
    setTable(QString::fromStdString(tableName));
    select();
    setEditStrategy(QSqlTableModel::OnFieldChange);
    setHeaderData(1, Qt::Horizontal, QCoreApplication::translate("StratumModel", "Range Start"));
    setHeaderData(2, Qt::Horizontal, QCoreApplication::translate("StratumModel", "Range End"));
    setFluxHeader(UnitSystem::UsCustomary);
}

void StratumModel::setFluxHeader(UnitSystem::System system)
{
    setHeaderData(
        3, Qt::Horizontal,
        UnitSystem::relabel(QCoreApplication::translate("StratumModel", "Fish Flux (fish/(ft*s))"),
                            UnitSystem::Flux, system));
}

QVariant StratumModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return QString(QStringLiteral("Stratum #") + QString::number(section + 1));
    return kel::DbModel::headerData(section, orientation, role);
}
