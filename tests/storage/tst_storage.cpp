/*
 * Qt Test cases for the SQLite storage layer: opening files, running statements through
 * kel::SqliteDb and kel::SqliteStatement with integer status codes, building statement texts from
 * model descriptions, reading results into kel::TableData, scoped and nested kel::Transaction
 * objects, and kel::FileSeal. Each test gets a fresh temporary folder and an unopened SqliteDb
 * from init, and most start with openNew. Results are then checked either through db_ or through
 * Qt's default connection via rowsOf and plain QSqlQuery objects, so those checks depend on that
 * default connection reaching the same file that db_ wrote. Status codes seen here: 0 for success,
 * 1 when the file cannot be reached, 2 for a failed statement, and 101 from step when an insert
 * completes.
 */
#include "ledger/stratummodel.h"
#include "ledger/takemodel.h"
#include "settings/settingmodel.h"
#include "storage/dbcontroller.h"
#include "storage/dbmodel.h"
#include "storage/fileseal.h"
#include "storage/sqlitedb.h"
#include "storage/sqlitestatement.h"
#include "storage/tabledata.h"
#include "storage/transaction.h"

#include "freshhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A model over a table of the test's own, described by name and type lists.
class PlainModel : public kel::DbModel
{
public:
    // The count passed to DbModel is the number of names, and both lists are then overwritten
    // directly, so names and types may differ in length; nameLookupsThrowBeyondTheNames relies on
    // that by giving one more type than names.
    PlainModel(const QByteArray &table, const QList<QByteArray> &names,
               const QList<QByteArray> &types)
        : kel::DbModel(table, int(names.size()))
    {
        columnNames_ = names;
        columnTypes_ = types;
    }
};

// A statement source with fixed SQL: selecting through it yields one row whose column 0 is 7 and
// column 1 is 'seven'.
class Source : public kel::StatementSource
{
public:
    QByteArray sql() const override { return "SELECT 7, 'seven'"; }
};

