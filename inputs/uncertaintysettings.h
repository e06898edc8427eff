#ifndef UNCERTAINTYSETTINGS_H
#define UNCERTAINTYSETTINGS_H

#include "ledger/takeuncertainty.h"

// The ledger's uncertainty of the inputs as its settings hold them (SKRSettings::UNCERTAINTY_*).
class UncertaintySettings
{
public:
    // The settings read as numbers; an empty setting reads as 0 (known exactly). *usable (when
    // given) is false when one cannot be read as a number, a coefficient of variation or a
    // standard error is negative, or the correlation lies outside -1 to 1; the values read are
    // returned all the same, so that the caller can show them, but no interval may be computed
    // with them.
    static TakeUncertainty read(bool *usable = nullptr);
    // Writes the settings, each as the text that reads back as the same double (0 as empty).
    static void write(const TakeUncertainty &uncertainty);
};

#endif // UNCERTAINTYSETTINGS_H
