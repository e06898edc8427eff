#ifndef SITECONSTANTS_H
#define SITECONSTANTS_H

#include <cmath>

// The similitude law of a blast site, in US customary units. With W^(1/3), the cube root of
// the charge weight per delay in lb, the peak pressure at a distance R (ft) is
//     P(R) = pressureCoefficient * (W^(1/3) / R)^pressureExponent   (psi)
// and the exposure the take model puts at a distance r is
//     E(r) = exposureCoefficient * W^(1/3) * (W^(1/3) / r)^exposureExponent.
// A pressure load PL measured at a pressure distance PD stands for the charge whose law gives
// PL at PD: W^(1/3) = PD * (PL / pressureCoefficient)^(1 / pressureExponent).
struct SiteConstants
{
    double pressureCoefficient = 0;
    double pressureExponent = 0;
    double exposureCoefficient = 0;
    double exposureExponent = 0;

    // The constants the take model has always used. Two are deliberately not the doubles
    // nearest their short decimal forms; written with 17 significant digits, each reads back
    // as exactly the double the model has always used, so a take computed with them is the
    // same to the last bit as before site constants existed.
    static constexpr SiteConstants defaults()
    {
        return SiteConstants{3150.0000000000005, 1.13, 305.20000000000005, 1.05};
    }

    // True when all four are finite and positive: the only constants a law can use.
    bool isUsable() const
    {
        return isPositive(pressureCoefficient) && isPositive(pressureExponent) &&
               isPositive(exposureCoefficient) && isPositive(exposureExponent);
    }

    // Bit for bit the same four doubles.
    bool operator==(const SiteConstants &o) const
    {
        return pressureCoefficient == o.pressureCoefficient &&
               pressureExponent == o.pressureExponent &&
               exposureCoefficient == o.exposureCoefficient &&
               exposureExponent == o.exposureExponent;
    }
    bool operator!=(const SiteConstants &o) const { return !(*this == o); }

private:
    static bool isPositive(double v) { return v > 0.0 && std::isfinite(v); }
};

#endif // SITECONSTANTS_H
