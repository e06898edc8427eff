#include "app/skrledgersettings.h"

#include "inputs/skrsettings.h"

bool SKRLedgerSettings::writeHeldEdits()
{
    return SKRSettings::instance().writePending(true);
}

kel::KelSettingsProxy *SKRLedgerSettings::perUserStore() const
{
    return SKRSettings::instance().storeFor(SKRSettings::DB_NAME);
}

void SKRLedgerSettings::attachDatabase(kel::SqliteDb *db, kel::DbModel *settingsModel)
{
    SKRSettings::instance().initDbSettings(db, settingsModel);
}

void SKRLedgerSettings::dropDatabase()
{
    SKRSettings::instance().dropDbSettings();
}

QStringList SKRLedgerSettings::recentLedgers() const
{
    return SKRSettings::instance().recentLedgers();
}

int SKRLedgerSettings::recentLedgersKept() const
{
    return SKRSettings::kRecentLedgersKept;
}

QString SKRLedgerSettings::defaultLedger()
{
    return SKRSettings::instance().dbPath();
}
