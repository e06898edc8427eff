#ifndef PRESSURECRITERIA_H
#define PRESSURECRITERIA_H

#include "ledger/pressureunits.h"
#include "ledger/unitsystem.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// One peak pressure the user wants the distance to: a value as written, in its unit, and the
// same pressure in psi (the take model's unit).
struct PressureCriterion
{
    double value = 0;
    PressureUnits::Unit unit = PressureUnits::Psi;
    // The value and its unit as written back: "100 kPa", "206 dB".
    QString label;
    double psi = 0;
};

// The list of pressure criteria of a ledger, written as one line: entries separated by ';',
// each a positive number and a unit (psi, kPa or dB, the last meaning dB re 1 µPa peak), for
// example "100 kPa; 206 dB". Empty entries are ignored; an empty line lists no criterion.
class PressureCriteria
{
    Q_DECLARE_TR_FUNCTIONS(PressureCriteria)

public:
    // What a line says: the criteria of its good entries, in order, and one message for each
    // entry that is not one.
    struct Parsed
    {
        QList<PressureCriterion> criteria;
        QStringList errors;
        bool ok() const { return errors.isEmpty(); }
    };

    static Parsed parse(const QString &text);
    // The line of a list: each label, separated by "; ". Parses back to the same criteria.
    static QString text(const QList<PressureCriterion> &criteria);
    // A criterion of a value in a unit (its label and its pressure in psi filled in).
    static PressureCriterion make(double value, PressureUnits::Unit unit);

    // The criterion as a heading: "100 kPa (14.5 psi)", or "20 psi" for one in psi.
    static QString caption(const PressureCriterion &criterion);
    // A distance in ft as shown beside the criterion, "not reached" when it is not a number.
    static QString distanceText(double distance);
    // "Distance to 100 kPa (14.5 psi): 123.456 ft".
    static QString distanceLine(const PressureCriterion &criterion, double distance);

    // The same in the units of a ledger. In US customary units they are the ones above; in
    // metric units a criterion is named with its pressure in kPa ("206 dB (137.9 kPa)", or
    // "100 kPa" for one in kPa) and a distance (given in ft) is shown in m.
    static QString caption(const PressureCriterion &criterion, UnitSystem::System system);
    static QString distanceText(double distance, UnitSystem::System system);
    static QString distanceLine(const PressureCriterion &criterion, double distance,
                                UnitSystem::System system);
};

#endif // PRESSURECRITERIA_H
