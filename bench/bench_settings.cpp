// One settings write is what each keystroke in a bound form field costs: 1,000 writes through
// the registry into the database store, beside the floor of one bound INSERT per write, each
// in its own transaction, on the same database file. The two are timed in interleaved pairs
// (interleave.h), so their ratio repeats from run to run.
//
//   bench_settings [--pairs=N] [--min-sample-ms=M]
#include "inputs/skrsettings.h"
#include "interleave.h"
#include "settings/settingmodel.h"
#include "storage/sqlitedb.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kWrites = 1000;

// What a user types into the pressure load field, one text per keystroke.
QString typed(int i)
{
    return QString::number(20 + i % 97) + QLatin1Char('.') + QString::number(i % 10);
}

void settingsWrites(SKRSettings &settings)
{
    for (int i = 0; i < kWrites; ++i)
        settings.setValue(SKRSettings::PRESSURE_LOAD, typed(i));
}

// The floor: the INSERT that any write must make, bound, in a transaction of its own.
void insertFloor()
{
    QSqlDatabase db = QSqlDatabase::database();
    for (int i = 0; i < kWrites; ++i) {
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO floor (key, position, value) VALUES (?, ?, ?)"));
        insert.addBindValue(QStringLiteral("pressure_load"));
        insert.addBindValue(0);
        insert.addBindValue(typed(i));
        insert.exec();
        insert.finish();
        db.commit();
    }
}

} // namespace

int main(int argc, char **argv)
{
    skrbench::Options options;
    if (!skrbench::parseOptions(argc, argv, options))
        return 2;

    // A temporary home of its own: the benchmark never touches the user's settings.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "Cannot create a temporary home folder\n");
        return 1;
    }
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QCoreApplication app(argc, argv);

    auto db = std::make_unique<kel::SqliteDb>();
    auto settings = std::make_unique<SKRSettings>();
    const QString path = settings->dbPath();
    if (path.isEmpty() || db->open(path.toUtf8()) != 0) {
        std::fprintf(stderr, "Cannot open the benchmark database\n");
        return 1;
    }
    auto model = std::make_unique<kel::SettingModel>();
    db->createTable(model.get());
    db->exec("CREATE TABLE floor (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT, "
             "position INTEGER, value TEXT)");
    settings->initDbSettings(db.get(), model.get());

    // The settings replace their one row; the floor's rows are emptied after each sample, so
    // both sides write into a table of the same size every time.
    const skrbench::Side writes{"SettingsWrites", [&] { settingsWrites(*settings); }};
    const skrbench::Side floor{"InsertFloor", insertFloor,
                               [] { QSqlQuery().exec(QStringLiteral("DELETE FROM floor")); }};
    const skrbench::PairStats stats = skrbench::timeInterleaved(writes, floor, options);

    skrbench::printRatio("1,000 writes", writes.name, floor.name, stats);
    std::printf("  time per write: %s  floor %s\n",
                skrbench::formatSeconds(stats.medianA / kWrites).c_str(),
                skrbench::formatSeconds(stats.medianB / kWrites).c_str());

    // The settings' store refers to the database and the model: it goes first.
    settings.reset();
    model.reset();
    db.reset();
    return 0;
}
