#include "ledger/metricsummary.h"

#include "ledger/analysisinputs.h"
#include "ledger/unitsystem.h"

#include <QStringList>

namespace {

// %g with precision 6, as the run's summary writes its numbers.
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

QString metric(double usValue, UnitSystem::Quantity quantity)
{
    return number(UnitSystem::fromUs(usValue, quantity, UnitSystem::Metric));
}

} // namespace

QString MetricSummary::text(const AnalysisInputs &inputs)
{
    QStringList fluxes;
    fluxes.reserve(qsizetype(inputs.binFlux.size()));
    for (const double flux : inputs.binFlux)
        fluxes << metric(flux, UnitSystem::Flux);
    QStringList lines = {
        QStringLiteral("Inputs in metric units:"),
        QStringLiteral("Pressure Load (kPa): ") + metric(inputs.pressureLoad, UnitSystem::Pressure),
        QStringLiteral("Pressure Distance (m): ") +
            metric(inputs.pressureDistance, UnitSystem::Length),
        QStringLiteral("Species Proportion: ") + number(inputs.speciesProportion),
        QStringLiteral("Fish Speed (m/s): ") + metric(inputs.fishSpeed, UnitSystem::Speed),
        QStringLiteral("Probability of Mortality - Intercept: ") +
            number(inputs.mortalityIntercept),
        QStringLiteral("Probability of Mortality - Slope: ") + number(inputs.mortalitySlope),
        QStringLiteral("Number of Cross-River Bins: ") + QString::number(inputs.binFlux.size()),
        QStringLiteral("Number of Downriver Bins: ") + QString::number(inputs.downriverBinsCount),
        QStringLiteral("Bin Size (m): ") + metric(inputs.binSize, UnitSystem::Length),
        QStringLiteral("Bins (fish/(m*s)): ") + fluxes.join(QLatin1Char(','))};
    if (inputs.route == AnalysisInputs::Route::Charge) {
        lines << QStringLiteral("Charge Weight per Delay (kg): ") +
                     metric(inputs.chargeWeight, UnitSystem::Mass)
              << QStringLiteral("Derived Pressure Load (kPa): %1 at %2 m")
                     .arg(metric(inputs.pressureLoad, UnitSystem::Pressure),
                          metric(inputs.pressureDistance, UnitSystem::Length));
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
