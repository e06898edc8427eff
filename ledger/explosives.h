#ifndef EXPLOSIVES_H
#define EXPLOSIVES_H

#include <QString>
#include <QStringList>
#include <QVector>

// The explosives the form offers for a charge weight per delay, each with its TNT equivalence:
// the weight of TNT that gives the same peak pressure as one pound of it. The take model's law
// is written for TNT, so a charge of another explosive enters it as weight * factor.
class Explosives
{
public:
    struct Explosive
    {
        QString name;
        double tntFactor;
    };

    // The listed explosives, TNT first, in the order the form lists them.
    static const QVector<Explosive> &all();
    // Their names, in the same order.
    static QStringList names();
    // True when the name is one of the list (exactly as written).
    static bool contains(const QString &name);
    // The TNT equivalence of the listed explosive; NaN for a name not in the list.
    static double factorOf(const QString &name);
};

#endif // EXPLOSIVES_H
