#include "ledger/permittext.h"

#include <QCoreApplication>

namespace {

// The texts keep the translation context of the bar that first showed them.
QString tr(const char *text)
{
    return QCoreApplication::translate("PermitBar", text);
}

} // namespace

QString PermitText::take(double take)
{
    return QString::number(take, 'g', 8);
}

QString PermitText::used(double total, double allowed)
{
    if (!(allowed > 0))
        return tr("Used: %1").arg(take(total));
    return tr("Used: %1 (%2 %)").arg(take(total)).arg(100.0 * total / allowed, 0, 'f', 1);
}

QString PermitText::remaining(double total, double allowed)
{
    if (!(allowed > 0))
        return tr("Remaining: no limit set");
    return tr("Remaining: %1").arg(take(allowed - total));
}
