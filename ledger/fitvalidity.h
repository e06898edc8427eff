#ifndef FITVALIDITY_H
#define FITVALIDITY_H

#include "ledger/siteconstants.h"

#include <QString>
#include <QStringList>

struct AnalysisInputs;

// Where a run leaves the range of the measured pressures that the site's pressure law was
// fitted to, and the assumptions of the take model, as the output panel, the report and the
// user guide state them.
class FitValidity
{
public:
    // The range of the samples of the applied fit, as SKRSettings::SITE_FIT_RANGE keeps it:
    // "nearest farthest lowest highest" (ft, ft, psi, psi). False for an empty text or one
    // that is not four positive numbers.
    struct Range
    {
        double nearestDistance = 0;
        double farthestDistance = 0;
        double lowestPressure = 0;
        double highestPressure = 0;
    };
    static bool parseRange(const QString &fitRangeText, Range *range);

    // The distance (ft) of the nearest bin centre to the blast: the centre of bin (1, 1),
    // half a bin across and half a bin down the river.
    static double nearestBinCentre(double binSize);

    // The warnings of a run whose site constants came from a fit with the range given (none
    // when no fit was applied, fitRangeText empty): one when the nearest bin centre lies
    // nearer than the nearest measured distance, one when the peak pressure there is above
    // the highest measured pressure. Each is one line of text.
    static QStringList warnings(double binSize, double pressureLoad, double pressureDistance,
                                const SiteConstants &constants, const QString &fitRangeText);
    static QStringList warnings(const AnalysisInputs &inputs, const QString &fitRangeText);

    // The assumptions of the take model, one paragraph each, for the user guide.
    static QStringList modelAssumptions();
    // The route and the site constants of a take, one line each: "defaults" or "set", and
    // "fitted" when a fit was applied (fitted true).
    static QStringList constantsUsed(const SiteConstants &constants, bool chargeRoute, bool fitted);
};

#endif // FITVALIDITY_H
