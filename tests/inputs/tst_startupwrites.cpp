// What a start of the program writes to the database: the settings, then the input form
// bound to them, over a database that a previous start left behind. Such a start rewrites
// the program and database versions, in one transaction, and writes nothing else; a value
// the user changes is still written at once.
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/skrdbmgr.h"

#include "freshhome.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <memory>

namespace {

SKRSettings &settings()
{
    return SKRSettings::instance();
}

// Bytes 24 to 27 of the database file's header, big-endian: SQLite's file change counter,
// which every transaction that writes the file increments once (-1 if unreadable).
qint64 fileChangeCounter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray header = file.read(28);
    if (header.size() < 28)
        return -1;
    return qFromBigEndian<quint32>(header.constData() + 24);
}

bool exec(const QString &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    return query.exec(sql);
}

// Makes the connection log every row deleted from or inserted into the settings table. The
// log and its triggers are temporary: they live in the connection, not in the file, and
// writing the log does not count as a write of the file.
bool logSettingsWrites()
{
    return exec(QStringLiteral("CREATE TEMP TABLE settings_writes (entry TEXT)")) &&
           exec(QStringLiteral("CREATE TEMP TRIGGER log_insert AFTER INSERT ON main.settings "
                               "BEGIN INSERT INTO settings_writes VALUES ('insert ' || new.key); "
                               "END")) &&
           exec(QStringLiteral("CREATE TEMP TRIGGER log_delete AFTER DELETE ON main.settings "
                               "BEGIN INSERT INTO settings_writes VALUES ('delete ' || old.key); "
                               "END"));
}

// The logged writes, in order, as "insert <key>" or "delete <key>".
QStringList settingsWrites()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QStringLiteral("SELECT entry FROM settings_writes ORDER BY rowid")))
        return {QStringLiteral("<no log>")};
    QStringList entries;
    while (query.next())
        entries.append(query.value(0).toString());
    return entries;
}

// The value column of the setting's row, or "<none>".
QString storedText(const QString &key)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT value FROM settings WHERE key = ? AND position = 0"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

const QStringList kVersionWrites = {
    QStringLiteral("delete program_version"), QStringLiteral("insert program_version"),
    QStringLiteral("delete db_version"), QStringLiteral("insert db_version")};

} // namespace

class TestStartupWrites : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartStoresWhatTheFormShows();
    void laterStartsRewriteOnlyTheVersions();
    void changedVersionsAreRewrittenTogether();
    void unchangedValuesWriteNothing();
    void unusableStoredCountsWriteNothing_data();
    void unusableStoredCountsWriteNothing();
    void changedValueIsWrittenAtOnce_data();
    void changedValueIsWrittenAtOnce();
    void resetToDefaultsStillWrites();

private:
    // Starts as the program does: opens the database, makes the settings complete and
    // shows the form. Counts the transactions and settings writes from the moment the
    // database is open.
    void start();
    // The form goes, as it does when the window closes.
    void stop() { form_.reset(); }
    // Transactions that wrote the file since the last start() or mark().
    qint64 transactions() const { return fileChangeCounter(dbPath_) - counterMark_; }
    // Forgets the transactions and settings writes so far.
    void mark();

    std::unique_ptr<QTemporaryDir> dir_;
    QString dbPath_;
    std::unique_ptr<SKRConfigWidget> form_;
    qint64 counterMark_ = 0;
};

void TestStartupWrites::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    dbPath_ = dir_->filePath(QStringLiteral("skrdb"));
}

void TestStartupWrites::cleanup()
{
    form_.reset();
}

void TestStartupWrites::mark()
{
    counterMark_ = fileChangeCounter(dbPath_);
    QVERIFY(counterMark_ >= 0);
    QVERIFY(exec(QStringLiteral("DELETE FROM settings_writes")));
}

void TestStartupWrites::start()
{
    SKRDbMgr &manager = SKRDbMgr::instance();
    QCOMPARE(manager.open(dbPath_.toUtf8()), 0);
    QVERIFY(logSettingsWrites());
    mark();
    settings().initDbSettings(manager.db(), manager.model(SKRDbMgr::SETTINGS_MODEL));
    form_ = std::make_unique<SKRConfigWidget>();
}

