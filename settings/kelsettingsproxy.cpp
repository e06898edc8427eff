#include "settings/kelsettingsproxy.h"

namespace kel {

KelSettingsProxy::~KelSettingsProxy() = default;

bool KelSettingsProxy::keeps(const QString &key, const QVariant &value)
{
    Q_UNUSED(key);
    Q_UNUSED(value);
    return false;
}

} // namespace kel
