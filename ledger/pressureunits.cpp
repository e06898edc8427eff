#include "ledger/pressureunits.h"

#include <cmath>

double PressureUnits::psiFromKiloPascals(double kiloPascals)
{
    return kiloPascals / kiloPascalsPerPsi;
}

double PressureUnits::kiloPascalsFromPsi(double psi)
{
    return psi * kiloPascalsPerPsi;
}

double PressureUnits::psiFromDecibels(double level)
{
    const double pascals = decibelReference * std::pow(10.0, level / 20.0);
    return pascals / pascalsPerPsi;
}

double PressureUnits::decibelsFromPsi(double psi)
{
    const double pascals = psi * pascalsPerPsi;
    return 20.0 * std::log10(pascals / decibelReference);
}

double PressureUnits::toPsi(double value, Unit unit)
{
    switch (unit) {
    case KiloPascal:
        return psiFromKiloPascals(value);
    case Decibel:
        return psiFromDecibels(value);
    case Psi:
        break;
    }
    return value;
}

double PressureUnits::fromPsi(double psi, Unit unit)
{
    switch (unit) {
    case KiloPascal:
        return kiloPascalsFromPsi(psi);
    case Decibel:
        return decibelsFromPsi(psi);
    case Psi:
        break;
    }
    return psi;
}

QString PressureUnits::name(Unit unit)
{
    switch (unit) {
    case KiloPascal:
        return QStringLiteral("kPa");
    case Decibel:
        return QStringLiteral("dB");
    case Psi:
        break;
    }
    return QStringLiteral("psi");
}

bool PressureUnits::fromName(const QString &text, Unit *unit)
{
    for (const Unit candidate : {Psi, KiloPascal, Decibel}) {
        if (text.compare(name(candidate), Qt::CaseInsensitive) == 0) {
            *unit = candidate;
            return true;
        }
    }
    return false;
}
