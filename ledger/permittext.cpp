#include "ledger/permittext.h"

#include "ledger/taketext.h"

#include <QCoreApplication>

#include <cmath>
#include <limits>

namespace {

// The texts keep the translation context of the bar that first showed them.
QString tr(const char *text)
{
    return QCoreApplication::translate("PermitBar", text);
}

} // namespace

double PermitText::noLimit()
{
    return std::numeric_limits<double>::infinity();
}

bool PermitText::isLimit(double allowed)
{
    return std::isfinite(allowed) && allowed >= 0;
}

bool PermitText::isExceeded(double total, double allowed)
{
    return isLimit(allowed) && total > allowed;
}

QString PermitText::take(double take)
{
    return TakeText::withUnit(take);
}

QString PermitText::used(double total, double allowed)
{
    if (!isLimit(allowed))
        return tr("Used: %1").arg(take(total));
    if (!(allowed > 0))
        return tr("Used: %1 (the permit allows no take)").arg(take(total));
    return tr("Used: %1 (%2 %)").arg(take(total)).arg(100.0 * total / allowed, 0, 'f', 1);
}

QString PermitText::remaining(double total, double allowed)
{
    if (!isLimit(allowed))
        return tr("Remaining: no limit set");
    // Above the limit nothing remains: a negative remainder would read as room left.
    if (isExceeded(total, allowed))
        return tr("Exceeded by %1").arg(take(total - allowed));
    return tr("Remaining: %1").arg(take(allowed - total));
}

QString PermitText::authorized(double allowed)
{
    if (!isLimit(allowed))
        return tr("Authorized take: no limit set");
    return tr("Authorized take: %1").arg(take(allowed));
}
