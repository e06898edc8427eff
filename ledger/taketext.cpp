#include "ledger/taketext.h"

#include <QCoreApplication>

QString TakeText::shown(double take)
{
    return QString::number(take, 'f', kDecimals);
}

QString TakeText::withUnit(double take)
{
    return QCoreApplication::translate("TakeText", "%1 fish").arg(shown(take));
}

QString TakeText::columnName()
{
    return QCoreApplication::translate("TakeModel", "Daily Take");
}
