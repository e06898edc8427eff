#include "ledger/setbacktable.h"

#include "ledger/takecalculator.h"

#include <cmath>

QVector<double> SetbackTable::chargeWeights()
{
    return {1, 2, 5, 10, 20, 50, 100, 200};
}

double SetbackTable::distance(double chargeWeight, double criterionPsi,
                              const SiteConstants &constants)
{
    if (!(chargeWeight > 0) || !std::isfinite(chargeWeight))
        return std::nan("");
    // At W^(1/3) ft the law gives exactly K_P: the criterion's distance from that load.
    return TakeCalculator::criterionDistance(constants.pressureCoefficient, std::cbrt(chargeWeight),
                                             criterionPsi, constants);
}

QVector<SetbackTable::Row> SetbackTable::rows(const QList<PressureCriterion> &criteria,
                                              const SiteConstants &constants)
{
    QVector<Row> rows;
    for (const double weight : chargeWeights()) {
        Row row;
        row.chargeWeight = weight;
        for (const PressureCriterion &criterion : criteria)
            row.distances << distance(weight, criterion.psi, constants);
        rows << row;
    }
    return rows;
}

QStringList SetbackTable::headerCells(const QList<PressureCriterion> &criteria)
{
    QStringList cells = {tr("Charge weight per delay (lb)")};
    for (const PressureCriterion &criterion : criteria)
        cells << tr("%1 (ft)").arg(PressureCriteria::caption(criterion));
    return cells;
}

QStringList SetbackTable::rowCells(const Row &row)
{
    QStringList cells = {QString::number(row.chargeWeight, 'g', 6)};
    for (const double distance : row.distances)
        cells << (std::isfinite(distance) ? QString::number(distance, 'f', 1) : tr("none"));
    return cells;
}

QString SetbackTable::tabSeparated(const QList<PressureCriterion> &criteria,
                                   const SiteConstants &constants)
{
    QStringList lines = {headerCells(criteria).join(QLatin1Char('\t'))};
    for (const Row &row : rows(criteria, constants))
        lines << rowCells(row).join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString SetbackTable::lawText(const SiteConstants &constants)
{
    return tr("Peak pressure P = %1 \u00d7 (W^(1/3) / R)^%2 psi (W in lb TNT equivalent, R in ft)")
        .arg(QString::number(constants.pressureCoefficient, 'g', 6),
             QString::number(constants.pressureExponent, 'g', 6));
}

QVector<double> SetbackTable::chargeWeights(UnitSystem::System system)
{
    if (system == UnitSystem::UsCustomary)
        return chargeWeights();
    return {0.5, 1, 2, 5, 10, 20, 50, 100};
}

QVector<SetbackTable::Row> SetbackTable::rows(const QList<PressureCriterion> &criteria,
                                              const SiteConstants &constants,
                                              UnitSystem::System system)
{
    if (system == UnitSystem::UsCustomary)
        return rows(criteria, constants);
    QVector<Row> rows;
    for (const double weight : chargeWeights(system)) {
        Row row;
        row.chargeWeight = weight;
        const double pounds = UnitSystem::toUs(weight, UnitSystem::Mass, system);
        for (const PressureCriterion &criterion : criteria)
            row.distances << distance(pounds, criterion.psi, constants);
        rows << row;
    }
    return rows;
}

QStringList SetbackTable::headerCells(const QList<PressureCriterion> &criteria,
                                      UnitSystem::System system)
{
    if (system == UnitSystem::UsCustomary)
        return headerCells(criteria);
    QStringList cells = {
        UnitSystem::relabel(tr("Charge weight per delay (lb)"), UnitSystem::Mass, system)};
    for (const PressureCriterion &criterion : criteria)
        cells << tr("%1 (%2)").arg(PressureCriteria::caption(criterion, system),
                                   UnitSystem::unitName(UnitSystem::Length, system));
    return cells;
}

QStringList SetbackTable::rowCells(const Row &row, UnitSystem::System system)
{
    if (system == UnitSystem::UsCustomary)
        return rowCells(row);
    QStringList cells = {QString::number(row.chargeWeight, 'g', 6)};
    for (const double distance : row.distances)
        cells << (std::isfinite(distance)
                      ? QString::number(UnitSystem::fromUs(distance, UnitSystem::Length, system),
                                        'f', 1)
                      : tr("none"));
    return cells;
}

QString SetbackTable::tabSeparated(const QList<PressureCriterion> &criteria,
                                   const SiteConstants &constants, UnitSystem::System system)
{
    QStringList lines = {headerCells(criteria, system).join(QLatin1Char('\t'))};
    for (const Row &row : rows(criteria, constants, system))
        lines << rowCells(row, system).join(QLatin1Char('\t'));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
