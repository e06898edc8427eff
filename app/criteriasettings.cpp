#include "app/criteriasettings.h"

#include "inputs/skrsettings.h"

QString CriteriaSettings::criteriaText()
{
    return SKRSettings::instance().value(SKRSettings::PRESSURE_CRITERIA).toString();
}

void CriteriaSettings::setCriteriaText(const QString &text)
{
    SKRSettings::instance().setValue(SKRSettings::PRESSURE_CRITERIA, text);
}

QList<PressureCriterion> CriteriaSettings::criteria()
{
    return PressureCriteria::parse(criteriaText()).criteria;
}

SiteConstants CriteriaSettings::siteConstants()
{
    const SKRSettings &settings = SKRSettings::instance();
    const auto read = [&settings](int id, bool *ok) {
        bool one = false;
        const double value = settings.value(id).toDouble(&one);
        *ok = *ok && one;
        return value;
    };
    bool ok = true;
    SiteConstants constants;
    constants.pressureCoefficient = read(SKRSettings::SITE_PRESSURE_COEFFICIENT, &ok);
    constants.pressureExponent = read(SKRSettings::SITE_PRESSURE_EXPONENT, &ok);
    constants.exposureCoefficient = read(SKRSettings::SITE_EXPOSURE_COEFFICIENT, &ok);
    constants.exposureExponent = read(SKRSettings::SITE_EXPOSURE_EXPONENT, &ok);
    return ok && constants.isUsable() ? constants : SiteConstants::defaults();
}
