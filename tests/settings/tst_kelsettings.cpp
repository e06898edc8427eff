// The settings registry: declarations, defaults, the store of each setting, list elements,
// reset, and the per-user QSettings store.
#include "settings/kelqtsettingsproxy.h"
#include "settings/kelsettings.h"

#include "freshhome.h"
#include "memorystore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using kel::KelSettings;

namespace {

const char *const kOrganization = "shockledger.example.org";
const char *const kApplication = "tst_kelsettings";

enum
{
    BINS = 0,
    NAME = 1,
    RANGE_END = 5,
    GEOM = 8,
    LATE = 12
};

} // namespace

class TestKelSettings : public QObject
{
    Q_OBJECT

private:
    // A registry whose per-user store is emptied first; the registry owns both stores.
    std::unique_ptr<KelSettings> registry_;
    MemoryStore *first_ = nullptr;
    MemoryStore *second_ = nullptr;

    kel::KelQtSettingsProxy *qtStore_ = nullptr;

    kel::KelQtSettingsProxy *qtStore() const { return qtStore_; }

private slots:
    void init()
    {
        registry_ = std::make_unique<KelSettings>(kOrganization, kApplication);
        // Before any addStore the current store is the per-user one.
        qtStore_ = dynamic_cast<kel::KelQtSettingsProxy *>(registry_->storeFor(-1));
        QVERIFY(qtStore());
        qtStore()->settings()->clear();
        first_ = new MemoryStore;
        second_ = new MemoryStore;
    }

    void cleanup()
    {
        registry_.reset();
        // Stores that a test did not hand to the registry.
        for (MemoryStore **store : {&first_, &second_}) {
            delete *store;
            *store = nullptr;
        }
    }