// An unreadable or missing file gives an empty array, so comparing it with non-empty content fails
// instead of passing.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Runs on Qt's default connection and returns the first column of the first row, or -1 when the
// query fails or returns no row, so a failure cannot pass for a count of 0.
int rowsOf(const QByteArray &sql)
{
    QSqlQuery query(QSqlDatabase::database());
    if (!query.exec(QString::fromUtf8(sql)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

// The SQLite access object, prepared statements, query results and the table description.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void statementTexts_data();
    void statementTexts();
    void nameLookupsThrowBeyondTheNames();
    void settingModelDescribesItsTable();

    void openNewFileIsEmpty();
    void openPathWithNonLatin1Characters();
    void openMissingFolderIsConnectionError();
    void openRefusesFileThatIsNotADatabase_data();
    void openRefusesFileThatIsNotADatabase();
    void execStatusCodes();
    void createTableOfExistingTableChangesNothing();
    void tableExistsIsCaseSensitive();
    void tableNamesByKind();

    void statementStepReturns101AndBindsByPosition();
    void statementReportsItsOwnFailures();
    void boundValuesAreNeverSpliced();
    void transactionRollsBack();
    void transactionHelper();
    void nestedTransactions_data();
    void nestedTransactions();
    void findFirstBindsTheValueAndTellsWhetherFound();

    void tableDataCountsEveryRow();
    void tableDataOfEmptyOrFailedQuery();
    void selectOverloads();

    void sealFollowsEveryChange();
    void noSealWithoutTheWholeStateInTheFile();

private:
    // Opens a new database file in the test's own folder.
    void openNew(const QString &name = QStringLiteral("db"));

    // Owns the folder that holds every database file a test makes; QTemporaryDir deletes it when
    // reset.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<kel::SqliteDb> db_;
    // Set by openNew or by a test itself, then reused for FileSeal, for a second connection, and
    // for reading files back.
    QString path_;
};

// Turns any Qt SQL warning about a replaced, still-used or closed connection into a test failure,
// so a connection left behind by one step shows up at once. Then it makes a fresh folder and an
// unopened SqliteDb for the test.
void TestStorage::init()
{
    // Replacing a connection that is still in use, or querying a closed one, warns.
    QTest::failOnWarning(
        QRegularExpression(QStringLiteral("still in use|duplicate connection|not open|QSqlQuery")));
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    db_ = std::make_unique<kel::SqliteDb>();
}

// The database is released before its folder is removed, so the file is no longer held open when
// QTemporaryDir deletes it.
void TestStorage::cleanup()
{
    db_.reset();
    dir_.reset();
}

// Records a failure when open does not return 0; path_ is set first, so it names the file even
// then.
void TestStorage::openNew(const QString &name)
{
    path_ = dir_->filePath(name);
    QCOMPARE(db_->open(path_.toUtf8()), 0);
}

// The database here is local and closes when this function returns, before statementTexts runs;
// the rows hold only the finished byte arrays.
void TestStorage::statementTexts_data()
{
    // The texts are built here, from models over an empty database of their own.
    QTemporaryDir dir;
    kel::SqliteDb db;
    QCOMPARE(db.open(dir.filePath(QStringLiteral("texts")).toUtf8()), 0);
    QTest::addColumn<QByteArray>("actual");
    QTest::addColumn<QByteArray>("expected");

    kel::SettingModel settings;
    StratumModel strata("strata");
    TakeModel takes("takes");
    kel::DbModel empty;
    PlainModel one("one", {"id"}, {"INTEGER PRIMARY KEY AUTOINCREMENT"});
    PlainModel two("two", {"id", "name"}, {"INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT"});

    // Without an order list the text keeps a trailing space. Order entries are column indices with
    // id at 0, so {1} orders by key and {1, 3} by key, number.
    QTest::newRow("select, no order, no condition")
        << takes.selectSql() << QByteArray("SELECT * FROM takes ");
    QTest::newRow("select, empty order list")
        << takes.selectSql(QList<int>()) << QByteArray("SELECT * FROM takes ");
    QTest::newRow("select, order by key")
        << takes.selectSql(QList<int>{1}) << QByteArray("SELECT * FROM takes ORDER BY key");
    QTest::newRow("select, order by key and number")
        << takes.selectSql(QList<int>{1, 3})
        << QByteArray("SELECT * FROM takes ORDER BY key, number");
    QTest::newRow("select, condition") << takes.selectSql(QList<int>(), "number = 2")
                                       << QByteArray("SELECT * FROM takes WHERE number = 2 ");
    QTest::newRow("select, condition and order")
        << strata.selectSql(QList<int>{2}, "flux > 1")
        << QByteArray("SELECT * FROM strata WHERE flux > 1 ORDER BY range_end");

    // Insert texts backquote every column after id and leave two spaces before VALUES; a model
    // with only an id column, or the default model whose table is named null, gets empty lists.
    QTest::newRow("insertSql strata")
        << strata.insertSql()
        << QByteArray("INSERT INTO strata (`range_start`, `range_end`, `flux`)  VALUES (?, ?, ?)");
    QTest::newRow("insertSql takes")
        << takes.insertSql()
        << QByteArray("INSERT INTO takes (`key`, `date`, `number`, `take`, `cumulative`)  "
                      "VALUES (?, ?, ?, ?, ?)");
    QTest::newRow("insertSql default model")
        << empty.insertSql() << QByteArray("INSERT INTO null ()  VALUES ()");
    QTest::newRow("insertSql one column")
        << one.insertSql() << QByteArray("INSERT INTO one ()  VALUES ()");

    // Column 0 is always written as an autoincrement integer key, followed by each remaining name
    // with its type.
    QTest::newRow("createTable settings")
        << kel::SqliteDb::createTableSql(&settings)
        << QByteArray("CREATE TABLE `settings` (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT, "
                      "position INTEGER, value TEXT)");
    QTest::newRow("createTable strata")
        << kel::SqliteDb::createTableSql(&strata)
        << QByteArray("CREATE TABLE `strata` (id INTEGER PRIMARY KEY AUTOINCREMENT, range_start "
                      "INT, range_end INT, flux DOUBLE)");
    QTest::newRow("createTable takes")
        << kel::SqliteDb::createTableSql(&takes)
        << QByteArray("CREATE TABLE `takes` (id INTEGER PRIMARY KEY AUTOINCREMENT, key VARCHAR "
                      "(50), date DATETIME, number INTEGER, take DOUBLE, cumulative DOUBLE)");

    // Unlike insertSql, these names are unquoted; the id column is skipped, so the two-column
    // model keeps only name.
    QTest::newRow("prepareInsert settings")
        << kel::SqliteDb::prepareInsertSql(&settings)
        << QByteArray("INSERT INTO settings (key, position, value)  VALUES (?, ?, ?)");
    QTest::newRow("prepareInsert one column")
        << kel::SqliteDb::prepareInsertSql(&one) << QByteArray("INSERT INTO one ()  VALUES ()");
    QTest::newRow("prepareInsert two columns") << kel::SqliteDb::prepareInsertSql(&two)
                                               << QByteArray("INSERT INTO two (name)  VALUES (?)");

    // Qualified names backquote both the table and the column, indexed as in the model: 1 is key
    // for settings, 5 is cumulative for takes.
    QTest::newRow("qualified key of settings")
        << settings.qualifiedColumnName(1) << QByteArray("`settings`.`key`");
    QTest::newRow("qualified cumulative of takes")
        << takes.qualifiedColumnName(5) << QByteArray("`takes`.`cumulative`");
}

void TestStorage::statementTexts()
{
    QFETCH(QByteArray, actual);
    QFETCH(QByteArray, expected);
    QCOMPARE(actual, expected);
}

// Each lookup throws the C string "Index out of range" for 2 and -1 even though index 2 has a
// type. QCOMPARE compares C strings by content; message is reset to null before each lookup, so
// one that does not throw leaves null and fails the comparison.
void TestStorage::nameLookupsThrowBeyondTheNames()
{
    // One more type than names: the lookups go by the names.
    PlainModel model("t", {"id", "name"}, {"INTEGER", "TEXT", "REAL"});
    QCOMPARE(model.columnName(1), QByteArray("name"));
    QCOMPARE(model.columnType(1), QByteArray("TEXT"));
    for (int index : {2, -1}) {
        const char *message = nullptr;
        try {
            model.columnType(index);
        } catch (const char *e) {
            message = e;
        }
        QCOMPARE(message, "Index out of range");
        message = nullptr;
        try {
            model.columnName(index);
        } catch (const char *e) {
            message = e;
        }
        QCOMPARE(message, "Index out of range");
        message = nullptr;
        try {
            model.qualifiedColumnName(index);
        } catch (const char *e) {
            message = e;
        }
        QCOMPARE(message, "Index out of range");
    }

    // A default model has table name null, no columns and type code 0, and even index 0 is out of
    // range.
    kel::DbModel empty;
    QCOMPARE(empty.tableName_, QByteArray("null"));
    QCOMPARE(empty.columnCount_, 0);
    QCOMPARE(empty.typeCode(), 0);
    bool thrown = false;
    try {
        empty.columnName(0);
    } catch (const char *) {
        thrown = true;
    }
    QVERIFY(thrown);
}

// SettingModel describes four columns under type code 4, while tableName() and rowCount() report
// nothing because it is not attached to a table.
void TestStorage::settingModelDescribesItsTable()
{
    kel::SettingModel model;
    QCOMPARE(model.typeCode(), 4);
    QCOMPARE(model.tableName_, QByteArray("settings"));
    QCOMPARE(model.columnCount_, 4);
    QCOMPARE(model.columnNames_, (QList<QByteArray>{"id", "key", "position", "value"}));
    // A description only: not attached to a table.
    QVERIFY(model.tableName().isEmpty());
    QCOMPARE(model.rowCount(), 0);
}

// Opening a new path creates the file; no tables of kind 0 or 2 exist yet and no error is
// recorded.
void TestStorage::openNewFileIsEmpty()
{
    openNew();
    QVERIFY(QFile::exists(path_));
    QVERIFY(db_->tableNames(0).isEmpty());
    QVERIFY(db_->tableNames(2).isEmpty());
    kel::SettingModel settings;
    QVERIFY(!db_->tableExists(&settings));
    QCOMPARE(db_->lastErrorType(), 0);
}

// The path reaches open as UTF-8 bytes; creating a table in it succeeds and the file exists
// afterwards.
void TestStorage::openPathWithNonLatin1Characters()
{
    QVERIFY(QDir(dir_->path()).mkpath(QStringLiteral("Пользователь/数据")));
    const QString path = dir_->filePath(QStringLiteral("Пользователь/数据/skrdb"));
    QCOMPARE(db_->open(path.toUtf8()), 0);
    kel::SettingModel settings;
    QCOMPARE(db_->createTable(&settings), 0);
    QVERIFY(QFile::exists(path));
}

// A path in a folder that does not exist gives 1 from open and creates no file; createTable
// afterwards also gives 1.
void TestStorage::openMissingFolderIsConnectionError()
{
    const QString path = dir_->filePath(QStringLiteral("missing/skrdb"));
    QCOMPARE(db_->open(path.toUtf8()), 1);
    QVERIFY(!QFile::exists(path));
    kel::SettingModel settings;
    QCOMPARE(db_->createTable(&settings), 1);
}

// The noise comes from a fixed seed stepped in 32-bit unsigned arithmetic, each byte taken from
// the top 8 bits, so every run writes the same 8192 bytes.
void TestStorage::openRefusesFileThatIsNotADatabase_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("short text") << QByteArray("these are not the rows you are looking for\n");
    QByteArray noise(8192, '\0');
    quint32 state = 12345;
    for (char &c : noise) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    QTest::newRow("8 KiB of noise") << noise;
}

// The file is written in an inner scope so it is closed before open reads it. Both open and
// createTable must fail, and the bytes must be unchanged, so the refusal never writes to the file.
void TestStorage::openRefusesFileThatIsNotADatabase()
{
    QFETCH(QByteArray, content);
    path_ = dir_->filePath(QStringLiteral("garbage"));
    {
        QFile file(path_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QVERIFY(db_->open(path_.toUtf8()) != 0);
    TakeModel takes("takes");
    QVERIFY(db_->createTable(&takes) != 0);
    QCOMPARE(fileBytes(path_), content);
}

// A missing table and a syntax error both give 2; a SELECT run through exec counts as success.
void TestStorage::execStatusCodes()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"), 0);
    QCOMPARE(db_->exec("INSERT INTO t (name) VALUES ('a')"), 0);
    QCOMPARE(db_->exec("INSERT INTO missing (name) VALUES ('a')"), 2);
    QCOMPARE(db_->exec("SELEKT nothing"), 2);
    QCOMPARE(db_->exec("SELECT * FROM t"), 0);
}

// A second createTable on an existing table gives 2 and leaves the table and its row in place.
void TestStorage::createTableOfExistingTableChangesNothing()
{
    openNew();
    StratumModel strata("strata");
    QCOMPARE(db_->createTable(&strata), 0);
    QCOMPARE(db_->exec("INSERT INTO strata (range_start, range_end, flux) VALUES (1, 100, 5)"), 0);
    QVERIFY(db_->tableExists(&strata));
    QCOMPARE(db_->createTable(&strata), 2);
    QCOMPARE(rowsOf("SELECT count(*) FROM strata WHERE range_end = 100"), 1);
}

// SQLite itself resolves table names case-insensitively, but tableExists matches the exact name,
// so a model named takes does not find Takes.
void TestStorage::tableExistsIsCaseSensitive()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE Takes (id INTEGER PRIMARY KEY)"), 0);
    PlainModel lower("takes", {"id"}, {"INTEGER"});
    PlainModel upper("Takes", {"id"}, {"INTEGER"});
    QVERIFY(!db_->tableExists(&lower));
    QVERIFY(db_->tableExists(&upper));
}

// Kind 0 lists tables and 1 lists views; kind 0 is sorted first because its order is not relied
// on, and kind 7 gives all three with the view last.
void TestStorage::tableNamesByKind()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE b (x)"), 0);
    QCOMPARE(db_->exec("CREATE TABLE a (x)"), 0);
    QCOMPARE(db_->exec("CREATE VIEW v AS SELECT x FROM a"), 0);
    QList<QByteArray> tables = db_->tableNames(0);
    std::sort(tables.begin(), tables.end());
    QCOMPARE(tables, (QList<QByteArray>{"a", "b"}));
    QCOMPARE(db_->tableNames(1), QList<QByteArray>{"v"});
    const QList<QByteArray> all = db_->tableNames(7);
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.last(), QByteArray("v"));
}

