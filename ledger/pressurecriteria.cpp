#include "ledger/pressurecriteria.h"

#include <QLocale>

#include <cmath>

namespace {

QString shortest(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

PressureCriteria::Parsed PressureCriteria::parse(const QString &text)
{
    Parsed parsed;
    const QStringList entries = text.split(QLatin1Char(';'));
    for (int i = 0; i < entries.size(); ++i) {
        const QString entry = entries.at(i).trimmed();
        if (entry.isEmpty())
            continue;
        const QString where = tr("Entry %1 (\"%2\")").arg(i + 1).arg(entry);
        // The unit: the letters at the end of the entry; the number: what stands before them.
        int start = entry.size();
        while (start > 0 && entry.at(start - 1).isLetter())
            --start;
        const QString unitText = entry.mid(start);
        const QString numberText = entry.left(start).trimmed();
        PressureUnits::Unit unit = PressureUnits::Psi;
        if (unitText.isEmpty()) {
            parsed.errors
                << tr("%1: a unit is missing; write psi, kPa or dB after the value.").arg(where);
            continue;
        }
        if (!PressureUnits::fromName(unitText, &unit)) {
            parsed.errors
                << tr("%1: \"%2\" is not a unit; write psi, kPa or dB.").arg(where, unitText);
            continue;
        }
        bool ok = false;
        const double value = QLocale::c().toDouble(numberText, &ok);
        if (!ok || !std::isfinite(value)) {
            parsed.errors << tr("%1: the value is not a number.").arg(where);
            continue;
        }
        if (!(value > 0)) {
            parsed.errors << tr("%1: the value must be greater than 0.").arg(where);
            continue;
        }
        const PressureCriterion criterion = make(value, unit);
        if (!(criterion.psi > 0) || !std::isfinite(criterion.psi)) {
            parsed.errors << tr("%1: the pressure is too large or too small to use.").arg(where);
            continue;
        }
        parsed.criteria << criterion;
    }
    return parsed;
}

QString PressureCriteria::text(const QList<PressureCriterion> &criteria)
{
    QStringList labels;
    for (const PressureCriterion &criterion : criteria)
        labels << criterion.label;
    return labels.join(QStringLiteral("; "));
}

PressureCriterion PressureCriteria::make(double value, PressureUnits::Unit unit)
{
    PressureCriterion criterion;
    criterion.value = value;
    criterion.unit = unit;
    criterion.label = shortest(value) + QLatin1Char(' ') + PressureUnits::name(unit);
    criterion.psi = PressureUnits::toPsi(value, unit);
    return criterion;
}

QString PressureCriteria::caption(const PressureCriterion &criterion)
{
    if (criterion.unit == PressureUnits::Psi)
        return criterion.label;
    return tr("%1 (%2 psi)").arg(criterion.label, QString::number(criterion.psi, 'g', 4));
}

QString PressureCriteria::distanceText(double distance)
{
    if (!std::isfinite(distance))
        return tr("not reached");
    return QString::number(distance, 'g', 6) + tr(" ft");
}

QString PressureCriteria::distanceLine(const PressureCriterion &criterion, double distance)
{
    return tr("Distance to %1: %2").arg(caption(criterion), distanceText(distance));
}

QString PressureCriteria::caption(const PressureCriterion &criterion, UnitSystem::System system)
{
    if (system == UnitSystem::UsCustomary)
        return caption(criterion);
    if (criterion.unit == PressureUnits::KiloPascal)
        return criterion.label;
    return tr("%1 (%2 kPa)")
        .arg(criterion.label,
             QString::number(PressureUnits::kiloPascalsFromPsi(criterion.psi), 'g', 4));
}

QString PressureCriteria::distanceText(double distance, UnitSystem::System system)
{
    if (system == UnitSystem::UsCustomary || !std::isfinite(distance))
        return distanceText(distance);
    return QString::number(UnitSystem::fromUs(distance, UnitSystem::Length, system), 'g', 6) +
           QLatin1Char(' ') + UnitSystem::unitName(UnitSystem::Length, system);
}

QString PressureCriteria::distanceLine(const PressureCriterion &criterion, double distance,
                                       UnitSystem::System system)
{
    return tr("Distance to %1: %2").arg(caption(criterion, system), distanceText(distance, system));
}
