#ifndef UNITSYSTEM_H
#define UNITSYSTEM_H

#include <QString>

// The units a ledger is entered and shown in: US customary (psi, ft, ft/s, lb, fish/(ft*s)),
// the ledger's own units, or metric (kPa, m, m/s, kg, fish/(m*s)). Whatever a ledger shows,
// it stores every value in US customary units, so a stored take always reads and verifies as
// it was computed: a metric value is converted to US units where it is entered, and back where
// it is shown. The factors are exact by definition:
//     1 psi = 6.894757293168361 kPa (PressureUnits), 1 ft = 0.3048 m, 1 lb = 0.45359237 kg.
// In US customary units every conversion is the value itself, bit for bit.
class UnitSystem
{
public:
    enum System
    {
        UsCustomary,
        Metric
    };

    // What a value measures.
    enum Quantity
    {
        Pressure, // psi | kPa
        Length,   // ft | m
        Speed,    // ft/s | m/s
        Mass,     // lb | kg
        Flux      // fish/(ft*s) | fish/(m*s): fish passing a unit of width in a second
    };

    static constexpr double metresPerFoot = 0.3048;
    static constexpr double kilogramsPerPound = 0.45359237;

    // The text the ledger keeps the system under (the unit_system setting): "us" or "metric".
    static QString key(System system);
    // The system of a stored text; anything but "metric" is US customary, the default.
    static System fromKey(const QString &key);

    // The unit's name: "psi", "kPa", "ft", "m", "ft/s", "m/s", "lb", "kg", "fish/(ft*s)",
    // "fish/(m*s)".
    static QString unitName(Quantity quantity, System system);

    // A value stored in US customary units, in the system's unit.
    static double fromUs(double value, Quantity quantity, System system);
    // A value in the system's unit, in US customary units, as it is stored.
    static double toUs(double value, Quantity quantity, System system);

    // A converted value as it is shown: 15 significant digits at most, trailing zeros dropped,
    // a period as the decimal point and no group separators. A value typed with at most 15
    // significant digits, converted to US units and back, shows exactly as it was typed.
    static QString displayText(double value);
    // A value stored in US customary units, shown in the system's unit: its displayText(),
    // for US customary units the shortest text that reads back as the stored double.
    static QString text(double usValue, Quantity quantity, System system);
    // The same followed by a space and the unit's name: "100 kPa".
    static QString textWithUnit(double usValue, Quantity quantity, System system);

    // A label that names the US unit in parentheses ("Pressure Load (psi):") with the
    // system's unit in their place ("Pressure Load (kPa):"); any other label as it is.
    static QString relabel(const QString &usLabel, Quantity quantity, System system);
};

#endif // UNITSYSTEM_H
