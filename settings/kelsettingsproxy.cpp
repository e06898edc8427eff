#include "settings/kelsettingsproxy.h"

namespace kel {

KelSettingsProxy::~KelSettingsProxy() = default;

} // namespace kel
