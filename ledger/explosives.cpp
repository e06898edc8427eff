#include "ledger/explosives.h"

#include <limits>

const QVector<Explosives::Explosive> &Explosives::all()
{
    // TNT equivalence by peak pressure; TNT is the reference.
    //
    // C-4 (1.34) and the straight dynamites (40 %: 0.65, 60 %: 0.83) are the relative
    // effectiveness factors of the US Army's demolition manual (FM 5-250, Explosives and
    // Demolitions, the table of the characteristics of demolition explosives). ANFO (0.82) and a
    // packaged emulsion (0.90) are commercial blasting agents whose equivalence depends on the
    // product, its density, the charge diameter and the confinement: the values here lie at
    // the upper end of those tabulated in blast-engineering references (UFC 3-340-02 and the
    // manufacturers' data sheets list ANFO from about 0.74 to 0.87). The higher factor is the
    // conservative choice here: it gives a larger pressure load and so a larger take.
    //
    // The factor is a starting point only: the form lets the user type the factor of the
    // product actually fired (from its data sheet), and a typed factor is kept.
    static const QVector<Explosive> table = {
        {QStringLiteral("TNT"), 1.0},
        {QStringLiteral("Emulsion"), 0.90},
        {QStringLiteral("ANFO"), 0.82},
        {QStringLiteral("C-4"), 1.34},
        {QStringLiteral("Dynamite, 40% straight"), 0.65},
        {QStringLiteral("Dynamite, 60% straight"), 0.83},
    };
    return table;
}

QStringList Explosives::names()
{
    QStringList list;
    for (const Explosive &explosive : all())
        list.append(explosive.name);
    return list;
}

bool Explosives::contains(const QString &name)
{
    for (const Explosive &explosive : all()) {
        if (explosive.name == name)
            return true;
    }
    return false;
}

double Explosives::factorOf(const QString &name)
{
    for (const Explosive &explosive : all()) {
        if (explosive.name == name)
            return explosive.tntFactor;
    }
    return std::numeric_limits<double>::quiet_NaN();
}
