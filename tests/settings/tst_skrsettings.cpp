// The application's settings: the 26 settings with their keys, defaults and stores, the two
// declaration stages, the versions written at every start, reset, and the database path.
#include "inputs/skrsettings.h"
#include "settings/kelqtsettingsproxy.h"
#include "settings/settingscontroller.h"

#include "bitcompare.h"
#include "freshhome.h"
#include "settingsdb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// "type:text", or "invalid".
QString describe(const QVariant &v)
{
    // An invalid variant, such as a setting with no default, gives "invalid". Any other variant
    // gives its type name and its text, so an int 100 reads "int:100" and a double 2.46 reads
    // "double:2.46". That lets one string in a data row check both the type and the value.
    if (!v.isValid())
        return QStringLiteral("invalid");
    return QString::fromLatin1(v.typeName()) + ':' + v.toString();
}

// Points HOME elsewhere for the life of the object.
class HomeSwitch
{
public:
    // The previous HOME bytes are kept so the destructor can put them back. QDir::homePath follows
    // HOME on Unix, so every path a test builds from it points into the given folder only while
    // this object lives.
    explicit HomeSwitch(const QString &home) : saved_(qgetenv("HOME"))
    {
        qputenv("HOME", home.toUtf8());
    }
    ~HomeSwitch() { qputenv("HOME", saved_); }

private:
    QByteArray saved_;
};

// Records the order in which settings are declared.
class RecordingSettings : public SKRSettings
{
public:
    // The id is appended before the base call, so the list keeps the exact order of the calls
    // while the base class still registers every setting.
    void addSetting(int id, const QString &key, QVariant defaultValue) override
    {
        declared.append(id);
        SKRSettings::addSetting(id, key, defaultValue);
    }
    QList<int> declared;
};

} // namespace

// Each test begins from an empty settings table and an empty per-user file, because init clears
// both before every test function and every data row.
class TestSKRSettings : public QObject
{
    Q_OBJECT

private:
    // One test database for the whole run. It is opened once in initTestCase and emptied by init,
    // and its connection and model are handed to every settings object built by started.
    SettingsDb db_;

    // The per-user store of a settings object.
    static QSettings *perUser(SKRSettings &settings)
    {
        // DB_NAME is a per-user setting, so its store is the per-user one. The cast yields null
        // when that store is another kind, which init checks for.
        auto *store =
            dynamic_cast<kel::KelQtSettingsProxy *>(settings.storeFor(SKRSettings::DB_NAME));
        return store ? store->settings() : nullptr;
    }

    // A settings object in the complete state, over the test database.
    std::unique_ptr<SKRSettings> started()
    {
        // Construction alone gives only the per-user stage. initDbSettings then adds the database
        // settings and rewrites the version rows, so each call acts as a fresh program start.
        auto settings = std::make_unique<SKRSettings>();
        settings->initDbSettings(&db_.db, db_.model.get());
        return settings;
    }

private slots:
    void initTestCase() { QVERIFY(db_.open()); }

    void init()
    {
        // The database is emptied first. A throw-away settings object then reaches the same
        // per-user file, which is cleared and synced so the file on disk holds no keys from an
        // earlier test.
        QVERIFY(db_.reset());
        SKRSettings settings;
        QSettings *store = perUser(settings);
        QVERIFY(store);
        store->clear();
        store->sync();
    }

    void perUserStoreIdentity()
    {
        SKRSettings settings;
        QCOMPARE(perUser(settings)->organizationName(), QString("shockledger.example.org"));
        QCOMPARE(perUser(settings)->applicationName(), QString("skr"));
        QCOMPARE(perUser(settings)->scope(), QSettings::UserScope);
        QVERIFY(perUser(settings)->fileName().startsWith(QDir::homePath()));
    }

    void instanceIsOneObject()
    {
        // Two calls return the same address, and that object already answers the per-user
        // defaults.
        SKRSettings &first = SKRSettings::instance();
        QCOMPARE(&SKRSettings::instance(), &first);
        QCOMPARE(first.value(SKRSettings::DB_NAME), QVariant(QString("skrdb")));
    }

