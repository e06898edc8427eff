#ifndef LEDGERCHANGE_H
#define LEDGERCHANGE_H

#include "ledger/takeinputs.h"

#include <QDate>
#include <QList>
#include <QString>

// One change of the ledger that can be taken back: a delete, a clear or a replace. The
// removed results are in the record of removals (removed_takes), under the ids firstRemoved to
// lastRemoved; a replace also added one result (addedId), whose take and inputs are kept here
// so that it can be stored again.
struct LedgerChange
{
    enum Kind
    {
        NONE,
        DELETED,
        CLEARED,
        REPLACED
    };

    Kind kind = NONE;
    // The rows of removed_takes that hold the removed results (none while last < first).
    qint64 firstRemoved = 1;
    qint64 lastRemoved = 0;
    // The ids the removed results had in the ledger (they get them back).
    QList<qint64> removedIds;

    // The result a replace stored.
    qint64 addedId = -1;
    QDate date;
    int number = 0;
    double take = 0;
    bool hasInputs = false;
    TakeInputs inputs;

    bool removedAny() const { return lastRemoved >= firstRemoved; }
};

#endif // LEDGERCHANGE_H
