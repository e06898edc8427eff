#ifndef SEASONSIMULATION_H
#define SEASONSIMULATION_H

#include "ledger/analysisinputs.h"
#include "ledger/simulationcontrol.h"
#include "ledger/takeuncertainty.h"

#include <QVector>
#include <QtGlobal>

#include <vector>

// The Monte Carlo simulation of a season's total take (TakeCalculator::simulateSeason).
//
// Each replicate of the season draws:
// - once, the mortality curve: (intercept, slope) bivariate normal around the stored values
//   with their standard errors and correlation. It is one curve for the whole season, so
//   every blast of the replicate uses the same draw;
// - for every blast, its pressure load and the flux of each of its strata, each lognormal with
//   the stored value as its mean and the given coefficient of variation
//   (sigma^2 = ln(1 + CV^2), mu = ln(mean) - sigma^2 / 2), independently of each other.
// The replicate's total is the sum of the blasts' takes (computeTake times the species
// proportion) in the order given.
//
// The random numbers come from a counter-based generator: replicate r's curve and blast b's
// draws in replicate r are a function of (seed, r, b) only, so the figures are the same
// whatever the number of threads and the order in which the work is done.
//
// The take of a draw is the model's own sum over the bins written so that one blast's grid is
// set up once and reused by every replicate: the exposure of each bin at the stored load,
// scaled by (drawn load / stored load)^((1 + a_E) / a_P), the logistic written as
// 1 / (1 + exp(-z)), with an exp of its own computed four bins at a time (within a few units in
// the last place of std::exp; the take of a draw agrees with computeTake's to about 1e-13). With
// nothing uncertain, every replicate is the stored total itself: the takes of computeTake summed in
// the ledger's order, to the last bit.
class SeasonSimulation
{
public:
    // Runs the simulation. authorizedTake: NaN, infinite or negative means no limit (the
    // probability above it is then NaN); 0 or more is the limit. draws below 1 give an empty
    // answer (NaN figures). A blast whose strata are not given counts as one stratum over all
    // its bins (its flux varies as a whole).
    static SeasonInterval run(const QVector<AnalysisInputs> &blasts,
                              const TakeUncertainty &uncertainty, double authorizedTake, int draws,
                              quint64 seed, const SimulationControl &control = {});

    // The totals of every replicate, in replicate order (the figures are computed from them).
    // Empty when cancelled or draws < 1.
    static std::vector<double> totals(const QVector<AnalysisInputs> &blasts,
                                      const TakeUncertainty &uncertainty, int draws, quint64 seed,
                                      const SimulationControl &control = {});

    // The q quantile (0 to 1) of sorted values by linear interpolation between order
    // statistics: position (n - 1) * q. NaN for no values.
    static double quantile(const std::vector<double> &sorted, double q);

    // The random numbers of the simulation, exposed so that a test can draw the same values.
    // One stream per (seed, replicate, blast); blast -1 is the replicate's curve.
    class Stream
    {
    public:
        Stream(quint64 seed, quint64 replicate, qint64 blast);
        // A uniform number in (0, 1].
        double uniform();
        // A standard normal number (Box-Muller, both values used in turn).
        double normal();

    private:
        quint64 next();
        quint64 state_;
        double spare_ = 0;
        bool hasSpare_ = false;
    };

    // A lognormal multiplier of mean 1 and coefficient of variation cv, from a standard
    // normal number z: exp(sigma * z - sigma^2 / 2). 1 when cv is 0.
    static double lognormalFactor(double cv, double z);
};

#endif // SEASONSIMULATION_H
