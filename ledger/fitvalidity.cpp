/*
 * Produces the lines of text a run reports about its take model. warnings reads the fit's range
 * text with parseRange and locates the nearest bin centre. It turns the pressure load at the
 * pressure distance into a charge weight and then a pressure at that centre through
 * TakeCalculator, and compares both against the measured range. modelAssumptions and constantsUsed
 * give the fixed assumptions and the route and site constants of a take. All text is translated in
 * the "FitValidity" context.
 */
#include "ledger/fitvalidity.h"

#include "ledger/analysisinputs.h"
#include "ledger/takecalculator.h"
#include "ledger/takeinputs.h"

#include <QCoreApplication>

#include <charconv>
#include <cmath>

namespace {

// FitValidity is no QObject, so this gives its texts one translation context.
QString tr(const char *text)
{
    return QCoreApplication::translate("FitValidity", text);
}

// Six significant digits, as the report lines of a run write their numbers.
QString shortNumber(double value)
{
    return QString::number(value, 'g', 6);
}

bool positiveNumber(const QString &text, double *value)
{
    // std::from_chars takes a char range, so the text is converted to Latin-1 first.
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty())
        return false;
    const char *const end = bytes.constData() + bytes.size();
    // from_chars ignores the locale, so the decimal point is always '.'. ptr == end rejects
    // trailing text such as "12ft". The checks also reject zero, negatives, infinities and NaN.
    // "1e3" reads as 1000.
    const std::from_chars_result result = std::from_chars(bytes.constData(), end, *value);
    return result.ec == std::errc() && result.ptr == end && *value > 0 && std::isfinite(*value);
}

} // namespace

bool FitValidity::parseRange(const QString &fitRangeText, Range *range)
{
    // The split is on single spaces: a doubled space leaves an empty part, which fails. *range
    // changes only once all four numbers have been read.
    const QStringList parts = fitRangeText.split(QLatin1Char(' '));
    Range read;
    if (parts.size() != 4 || !positiveNumber(parts.at(0), &read.nearestDistance) ||
        !positiveNumber(parts.at(1), &read.farthestDistance) ||
        !positiveNumber(parts.at(2), &read.lowestPressure) ||
        !positiveNumber(parts.at(3), &read.highestPressure))
        return false;
    *range = read;
    return true;
}

double FitValidity::nearestBinCentre(double binSize)
{
    // The centre of bin (1, 1) is at (b/2, b/2), so its distance is √2·b/2: a 10 ft bin gives
    // about 7.07 ft.
    return std::sqrt(2.0) * binSize / 2.0;
}

QStringList FitValidity::warnings(double binSize, double pressureLoad, double pressureDistance,
                                  const SiteConstants &constants, const QString &fitRangeText)
{
    QStringList lines;
    Range range;
    // An empty or unreadable range text means no fit was applied, so no warnings are given.
    if (fitRangeText.isEmpty() || !parseRange(fitRangeText, &range))
        return lines;
    const double nearest = nearestBinCentre(binSize);
    if (nearest < range.nearestDistance)
        lines << tr("Warning: the nearest bin centre (%1 ft) lies nearer to the blast than the "
                    "nearest measured distance of the fitted pressure law (%2 ft).")
                     .arg(shortNumber(nearest), shortNumber(range.nearestDistance));
    // The charge weight comes from the pressure load at the pressure distance, and the pressure at
    // the nearest centre from that weight, both with the run's site constants.
    const double weight =
        TakeCalculator::chargeWeightFor(pressureLoad, pressureDistance, constants);
    const double pressure = TakeCalculator::pressureAtDistance(weight, nearest, constants);
    if (pressure > range.highestPressure)
        lines << tr("Warning: the peak pressure at the nearest bin centre (%1 psi) is above the "
                    "highest measured pressure of the fitted pressure law (%2 psi).")
                     .arg(shortNumber(pressure), shortNumber(range.highestPressure));
    return lines;
}

QStringList FitValidity::warnings(const AnalysisInputs &inputs, const QString &fitRangeText)
{
    return warnings(inputs.binSize, inputs.pressureLoad, inputs.pressureDistance,
                    inputs.siteConstants, fitRangeText);
}

QStringList FitValidity::modelAssumptions()
{
    return {tr("Point source: the blast is a single charge at one point; the pressure and the "
               "exposure fall with the distance from it alone."),
            tr("Four equal quadrants: the grid of bins covers one quarter of the study area "
               "and the take counts it four times."),
            tr("Stationary flux: the fish flux of each stratum stays the same while the fish "
               "pass the blast site."),
            tr("The mortality curve's metric: the logistic probability of mortality is a "
               "function of the exposure E(r) = K_E * W^(1/3) * (W^(1/3) / r)^alpha_E, with "
               "W^(1/3) = PD * (PL / K_P)^(1 / alpha_P) from the pressure load PL at the "
               "pressure distance PD.")};
}

QStringList FitValidity::constantsUsed(const SiteConstants &constants, bool chargeRoute,
                                       bool fitted)
{
    // Constants equal to the defaults are labelled as defaults even when fitted is true.
    const QString which = constants == SiteConstants::defaults()
                              ? tr("the take model's defaults")
                              : (fitted ? tr("set for this site, pressure law fitted to "
                                             "measured pressures")
                                        : tr("set for this site"));
    return {chargeRoute ? tr("Route: charge weight per delay (the pressure load derived from "
                             "the charge at the pressure distance).")
                        : tr("Route: pressure at a distance."),
            tr("Site constants (%1): K_P = %2 psi, alpha_P = %3, K_E = %4, alpha_E = %5.")
                .arg(which, TakeInputs::exactText(constants.pressureCoefficient),
                     TakeInputs::exactText(constants.pressureExponent),
                     TakeInputs::exactText(constants.exposureCoefficient),
                     TakeInputs::exactText(constants.exposureExponent))};
}
