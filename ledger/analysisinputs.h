#ifndef ANALYSISINPUTS_H
#define ANALYSISINPUTS_H

#include "ledger/siteconstants.h"

#include <QDate>
#include <QString>
#include <vector>

// Every input of one take computation, collected by the input form just before the run.
// valid is false when the strata failed their check; errorMessage then says why.
struct AnalysisInputs
{
    bool valid = false;
    QString errorMessage;
    // fish/(ft*s) of each cross-river bin, Bin 1 (next to the blast site) first; its length
    // is the number of cross-river bins.
    std::vector<double> binFlux;
    QDate blastDate;
    int blastNumber = 0;
    int downriverBinsCount = 0;
    double binSize = 0;            // ft, edge of a square bin
    double pressureLoad = 0;       // psi, applies at pressureDistance
    double pressureDistance = 0;   // ft
    double fishSpeed = 0;          // ft/s
    double mortalityIntercept = 0; // logistic probability-of-mortality curve
    double mortalitySlope = 0;
    double speciesProportion = 0; // share of the fish that belong to the species of interest

    // A stratum of cross-river bins: bins start to end (1-based, inclusive) share one flux
    // (fish/(ft*s)).
    struct Stratum
    {
        qint64 start = 0;
        qint64 end = 0;
        double flux = 0;
    };
    // The strata binFlux was built from, in the form's order; empty when the caller did not
    // give them (the flux of each bin is then all there is).
    std::vector<Stratum> strata;

    // The similitude law of the site the take is computed with.
    SiteConstants siteConstants = SiteConstants::defaults();

    // How the pressure load was given. On the pressure route (the default) the user entered
    // it; on the charge route it is derived from the charge weight per delay:
    // pressureLoad = TakeCalculator::pressureAtDistance(chargeWeight * tntFactor,
    // pressureDistance, siteConstants), and the three fields below record what was entered.
    enum class Route
    {
        Pressure,
        Charge
    };
    Route route = Route::Pressure;
    double chargeWeight = 0; // lb of explosive per delay, as entered
    QString explosive;       // the explosive's name, as listed on the form
    double tntFactor = 1.0;  // TNT equivalence of the explosive (TNT is 1)

    // The ten-line description of the inputs written to the output panel, each line ended by
    // a line feed. Doubles read as printf's %g writes them (six significant digits) whatever
    // the process locale, so the text is plain ASCII with a period as decimal point.
    QString summaryText() const;
};

#endif // ANALYSISINPUTS_H