// Positions start at 1 and select the placeholder, whatever the order of binding, as the second
// statement shows with 2 bound before 1. The bind overloads for char strings, int, QByteArray and
// QVariant all give 0, and the bound 5.5 reads back as the text 5.5.
void TestStorage::statementStepReturns101AndBindsByPosition()
{
    openNew();
    kel::SettingModel settings;
    QCOMPARE(db_->createTable(&settings), 0);
    {
        kel::SqliteStatement statement;
        QCOMPARE(db_->prepareInsert(&settings, statement), 0);
        QCOMPARE(statement.bind(1, "bins_count"), 0);
        QCOMPARE(statement.bind(2, 3), 0);
        QCOMPARE(statement.bind(3, QByteArray("100")), 0);
        QCOMPARE(statement.step(), 101);
    }
    {
        kel::SqliteStatement statement;
        QCOMPARE(statement.prepare("INSERT INTO settings (value, key) VALUES (?, ?)"), 0);
        QCOMPARE(statement.bind(2, QVariant(QStringLiteral("flux"))), 0);
        QCOMPARE(statement.bind(1, QVariant(5.5)), 0);
        QCOMPARE(statement.step(), 101);
    }
    std::unique_ptr<kel::TableData> rows(
        db_->query("SELECT key, position, value FROM settings ORDER BY id"));
    QCOMPARE(rows->rows_, 2);
    QCOMPARE(rows->columns_, 3);
    QCOMPARE(rows->text(0, 0), QStringLiteral("bins_count"));
    QCOMPARE(rows->value(0, 1).toInt(), 3);
    QCOMPARE(rows->text(0, 2), QStringLiteral("100"));
    QCOMPARE(rows->text(1, 0), QStringLiteral("flux"));
    QCOMPARE(rows->text(1, 2), QStringLiteral("5.5"));
}

