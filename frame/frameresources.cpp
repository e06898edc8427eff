#include "frameresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace kel {

void initFrameResources()
{
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
}

} // namespace kel
