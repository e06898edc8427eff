#include "inputs/siteconstantssettings.h"

#include "inputs/numbervalidator.h"
#include "inputs/skrsettings.h"
#include "ledger/takeinputs.h"

#include <QCoreApplication>

#include <limits>

namespace {

bool readSetting(SKRSettings::SettingId id, double *value)
{
    const QVariant stored = SKRSettings::instance().value(id);
    if (stored.typeId() == QMetaType::Double) {
        *value = stored.toDouble();
        return std::isfinite(*value);
    }
    return NumberValidator::readNumber(stored.toString().trimmed(), value);
}

} // namespace

SiteConstants SiteConstantsSettings::read(bool *usable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SiteConstants c{nan, nan, nan, nan};
    const bool read = readSetting(SKRSettings::SITE_PRESSURE_COEFFICIENT, &c.pressureCoefficient) &
                      readSetting(SKRSettings::SITE_PRESSURE_EXPONENT, &c.pressureExponent) &
                      readSetting(SKRSettings::SITE_EXPOSURE_COEFFICIENT, &c.exposureCoefficient) &
                      readSetting(SKRSettings::SITE_EXPOSURE_EXPONENT, &c.exposureExponent);
    if (usable)
        *usable = read && c.isUsable();
    return c;
}

void SiteConstantsSettings::write(const SiteConstants &constants)
{
    SKRSettings &settings = SKRSettings::instance();
    const SiteConstants before = read();
    const bool samePressureLaw = before.pressureCoefficient == constants.pressureCoefficient &&
                                 before.pressureExponent == constants.pressureExponent;
    settings.setValue(SKRSettings::SITE_PRESSURE_COEFFICIENT,
                      TakeInputs::exactText(constants.pressureCoefficient));
    settings.setValue(SKRSettings::SITE_PRESSURE_EXPONENT,
                      TakeInputs::exactText(constants.pressureExponent));
    settings.setValue(SKRSettings::SITE_EXPOSURE_COEFFICIENT,
                      TakeInputs::exactText(constants.exposureCoefficient));
    settings.setValue(SKRSettings::SITE_EXPOSURE_EXPONENT,
                      TakeInputs::exactText(constants.exposureExponent));
    if (!samePressureLaw && !settings.value(SKRSettings::SITE_FIT_RANGE).toString().isEmpty())
        settings.setValue(SKRSettings::SITE_FIT_RANGE, QString());
}

QString SiteConstantsSettings::unusableMessage()
{
    return QCoreApplication::translate(
        "SiteConstantsSettings",
        "The site constants of this ledger cannot be used: each must be a positive number. "
        "Set them with Input > Site Constants.");
}