// A failed step gives a status from 1 to 4, never 101. A statement never prepared refuses bind
// with 2, and one whose prepare failed with 2 also gives 2 from bind and step. The final count of
// 1 shows neither failing insert wrote a row.
void TestStorage::statementReportsItsOwnFailures()
{
    openNew();
    PlainModel unique("u", {"id", "name"},
                      {"INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT UNIQUE NOT NULL"});
    QCOMPARE(db_->createTable(&unique), 0);
    {
        kel::SqliteStatement statement;
        QCOMPARE(db_->prepareInsert(&unique, statement), 0);
        QCOMPARE(statement.bind(1, "once"), 0);
        QCOMPARE(statement.step(), 101);
    }
    {
        // The connection has no error, but this insert breaks the constraint.
        kel::SqliteStatement statement;
        QCOMPARE(db_->prepareInsert(&unique, statement), 0);
        QCOMPARE(statement.bind(1, "once"), 0);
        const int status = statement.step();
        QVERIFY2(status >= 1 && status <= 4, QByteArray::number(status).constData());
    }
    {
        kel::SqliteStatement statement;
        QCOMPARE(statement.bind(0, "x"), 2);
    }
    {
        kel::SqliteStatement statement;
        QCOMPARE(statement.prepare("INSERT INTO nowhere (a) VALUES (?)"), 2);
        QCOMPARE(statement.bind(1, "x"), 2);
        QCOMPARE(statement.step(), 2);
    }
    {
        kel::SqliteStatement statement;
        QCOMPARE(statement.prepare("INSERT INTO u (name) VALUES (?)"), 0);
        const int status = statement.step(); // NOT NULL: nothing bound
        QVERIFY2(status >= 1 && status <= 4, QByteArray::number(status).constData());
    }
    QCOMPARE(rowsOf("SELECT count(*) FROM u"), 1);
}

