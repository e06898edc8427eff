/*
 * Keeps the program's settings in two stores: the per-user store, whose settings the constructor
 * declares, and a database store that initDbSettings() adds once a ledger's database is open and
 * dropDbSettings() removes before it closes. Settings kept in the database are declared only while
 * that store is present, so code reading them runs between those two calls. instance() creates one
 * process-wide object on first use and registers its teardown with kel::Singletons. The helpers on
 * top keep the recent-ledger list free of empty entries and repeats and cut to kRecentLedgersKept,
 * work out the take limit for old ledgers, and build the database path from a checked file name.
 */
#include "inputs/skrsettings.h"

#include "ledger/siteconstants.h"
#include "settings/settingscontroller.h"
#include "storage/singletons.h"
#include "storage/sqlitedb.h"
#include "storage/transaction.h"

#include <QDir>
#include <QStringList>

#include <memory>

const char *const SKRSettings::organization = "shockledger.example.org";
const char *const SKRSettings::application = "skr";

namespace {

// Owns the object of instance(). Should nothing call destroyInstance(), the end of the process
// still destroys it.
std::unique_ptr<SKRSettings> &processSettings()
{
    static std::unique_ptr<SKRSettings> settings;
    return settings;
}

} // namespace

// Creates the object only when none exists, so a call after destroyInstance() builds a fresh one
// and registers its teardown again.
SKRSettings &SKRSettings::instance()
{
    std::unique_ptr<SKRSettings> &settings = processSettings();
    if (!settings) {
        settings.reset(new SKRSettings);
        kel::Singletons::add(&SKRSettings::destroyInstance);
    }
    return *settings;
}

void SKRSettings::destroyInstance()
{
    // Deletes the object, so references that instance() returned earlier must not be used after
    // this.
    processSettings().reset();
}

SKRSettings::SKRSettings(const QString &organizationName, const QString &applicationName)
    : kel::KelSettings(organizationName, applicationName)
{
    // Needed before the database is open: they live in the per-user store.
    addSetting(DB_DIR, QStringLiteral("db_dir"), QStringLiteral("db"));
    addSetting(DB_NAME, QStringLiteral("db_name"), QStringLiteral("skrdb"));
    addSetting(GEOM_INPUT, QStringLiteral("geom_input"), QVariant());
    addSetting(GEOM_MAIN, QStringLiteral("geom_main"), QVariant());
    addSetting(GEOM_RESULTS, QStringLiteral("geom_results"), QVariant());
    addSetting(RECENT_LEDGERS, QStringLiteral("recent_ledgers"), QVariant());
    addSetting(GEOM_SEASON, QStringLiteral("geom_season"), QVariant());
    addSetting(GEOM_MORTALITY, QStringLiteral("geom_mortality"), QVariant());
    addSetting(GEOM_REMOVED, QStringLiteral("geom_removed"), QVariant());
    addSetting(OPEN_WINDOWS, QStringLiteral("open_windows"), QVariant());
}

