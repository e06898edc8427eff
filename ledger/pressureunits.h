#ifndef PRESSUREUNITS_H
#define PRESSUREUNITS_H

#include <QString>

// The units a peak pressure is written in, and the exact conversions between them. The take
// model works in psi; a criterion may be written in psi, kPa or dB re 1 µPa peak.
//     1 psi = 6.894757293168361 kPa (the pound-force of 4.4482216152605 N on a square inch of
//     0.0254^2 m^2), and a level of L dB re 1 µPa is a pressure of 1e-6 * 10^(L / 20) Pa.
class PressureUnits
{
public:
    enum Unit
    {
        Psi,
        KiloPascal,
        Decibel // dB re 1 µPa, peak
    };

    static constexpr double kiloPascalsPerPsi = 6.894757293168361;
    static constexpr double pascalsPerPsi = 6894.757293168361;
    // The reference pressure of the decibel level, in Pa.
    static constexpr double decibelReference = 1e-6;

    static double psiFromKiloPascals(double kiloPascals);
    static double kiloPascalsFromPsi(double psi);
    // P = 1e-6 * 10^(L / 20) Pa, in psi. Not finite for a level too large for a double.
    static double psiFromDecibels(double level);
    // L = 20 * log10(P / 1 µPa) for P in psi.
    static double decibelsFromPsi(double psi);

    // A value in the unit, in psi, and back.
    static double toPsi(double value, Unit unit);
    static double fromPsi(double psi, Unit unit);

    // The unit's name as written: "psi", "kPa", "dB".
    static QString name(Unit unit);
    // The unit of a name, in any letter case; false for a name that is none of them.
    static bool fromName(const QString &name, Unit *unit);
};

#endif // PRESSUREUNITS_H