    void beforeTheDatabaseStage()
    {
        // Without the database stage only per-user settings answer: DB_DIR and DB_NAME have
        // defaults, and GEOM_MAIN has none.
        SKRSettings settings;
        QCOMPARE(settings.value(SKRSettings::DB_DIR), QVariant(QString("db")));
        QCOMPARE(settings.value(SKRSettings::DB_NAME), QVariant(QString("skrdb")));
        QVERIFY(!settings.value(SKRSettings::GEOM_MAIN).isValid());

        // BINS_COUNT is not declared yet, so value gives a null QString, which toInt reads as 0.
        const QVariant bins = settings.value(SKRSettings::BINS_COUNT);
        QCOMPARE(bins.metaType().id(), int(QMetaType::QString));
        QVERIFY(bins.toString().isNull());
        QCOMPARE(bins.toInt(), 0);
        // A write to an undeclared id is kept nowhere: not in the per-user file and not in the
        // database.
        settings.setValue(SKRSettings::BINS_COUNT, 7);
        QVERIFY(!perUser(settings)->contains("bins_count"));
        QVERIFY(db_.rows().isEmpty());
    }

    void missingDatabaseDeclaresNothing()
    {
        SKRSettings settings;
        // A null database or a null model each stops the database stage, so PROGRAM_VERSION stays
        // undeclared and no version rows are written.
        settings.initDbSettings(nullptr, db_.model.get());
        settings.initDbSettings(&db_.db, nullptr);
        QVERIFY(settings.value(SKRSettings::PROGRAM_VERSION).toString().isNull());
        QVERIFY(db_.rows().isEmpty());
    }

    void declarationOrder()
    {
        RecordingSettings settings;
        settings.initDbSettings(&db_.db, db_.model.get());
        // The constructor's own declarations run before the subclass exists; only the
        // database stage is seen here.
        QCOMPARE(settings.declared,
                 QList<int>({0,  1,  5,  4,  6,  7,  11, 12, 13, 14, 17, 18, 15, 16,
                             19, 20, 21, 22, 23, 24, 25, 27, 32, 33, 34, 35, 36, 37,
                             38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50}));
    }

    void firstStart_data()
    {
        // One row per setting id from 0 to 25: its key, its default as written by describe, and
        // whether writes go to the database rather than the per-user file. Both folder settings
        // default to the home path, and RANGE_END and RANGE_START live in the database with no
        // default.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("inDatabase");

        const QString home = "QString:" + QDir::homePath();
        QTest::newRow("BINS_COUNT") << 0 << "bins_count"
                                    << "int:100" << true;
        QTest::newRow("BIN_SIZE") << 1 << "bin_size"
                                  << "int:1" << true;
        QTest::newRow("DB_DIR") << 2 << "db_dir"
                                << "QString:db" << false;
        QTest::newRow("DB_NAME") << 3 << "db_name"
                                 << "QString:skrdb" << false;
        QTest::newRow("DB_VERSION") << 4 << "db_version"
                                    << "QString:1" << true;
        QTest::newRow("DOWNRIVER_BINS_COUNT") << 5 << "downriver_binx_count"
                                              << "int:1" << true;
        QTest::newRow("FISH_FLUX") << 6 << "fish_flux"
                                   << "int:5" << true;
        QTest::newRow("FISH_SPEED") << 7 << "fish_speed"
                                    << "double:2.46" << true;
        QTest::newRow("GEOM_INPUT") << 8 << "geom_input"
                                    << "invalid" << false;
        QTest::newRow("GEOM_MAIN") << 9 << "geom_main"
                                   << "invalid" << false;
        QTest::newRow("GEOM_RESULTS") << 10 << "geom_results"
                                      << "invalid" << false;
        QTest::newRow("LAST_INPUT_DIR") << 11 << "last_input_dir" << home << true;
        QTest::newRow("LAST_OUTPUT_DIR") << 12 << "last_output_dir" << home << true;
        QTest::newRow("MORT_PROB_INTERCEPT") << 13 << "mort_prob_intercept"
                                             << "double:-15.7897" << true;
        QTest::newRow("MORT_PROB_SLOPE") << 14 << "mort_prob_slope"
                                         << "double:0.19488" << true;
        QTest::newRow("PRESSURE_DISTANCE") << 15 << "pressure_distance"
                                           << "int:140" << true;
        QTest::newRow("PRESSURE_LOAD") << 16 << "pressure_load"
                                       << "int:20" << true;
        QTest::newRow("PROGRAM_NAME") << 17 << "program_name"
                                      << "QString:Shock Ledger" << true;
        QTest::newRow("PROGRAM_VERSION") << 18 << "program_version"
                                         << "QString:1.3" << true;
        QTest::newRow("RANGE_END") << 19 << "range_end"
                                   << "invalid" << true;
        QTest::newRow("RANGE_START") << 20 << "range_start"
                                     << "invalid" << true;
        QTest::newRow("SHOW_NAV") << 21 << "show_nav"
                                  << "bool:true" << true;
        QTest::newRow("SHOW_OUTPUT") << 22 << "show_output"
                                     << "bool:true" << true;
        QTest::newRow("SPECIES_PROPORTION") << 23 << "species_proportion"
                                            << "double:0.005" << true;
        QTest::newRow("STRATA_COUNT") << 24 << "strata_count"
                                      << "int:1" << true;
        QTest::newRow("AUTHORIZED_TAKE") << 25 << "authorized_take"
                                         << "double:0" << true;
    }