void SKRSettings::initDbSettings(kel::SqliteDb *db, kel::DbModel *settingsModel)
{
    // With a null argument nothing changes and any earlier database store stays in place.
    if (!db || !settingsModel)
        return;
    // dbStore_ remembers the store so that a second call replaces it instead of stacking a second
    // one, and so that dropDbSettings() can remove it.
    auto *store = new kel::SettingsController(db, settingsModel);
    if (dbStore_)
        replaceStore(dbStore_, store);
    else
        addStore(store);
    dbStore_ = store;

    // The home folder is the starting point for both the last input folder and the last output
    // folder.
    const QString home = QDir::homePath();
    addSetting(BINS_COUNT, QStringLiteral("bins_count"), 100);
    addSetting(BIN_SIZE, QStringLiteral("bin_size"), 1);
    addSetting(DOWNRIVER_BINS_COUNT, QStringLiteral("downriver_binx_count"), 1);
    addSetting(DB_VERSION, QStringLiteral("db_version"), 1);
    addSetting(FISH_FLUX, QStringLiteral("fish_flux"), 5);
    addSetting(FISH_SPEED, QStringLiteral("fish_speed"), 2.46);
    addSetting(LAST_INPUT_DIR, QStringLiteral("last_input_dir"), home);
    addSetting(LAST_OUTPUT_DIR, QStringLiteral("last_output_dir"), home);
    addSetting(MORT_PROB_INTERCEPT, QStringLiteral("mort_prob_intercept"), -15.7897);
    addSetting(MORT_PROB_SLOPE, QStringLiteral("mort_prob_slope"), 0.19488);
    addSetting(PROGRAM_NAME, QStringLiteral("program_name"), QStringLiteral("Shock Ledger"));
    addSetting(PROGRAM_VERSION, QStringLiteral("program_version"), QStringLiteral("1.3"));
    addSetting(PRESSURE_DISTANCE, QStringLiteral("pressure_distance"), 140);
    addSetting(PRESSURE_LOAD, QStringLiteral("pressure_load"), 20);
    addSetting(RANGE_END, QStringLiteral("range_end"), QVariant());
    addSetting(RANGE_START, QStringLiteral("range_start"), QVariant());
    addSetting(SHOW_NAV, QStringLiteral("show_nav"), true);
    addSetting(SHOW_OUTPUT, QStringLiteral("show_output"), true);
    addSetting(SPECIES_PROPORTION, QStringLiteral("species_proportion"), 0.005);
    addSetting(STRATA_COUNT, QStringLiteral("strata_count"), 1);
    addSetting(AUTHORIZED_TAKE, QStringLiteral("authorized_take"), 0.0);
    // Empty until the user chooses: the authorized take's old rule (0: no limit) holds.
    addSetting(AUTHORIZED_NO_LIMIT, QStringLiteral("authorized_take_no_limit"), QString());
    // The four site settings start from the take model's own constants, so a ledger that never set
    // them computes as the model does.
    const SiteConstants site = SiteConstants::defaults();
    addSetting(SITE_PRESSURE_COEFFICIENT, QStringLiteral("site_pressure_coefficient"),
               site.pressureCoefficient);
    addSetting(SITE_PRESSURE_EXPONENT, QStringLiteral("site_pressure_exponent"),
               site.pressureExponent);
    addSetting(SITE_EXPOSURE_COEFFICIENT, QStringLiteral("site_exposure_coefficient"),
               site.exposureCoefficient);
    addSetting(SITE_EXPOSURE_EXPONENT, QStringLiteral("site_exposure_exponent"),
               site.exposureExponent);
    addSetting(INPUT_ROUTE, QStringLiteral("input_route"), QStringLiteral("pressure"));
    addSetting(CHARGE_WEIGHT, QStringLiteral("charge_weight"), 10);
    addSetting(EXPLOSIVE, QStringLiteral("explosive"), QStringLiteral("TNT"));
    addSetting(TNT_FACTOR, QStringLiteral("tnt_factor"), 1.0);
    addSetting(PRESSURE_CRITERIA, QStringLiteral("pressure_criteria"),
               QStringLiteral("100 kPa; 206 dB"));
    addSetting(SITE_FIT_RANGE, QStringLiteral("site_fit_range"), QString());
    addSetting(UNIT_SYSTEM, QStringLiteral("unit_system"), QStringLiteral("us"));
    addSetting(UNCERTAINTY_FLUX_CV, QStringLiteral("uncertainty_flux_cv"), QString());
    addSetting(UNCERTAINTY_STRATUM_FLUX_CV, QStringLiteral("uncertainty_stratum_flux_cv"),
               QString());
    addSetting(UNCERTAINTY_PRESSURE_LOAD_CV, QStringLiteral("uncertainty_pressure_load_cv"),
               QString());
    addSetting(UNCERTAINTY_INTERCEPT_SE, QStringLiteral("uncertainty_intercept_se"), QString());
    addSetting(UNCERTAINTY_SLOPE_SE, QStringLiteral("uncertainty_slope_se"), QString());
    addSetting(UNCERTAINTY_CORRELATION, QStringLiteral("uncertainty_correlation"), QString());
    addSetting(SEASON_DRAWS, QStringLiteral("season_draws"), 10000);
    addSetting(SEASON_SEED, QStringLiteral("season_seed"), QStringLiteral("20261216"));

    // A ledger opened read-only keeps what it has: nothing is written to it.
    if (db->isReadOnly())
        return;
    // Whatever an earlier version stored, the database now carries this program's versions.
    // Both rows are rewritten at every start, even when they hold these versions already,
    // and together: one transaction, rolled back unless both rows read back as written.
    // Inside an enclosing transaction this one joins it.
    kel::Transaction transaction(db->database());
    // Each version is rewritten with its declared default, which is this program's value.
    rewriteValue(PROGRAM_VERSION, defaultValue(PROGRAM_VERSION));
    rewriteValue(DB_VERSION, defaultValue(DB_VERSION));
    // If the transaction could not begin, written starts false and nothing is committed.
    bool written = transaction.isActive();
    // The && stops at the first row that does not read back, so later rows are not checked.
    for (int id : {PROGRAM_VERSION, DB_VERSION})
        written = written && storeFor(id)->keeps(keys_.value(id), defaultValue(id));
    if (written)
        transaction.commit();
}