// The values list is bound to the placeholders in order, so the quotes and the statement inside
// hostile are stored as text: the table still exists, the lookup and delete match it exactly, and
// an unknown column in the condition gives 2.
void TestStorage::boundValuesAreNeverSpliced()
{
    openNew();
    kel::SettingModel settings;
    QCOMPARE(db_->createTable(&settings), 0);
    const QString hostile = QStringLiteral("x\"; DROP TABLE settings; --'");
    QCOMPARE(db_->exec("INSERT INTO settings (key, position, value) VALUES (?, ?, ?)",
                       {hostile, 0, QStringLiteral("Grüße 数")}),
             0);
    std::unique_ptr<kel::TableData> rows(
        db_->query("SELECT value FROM settings WHERE key = ? AND position = ?", {hostile, 0}));
    QCOMPARE(rows->rows_, 1);
    QCOMPARE(rows->text(0, 0), QStringLiteral("Grüße 数"));
    QVERIFY(db_->tableExists(&settings));
    QCOMPARE(db_->exec("DELETE FROM settings WHERE key = ?", {hostile}), 0);
    QCOMPARE(rowsOf("SELECT count(*) FROM settings"), 0);
    QCOMPARE(db_->exec("DELETE FROM settings WHERE nothing = ?", {1}), 2);
}