    void firstStart()
    {
        QFETCH(int, id);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, inDatabase);

        // Each row starts the program once, so the database already holds the two version rows
        // before the probe is written.
        auto settings = started();
        QCOMPARE(describe(settings->value(id)), value);

        // The key and the store: a write lands under the key in that store and nowhere else.
        settings->setValue(id, QString("probe"));
        const QStringList rows = db_.rows();
        // A database setting must be served by a SettingsController and stored as a key|0|value
        // row, while the per-user file stays without the key.
        if (inDatabase) {
            QVERIFY(dynamic_cast<kel::SettingsController *>(settings->storeFor(id)));
            QVERIFY2(rows.contains(key + "|0|probe"), qPrintable(rows.join(", ")));
            QVERIFY(!perUser(*settings)->contains(key));
        } else {
            // A per-user write leaves the table with only the version rows, program_version before
            // db_version.
            QCOMPARE(perUser(*settings)->value(key), QVariant(QString("probe")));
            QCOMPARE(rows, QStringList({"program_version|0|1.3", "db_version|0|1"}));
        }
        // Either way the read goes to the same store the write went to.
        QCOMPARE(settings->value(id), QVariant(QString("probe")));
    }

    void defaultsAreExact()
    {
        auto settings = started();
        SKR_COMPARE_BITS(settings->defaultValue(SKRSettings::FISH_SPEED).toDouble(), 2.46);
        SKR_COMPARE_BITS(settings->defaultValue(SKRSettings::MORT_PROB_INTERCEPT).toDouble(),
                         -15.7897);
        SKR_COMPARE_BITS(settings->defaultValue(SKRSettings::MORT_PROB_SLOPE).toDouble(), 0.19488);
        SKR_COMPARE_BITS(settings->defaultValue(SKRSettings::SPECIES_PROPORTION).toDouble(), 0.005);
        // Through the database as text and back.
        settings->setValue(SKRSettings::FISH_SPEED, 2.46);
        QCOMPARE(settings->value(SKRSettings::FISH_SPEED), QVariant(QString("2.46")));
        SKR_COMPARE_BITS(settings->value(SKRSettings::FISH_SPEED).toDouble(), 2.46);
    }

    void versionsRewrittenAtEveryStart()
    {
        {
            // The scope ends this controller before the start below. It leaves an older
            // program_version of 1.0, a db_version of 0 and a user value bins_count of 7.
            kel::SettingsController old(&db_.db, db_.model.get());
            old.setValue("program_version", "1.0");
            old.setValue("db_version", 0);
            old.setValue("bins_count", 7);
        }
        auto settings = started();
        // The start keeps bins_count at 7 but rewrites both version rows, which now follow it with
        // the values 1.3 and 1.
        QCOMPARE(db_.rows(),
                 QStringList({"bins_count|0|7", "program_version|0|1.3", "db_version|0|1"}));
        QCOMPARE(settings->value(SKRSettings::BINS_COUNT).toInt(), 7);

        // A version changed during a run does not survive the next start, and no extra version row
        // is left behind: only two rows contain "version".
        settings->setValue(SKRSettings::PROGRAM_VERSION, "9");
        auto again = started();
        QCOMPARE(again->value(SKRSettings::PROGRAM_VERSION), QVariant(QString("1.3")));
        QCOMPARE(db_.rows().filter("version").size(), 2);
    }

    void versionsRewrittenEvenWhenUnchanged()
    {
        started();
        // After the first start, program_version has a positive row id and db_version a larger
        // one.
        const qlonglong program = db_.rowId("program_version");
        const qlonglong db = db_.rowId("db_version");
        QVERIFY(program > 0 && db > program);
        started();
        // A second start with the same values still gives both rows new, larger ids, with
        // db_version directly after program_version, and the table still holds exactly those two
        // rows.
        QVERIFY(db_.rowId("program_version") > db);
        QCOMPARE(db_.rowId("db_version"), db_.rowId("program_version") + 1);
        QCOMPARE(db_.rows(), QStringList({"program_version|0|1.3", "db_version|0|1"}));
    }

    void versionsRollBackTogether()
    {
        {
            kel::SettingsController old(&db_.db, db_.model.get());
            old.setValue("program_version", "1.0");
            old.setValue("db_version", 0);
        }
        // The trigger lets program_version through but aborts the insert of db_version, so the
        // start fails halfway through the version writes.
        QCOMPARE(db_.db.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON settings "
                             "WHEN new.key = 'db_version' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 0);
        auto settings = started();
        // Both old rows remain. program_version 1.0 was rolled back together with the refused
        // db_version, so the two versions never disagree, and the start itself does not throw.
        QCOMPARE(db_.rows(), QStringList({"program_version|0|1.0", "db_version|0|0"}));
        // No transaction is left open.
        QVERIFY(db_.db.transaction());
        QVERIFY(db_.db.commit());
        QCOMPARE(db_.db.exec("DROP TRIGGER refuse_insert"), 0);
        // With the trigger gone, the next start writes both current versions.
        auto again = started();
        QCOMPARE(db_.rows(), QStringList({"program_version|0|1.3", "db_version|0|1"}));
    }

    void versionsJoinAnOpenTransaction()
    {
        // The caller opens a transaction before the start. The version writes join it, so rolling
        // it back removes them and leaves the table empty.
        QVERIFY(db_.db.transaction());
        auto settings = started();
        QVERIFY(db_.db.rollback());
        QVERIFY(db_.rows().isEmpty());
    }

    void unchangedValueWritesNothing()
    {
        // The first four writes set stored values; the snapshot and the bins_count row id are
        // taken after them as the baseline.
        auto settings = started();
        settings->setValue(SKRSettings::BINS_COUNT, 7);
        settings->setValue(SKRSettings::FISH_SPEED, 2.46);
        settings->setValue(SKRSettings::SHOW_NAV, false);
        settings->setValue(SKRSettings::LAST_OUTPUT_DIR, QDir::homePath());
        const QStringList before = db_.rows();
        const qlonglong bins = db_.rowId("bins_count");

        // Repeating a value writes nothing, whether it comes as the same type or as text equal to
        // the stored text: int 7 and "7", double 2.46 and "2.46". setDirOfPath with a file in the
        // home folder reduces to the home folder, so it matches too.
        settings->setValue(SKRSettings::BINS_COUNT, 7);
        settings->setValue(SKRSettings::BINS_COUNT, QString("7"));
        settings->setValue(SKRSettings::FISH_SPEED, 2.46);
        settings->setValue(SKRSettings::FISH_SPEED, QString("2.46"));
        settings->setValue(SKRSettings::SHOW_NAV, false);
        settings->setDirOfPath(SKRSettings::LAST_OUTPUT_DIR, QDir::homePath() + "/takes.csv");
        QCOMPARE(db_.rows(), before);
        // An unchanged row id shows that the row was not replaced by a delete and an insert.
        QCOMPARE(db_.rowId("bins_count"), bins);

        // A changed value is written at once, and the same number in another notation is
        // another text.
        settings->setValue(SKRSettings::FISH_SPEED, QString("2.460"));
        settings->setValue(SKRSettings::BINS_COUNT, 8);
        // "2.460" is stored exactly as given, not turned back into 2.46.
        QVERIFY(db_.rows().contains("fish_speed|0|2.460"));
        QVERIFY(db_.rows().contains("bins_count|0|8"));
    }

    void resetInputsKeepsTheRest()
    {
        auto settings = started();
        // Values outside the blast inputs are changed first: a per-user name and geometry, a
        // recent ledger, and two database settings.
        settings->setValue(SKRSettings::DB_NAME, "mine");
        settings->setValue(SKRSettings::GEOM_MAIN, QByteArray("geometry"));
        settings->addRecentLedger(QStringLiteral("/ledgers/a"));
        settings->setValue(SKRSettings::AUTHORIZED_TAKE, 2.5);
        settings->setValue(SKRSettings::SHOW_NAV, false);
        for (int id : SKRSettings::blastInputs())
            settings->setValue(id, 7);
        // Only the ids in blastInputs return to their defaults, and each of them was set to 7 just
        // before.
        settings->resetInputsToDefaults();
        for (int id : SKRSettings::blastInputs())
            QCOMPARE(settings->value(id), settings->defaultValue(id));
        QCOMPARE(settings->value(SKRSettings::DB_NAME), QVariant(QString("mine")));
        QCOMPARE(settings->value(SKRSettings::GEOM_MAIN).toByteArray(), QByteArray("geometry"));
        QCOMPARE(settings->recentLedgers(), QStringList(QStringLiteral("/ledgers/a")));
        QCOMPARE(settings->value(SKRSettings::AUTHORIZED_TAKE).toDouble(), 2.5);
        QCOMPARE(settings->value(SKRSettings::SHOW_NAV).toBool(), false);
        // AUTHORIZED_TAKE keeps its row with 2.5, and no bins_count row holds the 7 any more.
        QVERIFY(db_.rows().contains("authorized_take|0|2.5"));
        QVERIFY(!db_.rows().contains("bins_count|0|7"));
    }

    void resetToDefaults()
    {
        {
            auto settings = started();
            settings->setValue(SKRSettings::DB_NAME, "mine");
            settings->setValue(SKRSettings::GEOM_MAIN, QByteArray("geometry"));
            settings->setValue(SKRSettings::BINS_COUNT, 7);
            settings->setValue(SKRSettings::SHOW_NAV, false);
            // resetToDefaults empties the settings table and every key of the per-user file. Reads
            // fall back to defaults at once, so BINS_COUNT gives 100.
            settings->resetToDefaults();
            QVERIFY(db_.rows().isEmpty());
            QVERIFY(perUser(*settings)->allKeys().isEmpty());
            QCOMPARE(settings->value(SKRSettings::BINS_COUNT), QVariant(100));
        }
        // The next start reads the defaults again, the database name included.
        auto next = started();
        QCOMPARE(next->value(SKRSettings::DB_NAME), QVariant(QString("skrdb")));
        QVERIFY(!next->value(SKRSettings::GEOM_MAIN).isValid());
        QCOMPARE(next->boolValue(SKRSettings::SHOW_NAV), true);
        QVERIFY(next->dbPath().endsWith("/Application Data/KEL/SKR/skrdb"));
    }

    void boundFieldWritesTheDatabase()
    {
        auto settings = started();
        QLineEdit edit;
        // Binding shows the current value in the field and also writes it as a database row, even
        // though 20 is the default.
        settings->bindWidget(&edit, SKRSettings::PRESSURE_LOAD);
        QCOMPARE(edit.text(), QString("20"));
        QVERIFY(db_.rows().contains("pressure_load|0|20"));
        // Typing into the field rewrites the single pressure_load row with the full text, 20.5,
        // instead of adding a second row.
        QTest::keyClicks(&edit, ".5");
        QCOMPARE(db_.rows().filter("pressure_load"), QStringList({"pressure_load|0|20.5"}));
        QCOMPARE(settings->value(SKRSettings::PRESSURE_LOAD).toDouble(), 20.5);
    }

    void dbPath()
    {
        // A fresh temporary home, so the folder under it does not exist until dbPath creates it.
        QTemporaryDir home;
        HomeSwitch use(home.path());
        SKRSettings settings;
        const QString folder = home.path() + "/Application Data/KEL/SKR";
        // dbPath joins the home folder, "/Application Data/KEL/SKR" and the DB_NAME value, and
        // creates the folder on the way without setting lastError.
        QCOMPARE(settings.dbPath(), folder + "/skrdb");
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(settings.lastError.isEmpty());
        // An existing folder is fine; the name follows the setting.
        settings.setValue(SKRSettings::DB_NAME, "other");
        QCOMPARE(settings.dbPath(), folder + "/other");
    }

    void dbNameOutsideItsFolder_data()
    {
        // Names that would leave the folder, name a sub-folder, or name nothing fall back to
        // skrdb. A plain name with a space, and a name that only starts with dots, are used as
        // written.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        QTest::newRow("parent folders") << "../../../../x.db"
                                        << "skrdb";
        QTest::newRow("absolute") << "/tmp/x.db"
                                  << "skrdb";
        QTest::newRow("sub-folder") << "sub/x.db"
                                    << "skrdb";
        QTest::newRow("backslash") << "..\\x.db"
                                   << "skrdb";
        QTest::newRow("dot") << "."
                             << "skrdb";
        QTest::newRow("dot dot") << ".."
                                 << "skrdb";
        QTest::newRow("empty") << ""
                               << "skrdb";
        QTest::newRow("plain") << "river two.db"
                               << "river two.db";
        QTest::newRow("leading dots") << "..ledger"
                                      << "..ledger";
    }

    // The name from the per-user file never leads the ledger out of its folder, and the file
    // keeps what the user wrote.
    void dbNameOutsideItsFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QTemporaryDir home;
        HomeSwitch use(home.path());
        SKRSettings settings;
        QSettings *store = perUser(settings);
        // The name goes straight into the per-user file, as a hand edit would. The file's bytes
        // are kept to check that dbPath writes nothing back.
        store->setValue("db_name", name);
        store->sync();
        QFile perUserFile(store->fileName());
        QVERIFY(perUserFile.open(QIODevice::ReadOnly));
        const QByteArray before = perUserFile.readAll();
        perUserFile.close();

        const QString folder = home.path() + "/Application Data/KEL/SKR";
        // A refused name changes only the path; the stored setting still reads as what was
        // written.
        QCOMPARE(settings.dbPath(), folder + "/" + file);

        store->sync();
        QVERIFY(perUserFile.open(QIODevice::ReadOnly));
        QCOMPARE(perUserFile.readAll(), before);
        QCOMPARE(settings.value(SKRSettings::DB_NAME).toString(), name);
    }

    void dbPathFailure()
    {
        // A home below a regular file can never be created, whoever runs the test.
        QTemporaryDir scratch;
        QFile file(scratch.path() + "/file");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        HomeSwitch use(scratch.path() + "/file/sub");
        SKRSettings settings;
        // On failure dbPath returns an empty string and sets lastError to this message.
        QCOMPARE(settings.dbPath(), QString());
        QCOMPARE(settings.lastError, QString("Unable to create db path."));
    }

    void homeOutsideLatin1()
    {
        QTemporaryDir scratch;
        // A home with characters outside Latin-1 checks that paths pass through the per-user file
        // and the database unchanged.
        const QString home = scratch.path() + QString::fromUtf8("/Łukasz 出力");
        QVERIFY(QDir().mkpath(home));
        HomeSwitch use(home);
        const QString output = QString::fromUtf8("/home/Łukasz/Ausgabe 出力");
        {
            auto settings = started();
            // LAST_OUTPUT_DIR defaults to this home, and the database folder is built under it.
            QCOMPARE(settings->value(SKRSettings::LAST_OUTPUT_DIR), QVariant(home));
            QCOMPARE(settings->dbPath(), home + "/Application Data/KEL/SKR/skrdb");
            // setDirOfPath stores the folder of the given file, so output plus "/takes.csv" stores
            // output.
            settings->setDirOfPath(SKRSettings::LAST_OUTPUT_DIR, output + "/takes.csv");
            settings->setValue(SKRSettings::LAST_INPUT_DIR, home);
        }
        // A second start reads both folders back from the database exactly as they were written.
        auto next = started();
        QCOMPARE(next->value(SKRSettings::LAST_OUTPUT_DIR).toString(), output);
        QCOMPARE(next->value(SKRSettings::LAST_INPUT_DIR).toString(), home);
    }
};

SKR_TEST_MAIN(TestSKRSettings)
#include "tst_skrsettings.moc"