    // The database store of one ledger gives way to that of another, or goes: its settings
    // follow the new store, or read as undeclared; held-back edits of the old store are dropped
    // and never reach the new one; the per-user store stays.
    void storeTakesTheEarlierOnesPlace_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("replaced") << true;
        QTest::newRow("removed") << false;
    }

    void storeTakesTheEarlierOnesPlace()
    {
        QFETCH(bool, replaced);
        registry_->addSetting(GEOM, "geom_main", QVariant());
        registry_->addStore(first_);
        MemoryStore *earlier = first_;
        first_ = nullptr;
        registry_->addSetting(BINS, "bins_count", 100);
        registry_->setValue(BINS, 7);
        earlier->locked = true;
        registry_->setValue(BINS, 8);
        QVERIFY(registry_->hasPendingWrites());

        MemoryStore *later = second_;
        if (replaced) {
            second_ = nullptr;
            later->values["bins_count"] = 42;
            registry_->replaceStore(earlier, later);
            QCOMPARE(registry_->storeFor(BINS), later);
            QCOMPARE(registry_->value(BINS).toInt(), 42);
        } else {
            registry_->removeStore(earlier);
            QVERIFY(registry_->value(BINS).toString().isNull());
            QVERIFY(!registry_->defaultValue(BINS).isValid());
        }
        QVERIFY(!registry_->hasPendingWrites());
        QVERIFY(registry_->writePending(true));
        if (replaced)
            QVERIFY(!later->calls.contains("set bins_count"));
        QCOMPARE(registry_->storeFor(GEOM), static_cast<kel::KelSettingsProxy *>(qtStore()));
        // The per-user store is never let go.
        registry_->removeStore(qtStore());
        QCOMPARE(registry_->storeFor(GEOM), static_cast<kel::KelSettingsProxy *>(qtStore()));
    }

    void undeclaredIds()
    {
        registry_->addStore(first_);
        first_ = nullptr;
        const QVariant v = registry_->value(BINS);
        QCOMPARE(v.metaType().id(), int(QMetaType::QString));
        QVERIFY(v.toString().isNull());
        QCOMPARE(v.toInt(), 0);
        QCOMPARE(v.toBool(), false);
        QVERIFY(registry_->value(BINS, 3).toString().isNull());
        QVERIFY(!registry_->defaultValue(BINS).isValid());
        QCOMPARE(registry_->boolValue(BINS), false);

        registry_->setValue(BINS, 5);
        registry_->setValue(BINS, 2, 5);
        registry_->setDirOfPath(BINS, "/tmp/x.csv");
        auto *store = static_cast<MemoryStore *>(registry_->storeFor(BINS));
        QVERIFY(store->calls.isEmpty());
    }

    void nullDefaults_data()
    {
        QTest::addColumn<QVariant>("declared");
        QTest::newRow("invalid") << QVariant();
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("null bytes") << QVariant(QByteArray());
    }

    void nullDefaults()
    {
        QFETCH(QVariant, declared);
        registry_->addStore(first_);
        first_ = nullptr;
        registry_->addSetting(GEOM, "geom_main", declared);
        QVERIFY(!registry_->defaultValue(GEOM).isValid());
        QVERIFY(!registry_->value(GEOM).isValid());
    }

    void emptyTextIsADefault()
    {
        registry_->addSetting(NAME, "name", QString(""));
        QCOMPARE(registry_->defaultValue(NAME), QVariant(QString("")));
    }

    void redeclaringAnId()
    {
        registry_->addSetting(BINS, "old_key", 100);
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;

        // A null default keeps the old default; the key and the store change.
        registry_->addSetting(BINS, "new_key", QVariant());
        QCOMPARE(registry_->defaultValue(BINS), QVariant(100));
        QCOMPARE(registry_->storeFor(BINS), store);
        QCOMPARE(registry_->value(BINS), QVariant(100));
        QCOMPARE(store->calls, QStringList({"get new_key"}));

        registry_->addSetting(BINS, "new_key", 7);
        QCOMPARE(registry_->defaultValue(BINS), QVariant(7));
    }

    void settingsStayInTheirStore()
    {
        registry_->addSetting(NAME, "db_name", QString("skrdb"));
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        registry_->addSetting(LATE, "late", 3);

        QCOMPARE(registry_->storeFor(NAME), qtStore());
        QCOMPARE(registry_->storeFor(LATE), store);
        QCOMPARE(registry_->storeFor(99), store); // undeclared: the current store

        registry_->setValue(NAME, QString("other"));
        registry_->setValue(LATE, 4);
        QCOMPARE(qtStore()->settings()->value("db_name"), QVariant(QString("other")));
        QVERIFY(!qtStore()->settings()->contains("late"));
        QCOMPARE(store->calls, QStringList({"set late"}));
        QCOMPARE(registry_->value(NAME), QVariant(QString("other")));
        QCOMPARE(registry_->value(LATE), QVariant(4));
    }

    void listElementKeys()
    {
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        registry_->addSetting(RANGE_END, "range_end", 9);

        QCOMPARE(registry_->value(RANGE_END, 3), QVariant(9));
        registry_->setValue(RANGE_END, 12, 40);
        registry_->setValue(RANGE_END, 0, 41);
        registry_->setValue(RANGE_END, -1, 42);
        QCOMPARE(registry_->value(RANGE_END, 12), QVariant(40));
        QCOMPARE(registry_->value(RANGE_END, -1), QVariant(42));
        QCOMPARE(store->calls,
                 QStringList({"get range_end/3", "set range_end/12", "set range_end/0",
                              "set range_end", "get range_end/12", "get range_end"}));
    }

    void emptyKeyWritesNothing()
    {
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        registry_->addSetting(BINS, QString(), 1);
        registry_->setValue(BINS, 2);
        registry_->setValue(BINS, 0, 2);
        registry_->resetToDefaults();
        QVERIFY(store->calls.isEmpty());
    }

    void setDirOfPath_data()
    {
        QTest::addColumn<QString>("filePath");
        QTest::addColumn<QString>("folder");
        QTest::newRow("file") << "/data/out/takes.csv"
                              << "/data/out";
        QTest::newRow("outside Latin-1") << QString::fromUtf8("/home/Łukasz/Ausgabe 出力/t.csv")
                                         << QString::fromUtf8("/home/Łukasz/Ausgabe 出力");
        QTest::newRow("relative") << "out/takes.csv" << QDir::currentPath() + "/out";
    }

    void setDirOfPath()
    {
        QFETCH(QString, filePath);
        QFETCH(QString, folder);
        registry_->addSetting(LATE, "last_output_dir", QDir::homePath());
        registry_->setDirOfPath(LATE, filePath);
        QCOMPARE(registry_->value(LATE), QVariant(folder));
    }

    void setDirOfEmptyPathKeepsTheFolder()
    {
        registry_->addSetting(LATE, "last_output_dir", QDir::homePath());
        registry_->setDirOfPath(LATE, "/data/out/takes.csv");
        registry_->setDirOfPath(LATE, QString());
        QCOMPARE(registry_->value(LATE), QVariant(QString("/data/out")));
    }

    void resetToDefaultsInEveryStore()
    {
        registry_->addSetting(NAME, "db_name", QString("skrdb"));
        registry_->addSetting(GEOM, "geom_main", QVariant());
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        registry_->addSetting(LATE, "late", 3);
        registry_->addSetting(RANGE_END, "range_end", QVariant());

        registry_->setValue(NAME, QString("mine"));
        registry_->setValue(GEOM, QByteArray("geometry"));
        registry_->setValue(LATE, 4);
        registry_->setValue(RANGE_END, 5);
        qtStore()->settings()->setValue("unrelated", 1);

        registry_->resetToDefaults();
        QCOMPARE(registry_->value(NAME), QVariant(QString("skrdb")));
        QVERIFY(!registry_->value(GEOM).isValid());
        QCOMPARE(registry_->value(LATE), QVariant(3));
        QVERIFY(!registry_->value(RANGE_END).isValid());
        QVERIFY(store->values.isEmpty());
        QCOMPARE(qtStore()->settings()->allKeys(), QStringList({"unrelated"}));
    }

    void storeMissingDefaults()
    {
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        registry_->addSetting(BINS, "bins_count", 100);
        registry_->addSetting(NAME, "name", QString("kept"));
        registry_->addSetting(GEOM, "geom", QVariant());
        registry_->setValue(NAME, QString("mine"));
        store->calls.clear();

        registry_->storeMissingDefaults();
        QCOMPARE(store->values.value("bins_count"), QVariant(100));
        QCOMPARE(store->values.value("name"), QVariant(QString("mine")));
        QVERIFY(!store->values.contains("geom"));
        QCOMPARE(store->calls.filter("set "), QStringList({"set bins_count"}));
    }

    void equalValueIsNotWritten()
    {
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        store->comparesValues = true;
        registry_->addSetting(LATE, "late", 3);
        registry_->addSetting(RANGE_END, "range_end", 9);

        registry_->setValue(LATE, 4);
        registry_->setValue(LATE, 4);
        registry_->setValue(RANGE_END, 2, 40);
        registry_->setValue(RANGE_END, 2, 40);
        registry_->setValue(LATE, 5);
        QCOMPARE(store->calls.filter("set "),
                 QStringList({"set late", "set range_end/2", "set late"}));
        QCOMPARE(registry_->value(LATE), QVariant(5));
        // Nothing stored yet: even the default is written.
        store->calls.clear();
        registry_->setValue(RANGE_END, 9);
        QCOMPARE(store->calls.filter("set "), QStringList({"set range_end"}));
    }

    // An edit the store refuses for a lock is kept: it reads back, later edits wait behind
    // it without asking the store again, and all reach the store in order once it takes them.
    void lockedStoreKeepsEdits()
    {
        registry_->addStore(first_);
        MemoryStore *store = first_;
        first_ = nullptr;
        registry_->addSetting(LATE, "late", 3);
        registry_->addSetting(RANGE_END, "range_end", 9);

        store->locked = true;
        registry_->setValue(LATE, 4);
        QVERIFY(registry_->hasPendingWrites());
        registry_->setValue(RANGE_END, 2, 40);
        registry_->setValue(LATE, 5);
        QCOMPARE(store->calls.filter("set "), QStringList({"set late"}));
        QCOMPARE(registry_->value(LATE), QVariant(5));
        QCOMPARE(registry_->value(RANGE_END, 2), QVariant(40));
        QVERIFY(store->values.isEmpty());
        QVERIFY(!registry_->writePending(false));

        store->locked = false;
        store->calls.clear();
        QVERIFY(registry_->writePending(false));
        QVERIFY(!registry_->hasPendingWrites());
        QCOMPARE(store->calls.filter("set "), QStringList({"set range_end/2", "set late"}));
        QCOMPARE(store->values.value("late"), QVariant(5));
        QCOMPARE(store->values.value("range_end/2"), QVariant(40));

        // The retry runs by itself.
        store->locked = true;
        registry_->setValue(LATE, 6);
        store->locked = false;
        QTRY_VERIFY_WITH_TIMEOUT(!registry_->hasPendingWrites(), 3 * KelSettings::retryInterval);
        QCOMPARE(store->values.value("late"), QVariant(6));

        // A reset drops what waits, so the defaults are not overwritten later.
        store->locked = true;
        registry_->setValue(LATE, 7);
        registry_->resetToDefaults();
        QVERIFY(!registry_->hasPendingWrites());
        QCOMPARE(registry_->value(LATE), QVariant(3));
    }

    void qtStoreKeeps()
    {
        kel::KelQtSettingsProxy store(kOrganization, "tst_kelsettings_keeps");
        store.settings()->clear();
        QVERIFY(!store.keeps("missing", QVariant()));
        QVERIFY(!store.keeps("missing", QString()));

        // Geometries: every byte counts, the ones after a zero byte too.
        const QByteArray geometry("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);
        store.setValue("geom", geometry);
        QVERIFY(store.keeps("geom", geometry));
        QVERIFY(!store.keeps("geom", QByteArray("\x01\xd9\xd0\xcb\x00\x03\x00\x01", 8)));
        QVERIFY(!store.keeps("geom", QString::fromLatin1(geometry)));

        store.setValue("name", QString("skrdb"));
        QVERIFY(store.keeps("name", QString("skrdb")));
        QVERIFY(!store.keeps("name", QString("skrdb2")));
        QVERIFY(!store.keeps("name", QByteArray("skrdb")));

        // Written in this session, a number reads back as a number; a text would replace it.
        store.setValue("count", 7);
        QVERIFY(store.keeps("count", 7));
        QVERIFY(!store.keeps("count", 8));
        QVERIFY(!store.keeps("count", QString("7")));
        store.setValue("speed", 2.46);
        QVERIFY(store.keeps("speed", 2.46));
        QVERIFY(!store.keeps("speed", 2.4600000000000004));

        // Read back from the file, numbers and truth values are texts. The file is written
        // here, before any QSettings of the process has read it.
        const QString path =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
            kOrganization + "/tst_kelsettings_file.conf";
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\ncount=7\nspeed=2.46\nshown=true\ngeom=@ByteArray(ab\\0cd)\n");
        file.close();
        kel::KelQtSettingsProxy fromFile(kOrganization, "tst_kelsettings_file");
        QCOMPARE(fromFile.settings()->fileName(), path);
        QCOMPARE(fromFile.value("count"), QVariant(QString("7")));
        QVERIFY(fromFile.keeps("count", 7));
        QVERIFY(fromFile.keeps("count", QString("7")));
        QVERIFY(!fromFile.keeps("count", 7.5));
        QVERIFY(fromFile.keeps("speed", 2.46));
        QVERIFY(!fromFile.keeps("speed", 2.5));
        QVERIFY(fromFile.keeps("shown", true));
        QVERIFY(!fromFile.keeps("shown", false));
        QVERIFY(fromFile.keeps("geom", QByteArray("ab\0cd", 5)));
        QVERIFY(!fromFile.keeps("geom", QByteArray("ab")));
    }

    void qtStoreForwardsEveryOperation()
    {
        kel::KelQtSettingsProxy store(kOrganization, "tst_kelsettings_forward");
        store.settings()->clear();
        store.setValue("a", 2.46);
        store.setValue("g/x", QByteArray("\x01\x00\x02", 3));
        QCOMPARE(store.value("a"), QVariant(2.46));
        QCOMPARE(store.value("g/x").toByteArray(), QByteArray("\x01\x00\x02", 3));
        QCOMPARE(store.value("missing", 7), QVariant(7));

        store.beginWriteArray("list", 2);
        store.setArrayIndex(0);
        store.setValue("v", 10);
        store.setArrayIndex(1);
        store.setValue("v", 11);
        store.endArray();
        QCOMPARE(store.beginReadArray("list"), 2);
        store.setArrayIndex(1);
        QCOMPARE(store.value("v").toInt(), 11);
        store.endArray();

        store.remove("a");
        QVERIFY(!store.value("a").isValid());
        store.settings()->sync();
        QCOMPARE(store.settings()->status(), QSettings::NoError);
        QVERIFY(store.settings()->fileName().startsWith(QDir::homePath()));

        // A second object over the same organisation and application sees the values.
        kel::KelQtSettingsProxy again(kOrganization, "tst_kelsettings_forward");
        QCOMPARE(again.value("g/x").toByteArray(), QByteArray("\x01\x00\x02", 3));
    }
};

SKR_TEST_MAIN(TestKelSettings)
#include "tst_kelsettings.moc"
