#include "settings/kelqtsettingsproxy.h"

#include <QSettings>

namespace kel {

KelQtSettingsProxy::KelQtSettingsProxy(const QString &organization, const QString &application)
    : settings_(
          new QSettings(QSettings::NativeFormat, QSettings::UserScope, organization, application))
{
}

KelQtSettingsProxy::~KelQtSettingsProxy()
{
    delete settings_;
}

void KelQtSettingsProxy::setValue(const QString &key, const QVariant &value)
{
    settings_->setValue(key, value);
}

QVariant KelQtSettingsProxy::value(const QString &key, const QVariant &defaultValue)
{
    return settings_->value(key, defaultValue);
}

int KelQtSettingsProxy::beginReadArray(const QString &prefix)
{
    return settings_->beginReadArray(prefix);
}

void KelQtSettingsProxy::beginWriteArray(const QString &prefix, int size)
{
    settings_->beginWriteArray(prefix, size);
}

void KelQtSettingsProxy::setArrayIndex(int index)
{
    settings_->setArrayIndex(index);
}

void KelQtSettingsProxy::endArray()
{
    settings_->endArray();
}

void KelQtSettingsProxy::remove(const QString &key)
{
    settings_->remove(key);
}

} // namespace kel
