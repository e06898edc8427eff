/*
 * Default answers for any store: keeps() says false, so every value gets written, and no write
 * counts as locked.
 */
#include "settings/kelsettingsproxy.h"

namespace kel {

KelSettingsProxy::~KelSettingsProxy() = default;

bool KelSettingsProxy::keeps(const QString &key, const QVariant &value)
{
    Q_UNUSED(key);
    Q_UNUSED(value);
    return false;
}

bool KelSettingsProxy::lastWriteWasLocked() const
{
    return false;
}

bool KelSettingsProxy::setValues(const QList<QPair<QString, QVariant>> &values, bool waitForLock)
{
    Q_UNUSED(waitForLock);
    for (const auto &[key, value] : values) {
        setValue(key, value);
        // setValues() stops at the first locked write, so the pairs after it are not tried.
        if (lastWriteWasLocked())
            return false;
    }
    return true;
}

} // namespace kel