// The row inserted inside a rolled-back transaction is gone; the one inside a committed
// transaction stays.
void TestStorage::transactionRollsBack()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (x)"), 0);
    QVERIFY(db_->transaction());
    QCOMPARE(db_->exec("INSERT INTO t VALUES (1)"), 0);
    QVERIFY(db_->rollback());
    QCOMPARE(rowsOf("SELECT count(*) FROM t"), 0);
    QVERIFY(db_->transaction());
    QCOMPARE(db_->exec("INSERT INTO t VALUES (2)"), 0);
    QVERIFY(db_->commit());
    QCOMPARE(rowsOf("SELECT count(*) FROM t"), 1);
}

// A default Transaction works on the default connection. It rolls back when destroyed without
// commit, and commit succeeds only once and ends it, which is why db_ can begin a plain
// transaction afterwards. On a connection that is added but never opened it never becomes active.
// removeDatabase is called only after that Transaction is destroyed, since removing a connection
// still in use warns and init makes that warning fail the test.
void TestStorage::transactionHelper()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (x)"), 0);
    {
        // Left without commit: rolled back when it goes out of scope.
        kel::Transaction transaction;
        QVERIFY(transaction.isActive());
        QCOMPARE(db_->exec("INSERT INTO t VALUES (1)"), 0);
    }
    QCOMPARE(rowsOf("SELECT count(*) FROM t"), 0);
    {
        kel::Transaction transaction;
        QCOMPARE(db_->exec("INSERT INTO t VALUES (2)"), 0);
        QVERIFY(transaction.commit());
        QVERIFY(!transaction.isActive());
        // A second commit has nothing to commit.
        QVERIFY(!transaction.commit());
    }
    QCOMPARE(rowsOf("SELECT count(*) FROM t"), 1);
    // The transaction is closed: the connection takes a plain one again.
    QVERIFY(db_->transaction());
    QVERIFY(db_->commit());

    // Without an open database there is nothing to begin.
    {
        kel::Transaction closed(
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("closed")));
        QVERIFY(!closed.isActive());
        QVERIFY(!closed.commit());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("closed"));
}

// Failing the inner transaction drops only the value 2, while failing the outer one drops
// everything, including what the inner one committed.
void TestStorage::nestedTransactions_data()
{
    QTest::addColumn<bool>("innerCommits");
    QTest::addColumn<bool>("outerCommits");
    QTest::addColumn<QString>("kept"); // the values in t afterwards

    QTest::newRow("both commit") << true << true << "1,2,3";
    QTest::newRow("inner fails") << false << true << "1,3";
    QTest::newRow("outer fails after the inner committed") << true << false << "";
    QTest::newRow("both fail") << false << false << "";
}

