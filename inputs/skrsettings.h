#ifndef SKRSETTINGS_H
#define SKRSETTINGS_H

#include "settings/kelsettings.h"

#include <QStringList>

namespace kel {
class DbModel;
class SqliteDb;
} // namespace kel

// The application's settings: the registry with the program's 27 settings. The database
// folder and file name, the recent ledgers and the window geometries live in the per-user settings
// store and are declared at construction; every other setting lives in the database and is declared
// by initDbSettings() once the database is open.
class SKRSettings : public kel::KelSettings
{
    Q_OBJECT

public:
    enum SettingId
    {
        BINS_COUNT = 0,
        BIN_SIZE = 1,
        DB_DIR = 2,
        DB_NAME = 3,
        DB_VERSION = 4,
        DOWNRIVER_BINS_COUNT = 5,
        FISH_FLUX = 6,
        FISH_SPEED = 7,
        GEOM_INPUT = 8,
        GEOM_MAIN = 9,
        GEOM_RESULTS = 10,
        LAST_INPUT_DIR = 11,
        LAST_OUTPUT_DIR = 12,
        MORT_PROB_INTERCEPT = 13,
        MORT_PROB_SLOPE = 14,
        PRESSURE_DISTANCE = 15,
        PRESSURE_LOAD = 16,
        PROGRAM_NAME = 17,
        PROGRAM_VERSION = 18,
        RANGE_END = 19,
        RANGE_START = 20,
        SHOW_NAV = 21,
        SHOW_OUTPUT = 22,
        SPECIES_PROPORTION = 23,
        STRATA_COUNT = 24,
        // The take the permit allows for the season (fish); 0 means no limit.
        AUTHORIZED_TAKE = 25,
        // The ledger files opened last, the most recent first (per-user store).
        RECENT_LEDGERS = 26,
        // Whether the season has no limit: "1" for no limit, "0" for the authorized take as a
        // limit (0 then allows no take at all). A ledger that never stored it reads as it
        // always did: no limit when the authorized take is 0 (hasNoTakeLimit()).
        AUTHORIZED_NO_LIMIT = 27,
        // Places of the season chart, the mortality curve and the removed results (per-user
        // store), as QWidget::saveGeometry() writes them.
        GEOM_SEASON = 28,
        GEOM_MORTALITY = 29,
        GEOM_REMOVED = 30,
        // The sub-windows open at the last close, by name, from the bottom to the top
        // (per-user store).
        OPEN_WINDOWS = 31,
        // The ledger's site constants (the similitude law of its blast site); the take model's
        // own constants until the user sets them (SiteConstants::defaults()).
        SITE_PRESSURE_COEFFICIENT = 32,
        SITE_PRESSURE_EXPONENT = 33,
        SITE_EXPOSURE_COEFFICIENT = 34,
        SITE_EXPOSURE_EXPONENT = 35,
        // How the pressure load of a blast is entered: "pressure" (a pressure at a distance,
        // the default) or "charge" (a charge weight per delay), with the charge's weight (lb),
        // its explosive and the explosive's TNT equivalence.
        INPUT_ROUTE = 36,
        CHARGE_WEIGHT = 37,
        EXPLOSIVE = 38,
        TNT_FACTOR = 39,
        // The peak-pressure criteria whose distances are shown, as text ("100 kPa; 206 dB").
        PRESSURE_CRITERIA = 40,
        // The range of the samples of the pressure-law fit last applied to the site constants
        // (empty when none was applied): the nearest and farthest distance (ft) and the lowest
        // and highest pressure (psi), as text.
        SITE_FIT_RANGE = 41,
        // The units the ledger is entered and shown in: "us" (US customary, the default) or
        // "metric".
        UNIT_SYSTEM = 42,
        // How uncertain the inputs of a take are (TakeUncertainty), each a number written as
        // text; 0 or empty means known exactly. UNCERTAINTY_STRATUM_FLUX_CV, when not empty,
        // holds one coefficient of variation per stratum row, separated by "; ", and takes the
        // place of UNCERTAINTY_FLUX_CV.
        UNCERTAINTY_FLUX_CV = 43,
        UNCERTAINTY_STRATUM_FLUX_CV = 44,
        UNCERTAINTY_PRESSURE_LOAD_CV = 45,
        UNCERTAINTY_INTERCEPT_SE = 46,
        UNCERTAINTY_SLOPE_SE = 47,
        UNCERTAINTY_CORRELATION = 48,
        // The number of draws and the seed of the season's simulation.
        SEASON_DRAWS = 49,
        SEASON_SEED = 50
    };
    // How many ledgers the list of recent ledgers keeps.
    static constexpr int kRecentLedgersKept = 6;

    // The organisation under which the per-user store keeps the settings.
    static const char *const organization;
    // The application name of the per-user store.
    static const char *const application;

    // The settings object of the process, created on first use. It is destroyed by
    // destroyInstance(), which kel::Singletons::destroyAll() calls before the application
    // object goes; a later call creates a new one.
    static SKRSettings &instance();
    static void destroyInstance();

    // A settings object of its own over the per-user store of the given organisation and
    // application. The program uses instance(); separate objects serve tests and tools.
    explicit SKRSettings(const QString &organizationName = QString::fromLatin1(organization),
                         const QString &applicationName = QString::fromLatin1(application));

    // Adds the database store (db and the settings table's model, neither owned) and declares
    // the settings kept there; writes the program and database versions, both in one
    // transaction (not into a database opened read-only). Called again for another database,
    // the new store takes the place of the earlier one.
    void initDbSettings(kel::SqliteDb *db, kel::DbModel *settingsModel);
    // Removes the database store, before its database is closed: the settings kept there
    // are undeclared again until initDbSettings() runs for the next database.
    void dropDbSettings();
    bool hasDbSettings() const { return dbStore_ != nullptr; }

    // The inputs of a blast: what "Reset All Input to Defaults" takes back. The ledger in use,
    // the recent ledgers, the permit, the folders and the windows' places are not inputs.
    static QList<int> blastInputs();
    // Removes the blast inputs from their stores, so that they read as their defaults.
    void resetInputsToDefaults();

    // The list of recent ledgers: absolute paths, the most recent first.
    QStringList recentLedgers() const;
    // Puts the path first in the list of recent ledgers, keeping kRecentLedgersKept.
    void addRecentLedger(const QString &path);
    void removeRecentLedger(const QString &path);

    // Whether the ledger's season has no limit (AUTHORIZED_NO_LIMIT, or for a ledger that
    // never stored it, an authorized take of 0 or no number).
    bool hasNoTakeLimit() const;

    // The path of the database file, "<home>/Application Data/KEL/SKR/<db_name>", creating
    // its folder. Empty, with lastError set, if the folder cannot be created. A db_name that
    // is not a plain file name (a folder separator, "." or "..") is ignored for the default.
    QString dbPath();

    // True for a name that names a file inside a folder: not empty, not "." or "..", and
    // without a folder separator.
    static bool isPlainFileName(const QString &name);

private:
    kel::KelSettingsProxy *dbStore_ = nullptr;
};

#endif // SKRSETTINGS_H
