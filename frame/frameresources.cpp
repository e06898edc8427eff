/*
 * Registers the resource sets once and builds the program's icon from six sizes stored there.
 */
#include "frameresources.h"

#include <QIcon>
#include <QString>
#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(appicon);
}

namespace kel {

void initFrameResources()
{
    // A function-local static is initialised once, so only the first call runs registerResources.
    static const bool registered = (registerResources(), true);
    Q_UNUSED(registered);
}

QIcon applicationIcon()
{
    initFrameResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/appicon/%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace kel
