#ifndef PRESSURELAWFIT_H
#define PRESSURELAWFIT_H

#include <limits>

// One measured peak pressure: the charge weight per delay (lb), the distance of the gauge
// from the blast (ft) and the peak pressure it recorded (psi).
struct PressureSample
{
    double chargeWeight = 0;
    double distance = 0;
    double pressure = 0;
};

// The pressure law fitted to measured samples by least squares on
// ln P = ln coefficient + exponent * ln(W^(1/3) / R). rSquared is the share of the variance of
// ln P the line explains; residualSd the standard deviation of the residuals of ln P (n - 2
// degrees of freedom; NaN with two samples). coefficientSe and exponentSe are the standard
// errors of ln coefficient and of exponent. count is the number of samples used; below 2 the
// fit failed and every other field is NaN.
struct PressureLawFit
{
    static constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    double coefficient = nan;
    double exponent = nan;
    double rSquared = nan;
    double residualSd = nan;
    int count = 0;
    double logCoefficientSe = nan;
    double exponentSe = nan;
    // The range of scaled distances W^(1/3) / R (lb^(1/3)/ft) and of pressures (psi) the
    // samples covered.
    double minScaledDistance = nan;
    double maxScaledDistance = nan;
    double minPressure = nan;
    double maxPressure = nan;

    bool isValid() const { return count >= 2; }
};

#endif // PRESSURELAWFIT_H
