#ifndef SKRLEDGERSETTINGS_H
#define SKRLEDGERSETTINGS_H

#include "ledger/ledgersettings.h"

// The application's settings (SKRSettings::instance()) as a ledger session asks for them.
class SKRLedgerSettings : public LedgerSettings
{
public:
    bool writeHeldEdits() override;
    kel::KelSettingsProxy *perUserStore() const override;
    void attachDatabase(kel::SqliteDb *db, kel::DbModel *settingsModel) override;
    void dropDatabase() override;
    QStringList recentLedgers() const override;
    int recentLedgersKept() const override;
    QString defaultLedger() override;
};

#endif // SKRLEDGERSETTINGS_H
