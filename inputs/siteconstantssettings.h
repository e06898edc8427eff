#ifndef SITECONSTANTSSETTINGS_H
#define SITECONSTANTSSETTINGS_H

#include "ledger/siteconstants.h"

#include <QString>

// The ledger's site constants as its settings hold them (SKRSettings::SITE_*).
class SiteConstantsSettings
{
public:
    // The four settings read as numbers. *usable (when given) is false when one cannot be
    // read as a number or the four are not usable (SiteConstants::isUsable); the values read
    // are returned all the same, so that the caller can show them, but a take must not be
    // computed with them.
    static SiteConstants read(bool *usable = nullptr);
    // Writes the four settings, each as the text that reads back as the same double. The
    // applied fit's range (SKRSettings::SITE_FIT_RANGE) is cleared unless the pressure pair
    // stays what it was: new constants are no longer the fitted ones.
    static void write(const SiteConstants &constants);

    // The message a run shows when the stored constants cannot be used.
    static QString unusableMessage();
};

#endif // SITECONSTANTSSETTINGS_H
