#ifndef LEDGERSETTINGS_H
#define LEDGERSETTINGS_H

#include <QString>
#include <QStringList>

namespace kel {
class DbModel;
class KelSettingsProxy;
class SqliteDb;
} // namespace kel

// What a ledger session asks of the application's settings: the per-user store that keeps
// the seals, the database store that the settings table of the ledger in use becomes, the
// edits that another program's lock held back, and the ledgers a start may open.
class LedgerSettings
{
public:
    virtual ~LedgerSettings() = default;

    // Writes the edits that another program's lock held back, waiting for the lock once.
    // True when none is left.
    virtual bool writeHeldEdits() = 0;
    // The per-user store (null without one): the seals of the ledgers are kept there.
    virtual kel::KelSettingsProxy *perUserStore() const = 0;
    // Gives the settings table of the ledger just opened to the settings (db and model not
    // owned), and takes it back before the ledger is let go.
    virtual void attachDatabase(kel::SqliteDb *db, kel::DbModel *settingsModel) = 0;
    virtual void dropDatabase() = 0;
    // The ledgers opened last, the most recent first, and how many of them are kept.
    virtual QStringList recentLedgers() const = 0;
    virtual int recentLedgersKept() const = 0;
    // The ledger in the program's own folder, the folder made; empty when it cannot be.
    virtual QString defaultLedger() = 0;
};

#endif // LEDGERSETTINGS_H