// The second connection opens the same file while the outer transaction is open and must count 0
// rows, including the inner rows already committed. Its QSqlDatabase goes out of scope before
// removeDatabase so the removal does not warn. The surviving values are read in order and joined
// with commas, giving the empty string when none remain.
void TestStorage::nestedTransactions()
{
    QFETCH(bool, innerCommits);
    QFETCH(bool, outerCommits);
    QFETCH(QString, kept);
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (x)"), 0);
    {
        kel::Transaction outer;
        QCOMPARE(db_->exec("INSERT INTO t VALUES (1)"), 0);
        {
            kel::Transaction inner;
            QVERIFY(inner.isActive());
            QCOMPARE(db_->exec("INSERT INTO t VALUES (2)"), 0);
            if (innerCommits)
                QVERIFY(inner.commit());
        }
        QCOMPARE(db_->exec("INSERT INTO t VALUES (3)"), 0);
        // Another connection sees nothing of the outer transaction before it commits.
        {
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(path_);
            QVERIFY(other.open());
            QSqlQuery query(other);
            QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM t")) && query.next());
            QCOMPARE(query.value(0).toInt(), 0);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        if (outerCommits)
            QVERIFY(outer.commit());
    }
    QStringList values;
    QSqlQuery query(QSqlDatabase::database());
    QVERIFY(query.exec(QStringLiteral("SELECT x FROM t ORDER BY x")));
    while (query.next())
        values.append(query.value(0).toString());
    QCOMPARE(values.join(QLatin1Char(',')), kept);
}

// Column 1 is key. The stored value with both kinds of quote matches only itself, the classic
// always-true text matches nothing, and a model whose table does not exist gives false instead of
// failing.
void TestStorage::findFirstBindsTheValueAndTellsWhetherFound()
{
    openNew();
    kel::SettingModel settings;
    QCOMPARE(db_->createTable(&settings), 0);
    QCOMPARE(db_->exec("INSERT INTO settings (key, position, value) VALUES (?, 0, 'v')",
                       {QStringLiteral("it's \"quoted\"")}),
             0);
    QVERIFY(db_->findFirst(&settings, 1, QStringLiteral("it's \"quoted\"")));
    QVERIFY(!db_->findFirst(&settings, 1, QStringLiteral("' OR '1'='1")));
    QVERIFY(!db_->findFirst(&settings, 1, QStringLiteral("absent")));
    PlainModel missing("missing", {"id", "key"}, {"INTEGER", "TEXT"});
    QVERIFY(!db_->findFirst(&missing, 1, QStringLiteral("absent")));
}

// 1500 inserts run in one transaction. rows_ and rowCount() agree, the last row holds 1499 and
// 1499 * 2 = 2998, and row 1500, one past the end, gives an invalid QVariant.
void TestStorage::tableDataCountsEveryRow()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (n INTEGER, s TEXT)"), 0);
    QVERIFY(db_->transaction());
    for (int i = 0; i < 1500; ++i)
        QCOMPARE(db_->exec("INSERT INTO t VALUES (?, ?)", {i, QString::number(i * 2)}), 0);
    QVERIFY(db_->commit());
    std::unique_ptr<kel::TableData> rows(db_->query("SELECT n, s FROM t ORDER BY n"));
    QCOMPARE(rows->rows_, 1500);
    QCOMPARE(rows->columns_, 2);
    QCOMPARE(rows->rowCount(), 1500);
    QCOMPARE(rows->value(1499, 0).toInt(), 1499);
    QCOMPARE(rows->text(1499, 1), QStringLiteral("2998"));
    QVERIFY(!rows->value(1500, 0).isValid());
}

// An empty result and a failed query both leave rows_ below 1, and text(0, 0) returns a null
// QString in both cases.
void TestStorage::tableDataOfEmptyOrFailedQuery()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (n INTEGER)"), 0);
    for (const QByteArray &sql :
         {QByteArray("SELECT n FROM t"), QByteArray("SELECT n FROM none")}) {
        std::unique_ptr<kel::TableData> rows(db_->query(sql));
        QVERIFY2(rows->rows_ < 1, sql.constData());
        QCOMPARE(rows->text(0, 0), QString());
    }
}