// A new database holds nothing: the form stores each value it shows that differs from what
// its widget held before (a spin box already at 1 changes nothing), once.
void TestStartupWrites::firstStartStoresWhatTheFormShows()
{
    start();
    const QStringList writes = settingsWrites();
    QCOMPARE(writes,
             QStringList({"insert program_version", "insert db_version", "insert pressure_load",
                          "insert pressure_distance", "insert mort_prob_intercept",
                          "insert mort_prob_slope", "insert species_proportion",
                          "insert fish_speed", "insert bins_count", "insert bin_size"}));
    qInfo("first start: %lld write transactions, %lld settings rows changed", transactions(),
          qint64(writes.size()));
}

void TestStartupWrites::laterStartsRewriteOnlyTheVersions()
{
    start();
    stop();
    for (int run = 2; run <= 3; ++run) {
        start();
        QCOMPARE(settingsWrites(), kVersionWrites);
        QCOMPARE(transactions(), 1);
        qInfo("start %d: %lld write transaction, %lld settings rows changed", run, transactions(),
              qint64(settingsWrites().size()));
        // The form shows what the previous start stored.
        QCOMPARE(form_->pressureLoadEdit_->text(), QStringLiteral("20"));
        QCOMPARE(form_->binsCountSpinBox_->value(), 100);
        stop();
    }
}

void TestStartupWrites::changedVersionsAreRewrittenTogether()
{
    start();
    stop();
    QVERIFY(exec(QStringLiteral("UPDATE settings SET value = '0.9' WHERE key = "
                                "'program_version'")));
    QVERIFY(exec(QStringLiteral("DELETE FROM settings WHERE key = 'db_version'")));
    start();
    QCOMPARE(settingsWrites(), QStringList({"delete program_version", "insert program_version",
                                            "insert db_version"}));
    QCOMPARE(transactions(), 1);
    QCOMPARE(storedText(QStringLiteral("program_version")), QStringLiteral("1.3"));
    QCOMPARE(storedText(QStringLiteral("db_version")), QStringLiteral("1"));
}

// A value equal to the stored one, in the form the database keeps it (text), is not written:
// not by binding, not by showing the settings again, not by the registry.
void TestStartupWrites::unchangedValuesWriteNothing()
{
    start();
    stop();
    start();
    SKRSettings &s = settings();
    // Every setting with a default gets a row, the ones no form shows too.
    s.storeMissingDefaults();
    mark();

    s.setValue(SKRSettings::PRESSURE_LOAD, QStringLiteral("20"));
    s.setValue(SKRSettings::PRESSURE_LOAD, 20);
    s.setValue(SKRSettings::FISH_SPEED, 2.46);
    s.setValue(SKRSettings::FISH_SPEED, QStringLiteral("2.46"));
    s.setValue(SKRSettings::SPECIES_PROPORTION, 0.005);
    s.setValue(SKRSettings::MORT_PROB_INTERCEPT, -15.7897);
    s.setValue(SKRSettings::BINS_COUNT, 100);
    s.setValue(SKRSettings::SHOW_NAV, true);
    s.setValue(SKRSettings::PROGRAM_NAME, QStringLiteral("Shock Ledger"));
    s.storeMissingDefaults();
    for (const SKRConfigWidget::Field &field : SKRConfigWidget::fields())
        s.settingChanged(field.setting); // the widget's own signal, as if it fired again
    QCOMPARE(settingsWrites(), QStringList());
    QCOMPARE(transactions(), 0);

    // Showing the settings again (the strata are rebuilt, that is all).
    form_->resetInputs();
    QCOMPARE(settingsWrites(), QStringList());

    // A new form over the same settings binds again and writes nothing either.
    mark();
    stop();
    form_ = std::make_unique<SKRConfigWidget>();
    QCOMPARE(settingsWrites(), QStringList());
    QCOMPARE(transactions(), 0);
}

void TestStartupWrites::unusableStoredCountsWriteNothing_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    const int downriver = SKRSettings::DOWNRIVER_BINS_COUNT;
    for (const char *stored : {"0", "-1", "abc", "2.5", "5000"})
        QTest::addRow("downriver, '%s'", stored) << downriver << "downriver_binx_count" << stored;
    QTest::newRow("bins, 'abc'") << int(SKRSettings::BINS_COUNT) << "bins_count"
                                 << "abc";
    QTest::newRow("strata, '5000'") << int(SKRSettings::STRATA_COUNT) << "strata_count"
                                    << "5000";
}

