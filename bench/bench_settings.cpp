// One settings write is what each keystroke in a bound form field costs: 1,000 writes through
// the registry into the database store, beside the floor of one bound INSERT per write, each
// in its own transaction, on the same database file.
#include "inputs/skrsettings.h"
#include "ratioreporter.h"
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

SKRSettings *gSettings = nullptr;

// What a user types into the pressure load field, one text per keystroke.
QString typed(int i)
{
    return QString::number(20 + i % 97) + QLatin1Char('.') + QString::number(i % 10);
}

void BM_SettingsWrites(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i)
            gSettings->setValue(SKRSettings::PRESSURE_LOAD, typed(i));
    }
    state.counters["time_per_write"] = benchmark::Counter(
        kWrites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The floor: the INSERT that any write must make, bound, in a transaction of its own.
void BM_InsertFloor(benchmark::State &state)
{
    QSqlDatabase db = QSqlDatabase::database();
    for (auto _ : state) {
        for (int i = 0; i < kWrites; ++i) {
            db.transaction();
            QSqlQuery insert(db);
            insert.prepare(
                QStringLiteral("INSERT INTO floor (key, position, value) VALUES (?, ?, ?)"));
            insert.addBindValue(QStringLiteral("pressure_load"));
            insert.addBindValue(0);
            insert.addBindValue(typed(i));
            insert.exec();
            insert.finish();
            db.commit();
        }
        state.PauseTiming();
        QSqlQuery(db).exec(QStringLiteral("DELETE FROM floor"));
        state.ResumeTiming();
    }
    state.counters["time_per_write"] = benchmark::Counter(
        kWrites, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SettingsWrites)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_InsertFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // A temporary home of its own: the benchmark never touches the user's settings.
    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "Cannot create a temporary home folder\n");
        return 1;
    }
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QCoreApplication app(argc, argv);

    int status = 1;
    {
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
        gSettings = settings.get();

        status = skrbench::runWithRatios(
            argc, argv, {{"BM_SettingsWrites/real_time", "BM_InsertFloor/real_time"}});

        gSettings = nullptr;
    }
    return status;
}
