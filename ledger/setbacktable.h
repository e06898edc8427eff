#ifndef SETBACKTABLE_H
#define SETBACKTABLE_H

#include "ledger/pressurecriteria.h"
#include "ledger/siteconstants.h"

#include <QCoreApplication>
#include <QList>
#include <QStringList>
#include <QVector>

// The setback distances of a site: for each charge weight per delay of a fixed list, the
// distance at which the site's law brings the peak pressure down to each criterion,
//     R = W^(1/3) * (K_P / P_c)^(1 / alpha_P),
// the distance of TakeCalculator::criterionDistance for the pressure K_P at W^(1/3) ft.
class SetbackTable
{
    Q_DECLARE_TR_FUNCTIONS(SetbackTable)

public:
    struct Row
    {
        double chargeWeight = 0;   // lb per delay, TNT equivalent
        QVector<double> distances; // ft, one for each criterion in order; NaN where none
    };

    // The charge weights of the rows, lb: 1, 2, 5, 10, 20, 50, 100, 200.
    static QVector<double> chargeWeights();
    // The distance (ft) at which a charge of chargeWeight lb gives criterionPsi; NaN when a
    // value is not positive and finite or the constants are not usable.
    static double distance(double chargeWeight, double criterionPsi,
                           const SiteConstants &constants);
    static QVector<Row> rows(const QList<PressureCriterion> &criteria,
                             const SiteConstants &constants);

    // The table as text: its header's cells ("Charge weight per delay (lb)", then each
    // criterion's caption with "(ft)"), and the cells of a row.
    static QStringList headerCells(const QList<PressureCriterion> &criteria);
    static QStringList rowCells(const Row &row);
    // The whole table, one line for the header and one for each row, cells separated by tabs.
    static QString tabSeparated(const QList<PressureCriterion> &criteria,
                                const SiteConstants &constants);
    // The site's law the table was made with, in one line.
    static QString lawText(const SiteConstants &constants);

    // The same table in the units of a ledger; in US customary units it is the one above. In
    // metric units the rows are charges of 0.5, 1, 2, 5, 10, 20, 50 and 100 kg (a row's
    // chargeWeight in kg, its distances still in ft, each computed for the charge in lb), the
    // header names kg and m and the criteria with their kPa, and the cells show m.
    static QVector<double> chargeWeights(UnitSystem::System system);
    static QVector<Row> rows(const QList<PressureCriterion> &criteria,
                             const SiteConstants &constants, UnitSystem::System system);
    static QStringList headerCells(const QList<PressureCriterion> &criteria,
                                   UnitSystem::System system);
    static QStringList rowCells(const Row &row, UnitSystem::System system);
    static QString tabSeparated(const QList<PressureCriterion> &criteria,
                                const SiteConstants &constants, UnitSystem::System system);
};

#endif // SETBACKTABLE_H