// A stored count that its spin box cannot hold is kept as it is: a start writes the versions
// and nothing else, not the count clamped, not strata rows for it.
void TestStartupWrites::unusableStoredCountsWriteNothing()
{
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(QString, stored);
    start();
    stop();
    settings().setValue(id, stored);
    int rows = 0;
    {
        QSqlQuery strata(QSqlDatabase::database());
        QVERIFY(strata.exec(QStringLiteral("SELECT count(*) FROM strata")) && strata.next());
        rows = strata.value(0).toInt();
    }

    start();
    QCOMPARE(settingsWrites(), kVersionWrites);
    QCOMPARE(transactions(), 1);
    QCOMPARE(storedText(key), stored);
    QSqlQuery after(QSqlDatabase::database());
    QVERIFY(after.exec(QStringLiteral("SELECT count(*) FROM strata")) && after.next());
    QCOMPARE(after.value(0).toInt(), rows);
}

void TestStartupWrites::changedValueIsWrittenAtOnce_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("writes");
    QTest::newRow("pressure load") << int(SKRSettings::PRESSURE_LOAD) << "pressure_load"
                                   << "25" << 1;
    // The same number in another notation is another text, and the text is what is kept.
    QTest::newRow("fish speed, trailing zero") << int(SKRSettings::FISH_SPEED) << "fish_speed"
                                               << "2.460" << 1;
    // The strata stay as they are when the number of bins changes: only the setting is
    // written.
    QTest::newRow("cross-river bins") << int(SKRSettings::BINS_COUNT) << "bins_count"
                                      << "40" << 1;
    QTest::newRow("downriver bins")
        << int(SKRSettings::DOWNRIVER_BINS_COUNT) << "downriver_binx_count"
        << "3" << 1;
}

void TestStartupWrites::changedValueIsWrittenAtOnce()
{
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(int, writes);
    start();
    stop();
    start();
    mark();

    const SKRConfigWidget::Field *field =
        SKRConfigWidget::field(static_cast<SKRSettings::SettingId>(id));
    QVERIFY(field);
    QWidget *widget = form_->fieldWidget(*field);
    if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
        edit->setText(typed);
    } else {
        auto *spin = qobject_cast<QSpinBox *>(widget);
        QVERIFY(spin);
        spin->setValue(typed.toInt());
    }
    QCOMPARE(storedText(key), typed);
    QCOMPARE(settingsWrites().filter(QRegularExpression("^insert ")),
             QStringList({"insert " + key}));
    QCOMPARE(settingsWrites().filter(QRegularExpression("^delete (?!" + key + "$)")),
             QStringList());
    // The setting is written in one transaction.
    QCOMPARE(transactions(), qint64(writes));
    QCOMPARE(settings().value(id).toString(), typed);
}

void TestStartupWrites::resetToDefaultsStillWrites()
{
    start();
    form_->pressureLoadEdit_->setText(QStringLiteral("25"));
    form_->binsCountSpinBox_->setValue(40);
    stop();
    start();
    QCOMPARE(form_->pressureLoadEdit_->text(), QStringLiteral("25"));

    settings().resetToDefaults();
    form_->resetInputs();
    QCOMPARE(form_->pressureLoadEdit_->text(), QStringLiteral("20"));
    QCOMPARE(form_->binsCountSpinBox_->value(), 100);
    QCOMPARE(settings().value(SKRSettings::PRESSURE_LOAD).toString(), QStringLiteral("20"));
    QCOMPARE(storedText(QStringLiteral("pressure_load")), QStringLiteral("20"));
    QCOMPARE(storedText(QStringLiteral("bins_count")), QStringLiteral("100"));
    stop();

    // The next start stores what the fields show and the reset left unstored, as a first
    // start does; the start after it writes only the versions again.
    start();
    QCOMPARE(form_->pressureLoadEdit_->text(), QStringLiteral("20"));
    QCOMPARE(settingsWrites().filter("pressure_load"), QStringList());
    QCOMPARE(settingsWrites().filter("bins_count"), QStringList());
    stop();
    start();
    QCOMPARE(settingsWrites(), kVersionWrites);
    QCOMPARE(transactions(), 1);
}

SKR_TEST_MAIN(TestStartupWrites)
#include "tst_startupwrites.moc"