// Ordering by column 1 sorts on range_start, so the row inserted second, with 1, comes first even
// though 34 was inserted earlier; in SELECT * column 1 is range_start because id is column 0.
// DbController keeps the database and model pointers it is given.
void TestStorage::selectOverloads()
{
    openNew();
    StratumModel strata("strata");
    QCOMPARE(db_->createTable(&strata), 0);
    QCOMPARE(db_->exec("INSERT INTO strata (range_start, range_end, flux) VALUES (34, 66, 2), "
                       "(1, 33, 1)"),
             0);
    std::unique_ptr<kel::TableData> rows(db_->select(&strata, QList<int>{1}));
    QCOMPARE(rows->rows_, 2);
    QCOMPARE(rows->value(0, 1).toInt(), 1);
    Source source;
    std::unique_ptr<kel::TableData> fixed(db_->select(&source));
    QCOMPARE(fixed->text(0, 1), QStringLiteral("seven"));
    kel::DbController controller(db_.get(), &strata);
    QCOMPARE(controller.db_, db_.get());
    QCOMPARE(controller.model_, static_cast<kel::DbModel *>(&strata));
}

// The seal ends with the absolute path of the file. A read, finished so it holds no lock, leaves
// it unchanged, while a committed insert changes it. Moving the modification time back 60 seconds,
// then growing the file by 4096 bytes, each changes it again.
void TestStorage::sealFollowsEveryChange()
{
    openNew();
    QCOMPARE(db_->exec("CREATE TABLE t (x)"), 0);
    const QString first = kel::FileSeal::of(path_);
    QVERIFY(!first.isEmpty());
    QVERIFY(first.endsWith(QFileInfo(path_).absoluteFilePath()));

    // Reading changes nothing.
    QSqlQuery read(QSqlDatabase::database());
    QVERIFY(read.exec(QStringLiteral("SELECT count(*) FROM t")) && read.next());
    read.finish();
    QCOMPARE(kel::FileSeal::of(path_), first);

    // A committed write raises SQLite's change counter.
    QCOMPARE(db_->exec("INSERT INTO t VALUES (1)"), 0);
    const QString written = kel::FileSeal::of(path_);
    QVERIFY(written != first);

    // A change made by anything else: the time of the last change, or the size.
    QFile file(path_);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(file.fileTime(QFileDevice::FileModificationTime).addSecs(-60),
                             QFileDevice::FileModificationTime));
    const QString touched = kel::FileSeal::of(path_);
    QVERIFY(touched != written);
    QVERIFY(file.resize(file.size() + 4096));
    file.close();
    QVERIFY(kel::FileSeal::of(path_) != touched);
}

// A missing file and a file whose header is not SQLite's both give an empty seal. An empty journal
// file beside the database is enough to withhold it, and once the database switches to write-ahead
// logging, a committed insert also leaves the seal empty.
void TestStorage::noSealWithoutTheWholeStateInTheFile()
{
    QCOMPARE(kel::FileSeal::of(dir_->filePath(QStringLiteral("missing"))), QString());

    QFile text(dir_->filePath(QStringLiteral("text")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("SQLite format 2 and more text than a header holds\n");
    text.close();
    QCOMPARE(kel::FileSeal::of(text.fileName()), QString());

    // A journal left beside the file holds a write that is not in the file yet.
    openNew(QStringLiteral("journal"));
    QCOMPARE(db_->exec("CREATE TABLE t (x)"), 0);
    QVERIFY(!kel::FileSeal::of(path_).isEmpty());
    QFile journal(path_ + QStringLiteral("-journal"));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    journal.close();
    QCOMPARE(kel::FileSeal::of(path_), QString());
    QVERIFY(journal.remove());

    // Committed writes of a write-ahead log may not be in the file itself.
    QSqlQuery wal(QSqlDatabase::database());
    QVERIFY(wal.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    wal.finish();
    QCOMPARE(db_->exec("INSERT INTO t VALUES (1)"), 0);
    QCOMPARE(kel::FileSeal::of(path_), QString());
}

SKR_CORE_TEST_MAIN(TestStorage)
#include "tst_storage.moc"
