#ifndef CRITERIASETTINGS_H
#define CRITERIASETTINGS_H

#include "ledger/pressurecriteria.h"
#include "ledger/siteconstants.h"

#include <QList>
#include <QString>

// What the criterion distances and the setback table read from the ledger in use: its line of
// pressure criteria and its site constants.
class CriteriaSettings
{
public:
    // The ledger's line of pressure criteria, as stored.
    static QString criteriaText();
    // Keeps a line of criteria in the ledger (nothing is written to a ledger opened read-only).
    static void setCriteriaText(const QString &text);
    // The good entries of the stored line.
    static QList<PressureCriterion> criteria();
    // The ledger's site constants; SiteConstants::defaults() when those stored are not
    // numbers a law can use.
    static SiteConstants siteConstants();
};

#endif // CRITERIASETTINGS_H
