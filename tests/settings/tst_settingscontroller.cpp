// The database store of settings: its statements, rows, arrays, removal, the atomic write
// and the refusal of keys that cannot be placed in the statement texts.
#include "settings/settingscontroller.h"

#include "freshhome.h"
#include "settingsdb.h"

#include <QApplication>
#include <QTest>

using kel::SettingsController;

// Each test resets the database and builds a new SettingsController on db_.db and db_.model.
// db_.db.queries lists the statement texts the controller ran, and db_.rows() lists the rows as
// "key|position|value".
class TestSettingsController : public QObject
{
    Q_OBJECT

private:
    SettingsDb db_;
    std::unique_ptr<SettingsController> store_;

private slots:
    // The database is opened once per run; init only resets it.
    void initTestCase() { QVERIFY(db_.open()); }

    void init()
    {
        QVERIFY(db_.reset());
        store_ = std::make_unique<SettingsController>(&db_.db, db_.model.get());
    }

    void cleanup() { store_.reset(); }

    void statementTexts()
    {
        // Keys go into the text inside double quotes. deleteSql and selectSql also match the
        // current array index, which is 0 until setArrayIndex changes it. removeSql uses LIKE with
        // no position, so it matches every position. arrayKeysSql appends "_%" to the prefix.
        QCOMPARE(store_->deleteSql("bins_count"),
                 QByteArray("DELETE FROM settings WHERE `settings`.`key` = \"bins_count\" AND "
                            "`settings`.`position` = 0"));
        QCOMPARE(store_->selectSql("bins_count"),
                 QByteArray("SELECT `settings`.`value` FROM settings WHERE `settings`.`key` = "
                            "\"bins_count\" AND `settings`.`position` = 0"));
        QCOMPARE(store_->removeSql("bins_count"),
                 QByteArray("DELETE FROM settings WHERE `settings`.`key` LIKE \"bins_count\""));
        QCOMPARE(store_->arrayKeysSql("strata"),
                 QByteArray("SELECT `settings`.`key` FROM settings WHERE `settings`.`key` LIKE "
                            "\"strata_%\" ORDER BY `settings`.`position`, `settings`.`key`"));
        store_->setArrayIndex(12);
        QVERIFY(store_->deleteSql("k").endsWith("`settings`.`position` = 12"));
        QVERIFY(store_->selectSql("k").endsWith("`settings`.`position` = 12"));
    }

    void readsThroughTheSelectText()
    {
        // Each read runs exactly one statement, and that statement is the text returned by
        // selectSql or arrayKeysSql for the same key.
        store_->value("bins_count");
        store_->beginReadArray("strata");
        QCOMPARE(db_.db.queries,
                 QByteArrayList({store_->selectSql("bins_count"), store_->arrayKeysSql("strata")}));
    }

    void valuesComeBackAsText_data()
    {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QString>("text");
        QTest::newRow("double") << QVariant(2.46) << "2.46";
        QTest::newRow("integer") << QVariant(100) << "100";
        QTest::newRow("negative double") << QVariant(-15.7897) << "-15.7897";
        QTest::newRow("bool") << QVariant(true) << "true";
        QTest::newRow("text") << QVariant(QString("Shock Ledger")) << "Shock Ledger";
        QTest::newRow("empty text") << QVariant(QString("")) << "";
        QTest::newRow("null text") << QVariant(QString()) << "";
        QTest::newRow("bytes cut at zero") << QVariant(QByteArray("ab\0cd", 5)) << "ab";
        QTest::newRow("bytes as UTF-8")
            << QVariant(QByteArray("\xc5\x81\xc3\xb3\xc5\xba")) << QString::fromUtf8("Łóź");
        QTest::newRow("outside Latin-1") << QVariant(QString::fromUtf8("/home/Łukasz/Ausgabe 出力"))
                                         << QString::fromUtf8("/home/Łukasz/Ausgabe 出力");
    }

    // Whatever type is written, the read gives a QString, and the default 42 is never returned
    // because a row exists. A null QString is stored as empty text. Bytes stop at the first zero
    // byte, and bytes are decoded as UTF-8.
    void valuesComeBackAsText()
    {
        QFETCH(QVariant, written);
        QFETCH(QString, text);
        store_->setValue("k", written);
        const QVariant read = store_->value("k", QVariant(42));
        QCOMPARE(read.metaType().id(), int(QMetaType::QString));
        QCOMPARE(read.toString(), text);
        QCOMPARE(db_.rows(), QStringList({"k|0|" + text}));
    }

    void textKeepsItsForm()
    {
        // The double keeps its written text "2.46" and still converts back to 2.46 exactly.
        store_->setValue("fish_speed", 2.46);
        const QVariant read = store_->value("fish_speed");
        QCOMPARE(read.toString(), QString("2.46"));
        QCOMPARE(read.toDouble(), 2.46);
    }