void SKRSettings::dropDbSettings()
{
    // Without a store this does nothing, so calling it twice, or before any database was opened,
    // is harmless.
    if (!dbStore_)
        return;
    removeStore(dbStore_);
    dbStore_ = nullptr;
}

QList<int> SKRSettings::blastInputs()
{
    // Only these ids are reset; the unit system, the site constants, the uncertainty settings and
    // the permit keep their values.
    return {BINS_COUNT, BIN_SIZE, DOWNRIVER_BINS_COUNT, FISH_FLUX, FISH_SPEED, MORT_PROB_INTERCEPT,
            MORT_PROB_SLOPE, PRESSURE_DISTANCE, PRESSURE_LOAD, RANGE_END, RANGE_START,
            SPECIES_PROPORTION, STRATA_COUNT,
            // The charge route's inputs.
            INPUT_ROUTE, CHARGE_WEIGHT, EXPLOSIVE, TNT_FACTOR};
}

void SKRSettings::resetInputsToDefaults()
{
    resetToDefaults(blastInputs());
}

QStringList SKRSettings::recentLedgers() const
{
    // Keeps the first copy of each path and drops empty ones: a stored ["a", "", "b", "a"] reads
    // as ["a", "b"].
    QStringList paths;
    const QStringList stored = value(RECENT_LEDGERS).toStringList();
    for (const QString &path : stored) {
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

void SKRSettings::addRecentLedger(const QString &path)
{
    // Moves an existing path to the front and otherwise trims from the end: adding "y" to [x, y,
    // z] gives [y, x, z], and a new path added to a full list of 6 leaves it plus the first 5.
    QStringList paths = recentLedgers();
    paths.removeAll(path);
    paths.prepend(path);
    while (paths.size() > kRecentLedgersKept)
        paths.removeLast();
    setValue(RECENT_LEDGERS, paths);
}

void SKRSettings::removeRecentLedger(const QString &path)
{
    QStringList paths = recentLedgers();
    // Writes only when the path was in the list, so removing an unknown path stores nothing.
    if (paths.removeAll(path) > 0)
        setValue(RECENT_LEDGERS, paths);
}

bool SKRSettings::hasNoTakeLimit() const
{
    // Trimming lets " 1 " count as "1"; any other text falls through to the older rule.
    const QString chosen = value(AUTHORIZED_NO_LIMIT).toString().trimmed();
    if (chosen == QLatin1String("1"))
        return true;
    if (chosen == QLatin1String("0"))
        return false;
    // The rule of the ledgers written before the choice existed.
    QString text = value(AUTHORIZED_TAKE).toString().trimmed();
    // A comma becomes a dot so that "2,5" reads as 2.5.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double allowed = text.toDouble(&ok);
    // Empty or non-numeric text means no limit, and so does any number not greater than 0: "" and
    // "0" give true, "12" gives false.
    return !ok || !(allowed > 0);
}

QString SKRSettings::dbPath()
{
    // mkpath also succeeds when the folder already exists.
    const QString folder = QDir::homePath() + QStringLiteral("/Application Data/KEL/SKR");
    if (!QDir().mkpath(folder)) {
        lastError = QStringLiteral("Unable to create db path.");
        return QString();
    }
    // The name comes from a per-user file that anyone may edit: only a plain file name is
    // taken, so the ledger always lies in its own folder. Anything else is ignored (and left
    // in the file as it is) and the default name is used.
    QString name = value(DB_NAME).toString();
    // For example, "../other" or "a/b" is replaced by the default "skrdb".
    if (!isPlainFileName(name))
        name = defaultValue(DB_NAME).toString();
    return folder + QLatin1Char('/') + name;
}

bool SKRSettings::isPlainFileName(const QString &name)
{
    // Rejects both separators on every platform, as well as a NUL character, so "ledger.db" passes
    // but "", "..", "a\\b" and "a/b" do not.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}
