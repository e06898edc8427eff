#include "app/criteriasettings.h"

#include "inputs/skrconfigwidget.h"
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
    return SKRConfigWidget::storedSiteConstants();
}
