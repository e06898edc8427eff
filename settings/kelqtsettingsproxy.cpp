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

bool KelQtSettingsProxy::keeps(const QString &key, const QVariant &value)
{
    if (!settings_->contains(key))
        return false;
    const QVariant stored = settings_->value(key);
    const int type = value.metaType().id();
    switch (type) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // The same type as written in this session, or a text read back from the file. A
        // value of another type written in this session would still read back as that type.
        if (stored.metaType().id() != type && stored.metaType().id() != QMetaType::QString)
            return false;
        return stored.toString() == value.toString();
    default:
        // Bytes (window geometries hold zero bytes) and every other type: only an equal value
        // of the same type.
        return stored.metaType() == value.metaType() && stored == value;
    }
}

} // namespace kel
