#include "ledger/unitsystem.h"

#include "ledger/pressureunits.h"

#include <QLocale>

QString UnitSystem::key(System system)
{
    return system == Metric ? QStringLiteral("metric") : QStringLiteral("us");
}

UnitSystem::System UnitSystem::fromKey(const QString &key)
{
    return key == QLatin1String("metric") ? Metric : UsCustomary;
}

QString UnitSystem::unitName(Quantity quantity, System system)
{
    const bool metric = system == Metric;
    switch (quantity) {
    case Pressure:
        return PressureUnits::name(metric ? PressureUnits::KiloPascal : PressureUnits::Psi);
    case Length:
        return metric ? QStringLiteral("m") : QStringLiteral("ft");
    case Speed:
        return metric ? QStringLiteral("m/s") : QStringLiteral("ft/s");
    case Mass:
        return metric ? QStringLiteral("kg") : QStringLiteral("lb");
    case Flux:
        return metric ? QStringLiteral("fish/(m*s)") : QStringLiteral("fish/(ft*s)");
    }
    return QString();
}

double UnitSystem::fromUs(double value, Quantity quantity, System system)
{
    if (system != Metric)
        return value;
    switch (quantity) {
    case Pressure:
        return PressureUnits::kiloPascalsFromPsi(value);
    case Length:
    case Speed:
        return value * metresPerFoot;
    case Mass:
        return value * kilogramsPerPound;
    case Flux:
        // Fish per foot of width are 1 / 0.3048 as many per metre.
        return value / metresPerFoot;
    }
    return value;
}

double UnitSystem::toUs(double value, Quantity quantity, System system)
{
    if (system != Metric)
        return value;
    switch (quantity) {
    case Pressure:
        return PressureUnits::psiFromKiloPascals(value);
    case Length:
    case Speed:
        return value / metresPerFoot;
    case Mass:
        return value / kilogramsPerPound;
    case Flux:
        return value * metresPerFoot;
    }
    return value;
}

QString UnitSystem::displayText(double value)
{
    // Converted there and back, a typed value is off by a few units in its last bit at most:
    // 15 significant digits round that away, where 17 would show it.
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', 15);
}

QString UnitSystem::text(double usValue, Quantity quantity, System system)
{
    if (system != Metric) {
        QLocale locale = QLocale::c();
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
        return locale.toString(usValue, 'g', QLocale::FloatingPointShortest);
    }
    return displayText(fromUs(usValue, quantity, system));
}

QString UnitSystem::textWithUnit(double usValue, Quantity quantity, System system)
{
    return text(usValue, quantity, system) + QLatin1Char(' ') + unitName(quantity, system);
}

QString UnitSystem::relabel(const QString &usLabel, Quantity quantity, System system)
{
    const QString us = QLatin1Char('(') + unitName(quantity, UsCustomary) + QLatin1Char(')');
    if (system != Metric || !usLabel.contains(us))
        return usLabel;
    QString label = usLabel;
    label.replace(us, QLatin1Char('(') + unitName(quantity, system) + QLatin1Char(')'));
    return label;
}