    void storedAsUtf8()
    {
        const QString folder = QString::fromUtf8("/home/Łukasz/Ausgabe 出力");
        store_->setValue("last_output_dir", folder);
        // SQLite's hex() of the column equals the upper-case hex of the UTF-8 bytes, so the column
        // holds UTF-8, and a second controller on the same database reads it.
        QSqlQuery q("SELECT hex(value) FROM settings");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toByteArray(), folder.toUtf8().toHex().toUpper());
        // A second store object reads what the first wrote.
        SettingsController other(&db_.db, db_.model.get());
        QCOMPARE(other.value("last_output_dir").toString(), folder);
    }

    void missingKeyGivesTheDefault()
    {
        store_->setValue("other", 1);
        // A missing key gives the default passed in, or an invalid QVariant when none is passed.
        QCOMPARE(store_->value("bins_count", QVariant(100)), QVariant(100));
        QVERIFY(!store_->value("bins_count").isValid());
    }

    void failedReadGivesTheDefault()
    {
        store_->setValue("bins_count", 7);
        // exec returns 0 on success here. Without the table the select fails, and value gives the
        // default instead of the stored 7.
        QCOMPARE(db_.db.exec("DROP TABLE settings"), 0);
        QCOMPARE(store_->value("bins_count", QVariant(100)), QVariant(100));
    }

    void oneRowPerKeyAfterTwoWrites()
    {
        store_->setValue("bins_count", 10);
        store_->setValue("bin_size", 1);
        const qlonglong firstId = db_.rowId("bins_count");
        // A rewrite leaves one row per key. The larger row id shows that the old row is deleted
        // and a new one inserted, rather than updated in place.
        store_->setValue("bins_count", 20);
        QCOMPARE(db_.rows(), QStringList({"bin_size|0|1", "bins_count|0|20"}));
        QVERIFY(db_.rowId("bins_count") > firstId);
        QCOMPARE(store_->value("bins_count").toString(), QString("20"));
    }

    void failedInsertKeepsTheOldValue()
    {
        store_->setValue("bins_count", 10);
        // The trigger aborts every insert. The delete that precedes it must be undone with it,
        // because the old value 10 survives.
        QCOMPARE(db_.db.exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON settings "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 0);
        store_->setValue("bins_count", 20);
        QCOMPARE(db_.rows(), QStringList({"bins_count|0|10"}));
        QCOMPARE(store_->value("bins_count").toString(), QString("10"));
        // No transaction is left open: the next write after the fault goes through.
        QCOMPARE(db_.db.exec("DROP TRIGGER refuse_insert"), 0);
        store_->setValue("bins_count", 30);
        QCOMPARE(db_.rows(), QStringList({"bins_count|0|30"}));
        // A new transaction can begin and commit, so none was left open by the failed write.
        QVERIFY(db_.db.transaction());
        QVERIFY(db_.db.commit());
    }

    void failedDeleteKeepsTheOldValue()
    {
        store_->setValue("bins_count", 10);
        // The refused delete stops the write before any insert, so 10 stays.
        QCOMPARE(db_.db.exec("CREATE TRIGGER refuse_delete BEFORE DELETE ON settings "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                 0);
        store_->setValue("bins_count", 20);
        QCOMPARE(db_.rows(), QStringList({"bins_count|0|10"}));
    }

    void writeInsideAnOpenTransaction()
    {
        // A caller's own transaction takes the write in; its rollback undoes it.
        store_->setValue("bins_count", 10);
        // Inside the caller's transaction the new value is already readable ("20") before the
        // rollback.
        QVERIFY(db_.db.transaction());
        store_->setValue("bins_count", 20);
        QCOMPARE(store_->value("bins_count").toString(), QString("20"));
        QVERIFY(db_.db.rollback());
        QCOMPARE(db_.rows(), QStringList({"bins_count|0|10"}));
    }

    void arrayRowsCarryPrefixAndPosition()
    {
        // The prefix "strata" is joined to the key with "_" and the row takes the index as its
        // position. The 99 does not appear in any row.
        store_->beginWriteArray("strata", 99);
        store_->setArrayIndex(2);
        store_->setValue("flux", 5);
        store_->endArray();
        QCOMPARE(db_.rows(), QStringList({"strata_flux|2|5"}));

        // Outside the array the same short key is a separate row at position 0.
        store_->setValue("flux", 6);
        QCOMPARE(db_.rows(), QStringList({"strata_flux|2|5", "flux|0|6"}));
        QCOMPARE(store_->value("flux").toString(), QString("6"));

        store_->beginReadArray("strata");
        store_->setArrayIndex(2);
        QCOMPARE(store_->value("flux").toString(), QString("5"));
        store_->setArrayIndex(1);
        // No row exists at position 1, so the read is invalid.
        QVERIFY(!store_->value("flux").isValid());
        store_->endArray();
        QCOMPARE(store_->value("flux").toString(), QString("6"));
    }

    void readArrayCountsNames_data()
    {
        // Each entry is split at "@" into the key and the position it is written at.
        QTest::addColumn<QStringList>("keys"); // "key@position"
        QTest::addColumn<int>("count");
        QTest::newRow("none") << QStringList() << 0;
        QTest::newRow("one name, three positions")
            << QStringList({"strata_flux@0", "strata_flux@1", "strata_flux@2"}) << 1;
        QTest::newRow("two names")
            << QStringList({"strata_flux@0", "strata_start@0", "strata_flux@1"}) << 2;
        QTest::newRow("other keys ignored")
            << QStringList({"strata_flux@0", "bins_count@0", "strat_x@0"}) << 1;
        // Both names count, because SQLite's LIKE ignores ASCII letter case, so "STRATA_%" matches
        // "strata_%".
        QTest::newRow("letter case of the prefix")
            << QStringList({"strata_flux@0", "STRATA_flux@0"}) << 2;
    }

    // beginReadArray returns the number of distinct key names under the prefix, not the number of
    // rows: three positions of one name count as 1.
    void readArrayCountsNames()
    {
        QFETCH(QStringList, keys);
        QFETCH(int, count);
        for (const QString &entry : keys) {
            const QStringList parts = entry.split('@');
            store_->setArrayIndex(parts.at(1).toInt());
            store_->setValue(parts.at(0), 1);
        }
        store_->setArrayIndex(0);
        QCOMPARE(store_->beginReadArray("strata"), count);
        store_->endArray();
    }

    void removeByLike()
    {
        store_->setArrayIndex(3);
        store_->setValue("bins_count", 1);
        store_->setArrayIndex(0);
        store_->setValue("bins_count", 2);
        store_->setValue("BINS_COUNT", 3);
        store_->setValue("binsXcount", 4);
        store_->setValue("bins_counts", 5);
        store_->setValue("bin_size", 6);
        // LIKE makes "_" match any one character and ignores ASCII case. With no position
        // condition, "bins_count" at position 3, "BINS_COUNT" and "binsXcount" all go, while
        // "bins_counts" is longer and stays.
        store_->remove("bins_count");
        QCOMPARE(db_.rows(), QStringList({"bins_counts|0|5", "bin_size|0|6"}));
    }

    void removeIgnoresTheArrayState()
    {
        store_->beginWriteArray("p");
        store_->setArrayIndex(1);
        store_->setValue("k", 1);
        // remove takes the full key as given, with no prefix added and no position, so "p_k" at
        // position 1 is removed.
        store_->remove("p_k");
        QVERIFY(db_.rows().isEmpty());
    }

    void keepsComparesTheStoredText_data()
    {
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("asked");
        QTest::addColumn<bool>("kept");
        QTest::newRow("same double") << QVariant(2.46) << QVariant(2.46) << true;
        QTest::newRow("double as text") << QVariant(2.46) << QVariant(QString("2.46")) << true;
        QTest::newRow("trailing zero is another text")
            << QVariant(QString("2.460")) << QVariant(2.46) << false;
        QTest::newRow("nearest other double")
            << QVariant(2.46) << QVariant(2.4600000000000004) << false;
        QTest::newRow("integer as text") << QVariant(100) << QVariant(QString("100")) << true;
        QTest::newRow("integer and double") << QVariant(1) << QVariant(1.0) << true;
        QTest::newRow("bool as text") << QVariant(true) << QVariant(QString("true")) << true;
        QTest::newRow("bool and integer") << QVariant(true) << QVariant(1) << false;
        QTest::newRow("other bool") << QVariant(true) << QVariant(false) << false;
        QTest::newRow("null and empty text")
            << QVariant(QString()) << QVariant(QString("")) << true;
        QTest::newRow("case matters") << QVariant(QString("x")) << QVariant(QString("X")) << false;
        // Only the bytes before the first zero byte are kept.
        QTest::newRow("bytes after a zero byte")
            << QVariant(QByteArray("ab\0cd", 5)) << QVariant(QByteArray("ab\0xy", 5)) << true;
        QTest::newRow("bytes and their text")
            << QVariant(QByteArray("\xc5\x81")) << QVariant(QString::fromUtf8("Ł")) << true;
        QTest::newRow("other bytes")
            << QVariant(QByteArray("ab")) << QVariant(QByteArray("ac")) << false;
    }

    // keeps compares the stored text with the asked value turned into text. For example, 2.46 and
    // "2.46" both read "2.46", while "2.460" does not. 1 and 1.0 both give "1". true gives "true"
    // but 1 gives "1". A null and an empty QString are both stored as empty text. keeps itself
    // writes nothing, so one row remains.
    void keepsComparesTheStoredText()
    {
        QFETCH(QVariant, written);
        QFETCH(QVariant, asked);
        QFETCH(bool, kept);
        store_->setValue("k", written);
        QCOMPARE(store_->keeps("k", asked), kept);
        QVERIFY(store_->keeps("k", written));
        QVERIFY(!store_->keeps("other", written));
        QCOMPARE(db_.rows().size(), 1);
    }

    void keepsReadsTheRowAWriteWouldReplace()
    {
        // keeps reads the row a write would replace, using the current prefix and index:
        // "strata_flux" at position 2 here.
        store_->beginWriteArray("strata");
        store_->setArrayIndex(2);
        store_->setValue("flux", 5);
        QVERIFY(store_->keeps("flux", 5));
        QVERIFY(!store_->keeps("flux", 6));
        store_->setArrayIndex(1);
        QVERIFY(!store_->keeps("flux", 5));
        store_->endArray();
        // After endArray the key is the bare "flux" at position 0, which has no row.
        QVERIFY(!store_->keeps("flux", 5));

        // A NULL value (only a hand edit leaves one) is not an empty text.
        QCOMPARE(db_.db.exec("INSERT INTO settings (key, position, value) VALUES ('n', 0, NULL)"),
                 0);
        QVERIFY(!store_->keeps("n", QString("")));
        // Nor are two rows of one key one value: a write leaves one.
        store_->setValue("twice", 1);
        QCOMPARE(db_.db.exec("INSERT INTO settings (key, position, value) VALUES ('twice', 0, "
                             "'1')"),
                 0);
        // A second row for the same key makes keeps false. The following write leaves a single
        // row, after which keeps is true again.
        QVERIFY(!store_->keeps("twice", 1));
        store_->setValue("twice", 1);
        QVERIFY(store_->keeps("twice", 1));
        QCOMPARE(db_.rows().filter("twice"), QStringList({"twice|0|1"}));
    }

    void refusedKeys_data()
    {
        QTest::addColumn<QString>("key");
        // A double quote would end the quoted key in the statement text. Inside double quotes,
        // SQLite reads a name that matches a column (here in any letter case, including the rowid
        // aliases) as that column rather than as text.
        QTest::newRow("double quote") << QString("a\" OR \"1\"=\"1");
        QTest::newRow("lone quote") << QString("\"");
        QTest::newRow("column key") << QString("key");
        QTest::newRow("column value, other case") << QString("VALUE");
        QTest::newRow("column position") << QString("Position");
        QTest::newRow("column id") << QString("id");
        QTest::newRow("rowid") << QString("rowid");
        QTest::newRow("oid") << QString("OID");
        QTest::newRow("_rowid_") << QString("_rowid_");
    }

    void refusedKeys()
    {
        QFETCH(QString, key);
        QVERIFY(!store_->acceptsKey(key));
        store_->setValue("bins_count", 7);
        // Each operation on a refused key leaves the table as it was and runs no statement
        // containing the key. The only statement allowed is the read of bins_count.
        store_->setValue(key, 1);
        QCOMPARE(store_->value(key, QVariant("default")), QVariant("default"));
        QVERIFY(!store_->keeps(key, 1));
        store_->remove(key);
        QCOMPARE(db_.rows(), QStringList({"bins_count|0|7"}));
        QCOMPARE(store_->beginReadArray(key), 0);
        store_->endArray();
        QVERIFY(db_.db.queries.size() <= 1); // only the read of bins_count, if any
        for (const QByteArray &sql : std::as_const(db_.db.queries))
            QVERIFY(!sql.contains(key.toUtf8()));
    }

    void refusedArrayPrefix()
    {
        // A refused prefix refuses the prefixed key, so nothing is written.
        store_->beginWriteArray("p\"");
        store_->setValue("k", 1);
        store_->endArray();
        QVERIFY(db_.rows().isEmpty());
    }

    void acceptedKeys()
    {
        // "keys" and "value2" only resemble column names. A slash and a single quote can sit
        // inside the double-quoted key.
        for (const QString &key : {QString("bins_count"), QString("range_start/12"),
                                   QString("keys"), QString("value2"), QString("it's")}) {
            QVERIFY2(store_->acceptsKey(key), qPrintable(key));
            store_->setValue(key, key);
            QCOMPARE(store_->value(key).toString(), key);
        }
        QCOMPARE(db_.rows().size(), 5);
    }
};

SKR_TEST_MAIN(TestSettingsController)
#include "tst_settingscontroller.moc"
