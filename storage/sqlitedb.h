#ifndef KEL_SQLITEDB_H
#define KEL_SQLITEDB_H

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

namespace kel {

class DbModel;
class SqliteStatement;
class TableData;

// An object that builds a statement text.
class StatementSource
{
public:
    virtual ~StatementSource() = default;
    virtual QByteArray sql() const = 0;
};

// Access to the SQLite database on Qt's default connection. Operations return status codes:
// 0 for success, 1 to 4 for the QSqlError types (connection, statement, transaction, other).
class SqliteDb
{
public:
    SqliteDb();
    virtual ~SqliteDb();
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;

    // A new TableData over the query's result, owned by the caller.
    virtual TableData *query(const QByteArray &sql);
    virtual TableData *select(DbModel *model, const QList<int> &orderColumns);
    virtual TableData *select(const StatementSource *source);
    // Whether the model's table has a row whose column equals the value (bound as a
    // parameter).
    virtual bool findFirst(DbModel *model, int column, const QVariant &value);

    // The query with its placeholders ("?") bound to the values, in order.
    TableData *query(const QByteArray &sql, const QVariantList &boundValues);

    // Opens (creating if needed) the database file at the UTF-8 path on the default
    // connection, replacing an earlier default connection. Nonzero if the file cannot be
    // opened, is not an SQLite database or is damaged (fails SQLite's quick check); such a
    // file is not written. Without checkContents the quick check, which reads every page, is
    // left out: for a file known to be unchanged since it was last checked (FileSeal).
    int open(const QByteArray &path, bool checkContents = true);
    // Whether the next open() opens the file read-only: SQLite then refuses every write, so
    // nothing this program does can change the file.
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    // Whether this process can write the database file at the path (or, for a missing file,
    // create it): the file opens for writing and its folder takes the journal SQLite writes
    // beside it. Both are tried for real, so that a read-only mount or missing rights count,
    // and the file is left untouched.
    static bool canWrite(const QString &path);
    // Runs a statement that returns no rows; the status of that statement.
    int exec(const QByteArray &sql);
    // The same with the placeholders ("?") bound to the values, in order.
    int exec(const QByteArray &sql, const QVariantList &boundValues);
    // "CREATE TABLE `name` (col type, col type...)"
    int createTable(DbModel *model);
    // Case-sensitive test of the model's table name against tableNames(0).
    bool tableExists(DbModel *model);
    // Whether SQLite knows the model's table: table names do not depend on letter case there,
    // so a table `Takes` is the table `takes`.
    bool tableExistsInAnyCase(DbModel *model);
    // Whether the model's table, which exists, can be used as the model reads and writes it:
    // it has every column the model names (in any order, beside any others), each declared
    // with a type under which SQLite keeps what the model stores unchanged
    // (columnTypeFits), and no row with a value of the wrong kind
    // (DbModel::invalidRowsCondition). Without checkRows only the columns are checked, not
    // every row.
    bool tableIsUsable(DbModel *model, bool checkRows = true);
    // The same on any connection.
    static bool tableIsUsable(const QSqlDatabase &db, const DbModel *model, bool checkRows);
    // Whether a connection just opened holds a readable SQLite database, and with
    // checkContents whether it passes SQLite's quick check: 0 or the failure's status.
    static int checkOpened(const QSqlDatabase &db, bool checkContents);
    // The names of the connection's own tables, SQLite's internal ones (sqlite_...) left out.
    static QStringList userTableNames(const QSqlDatabase &db);
    // Keeps code stored in a database's schema from running with the program's rights: a
    // function in a view, trigger, index or column default then runs only when SQLite knows
    // it to be harmless. Set on every connection the program opens; 0 or the failure's status.
    static int distrustSchema(const QSqlDatabase &db);
    // What the schema holds that a ledger never has and that could change or stand in for its
    // data without the program knowing: every trigger, and a view, index or virtual table under
    // the name of one of the tables (letter case aside). Each as its kind and its name:
    // trigger "halve_takes", view "takes". Empty for a schema of plain tables and indexes.
    static QStringList foreignSchemaObjects(const QSqlDatabase &db,
                                            const QList<QByteArray> &tableNames);
    // Tables (kind 0), views (kind 1) or both, tables first (any other kind).
    QList<QByteArray> tableNames(int kind);
    // Prepares "INSERT INTO name (c1, c2)  VALUES (?, ?)" in the statement.
    int prepareInsert(DbModel *model, SqliteStatement &statement);
    // The error type of the default connection's last error.
    int lastErrorType();
    // The error of the last exec() that failed (or none, after one that succeeded).
    QSqlError lastExecError() const { return lastExecError_; }

    // The connection this object works on (the default connection).
    QSqlDatabase database() const;
    // How long a statement that meets another program's lock waits for it before it fails:
    // one policy for every connection this class opens. Tests shorten it.
    static constexpr int kDefaultBusyTimeoutMs = 3000;
    static void setBusyTimeout(int milliseconds);
    static int busyTimeout();
    // Whether a statement that meets another program's lock waits for it (up to the busy
    // timeout, the default) or fails at once.
    void setLockWait(bool wait);

    // Transactions on the default connection; false if the driver refused.
    bool transaction();
    bool commit();
    bool rollback();

    // Whether a column the model declares with modelType may be declared with fileType in a
    // file: SQLite converts a value to the column's type affinity as it stores it, so a take
    // in a TEXT column would come back rounded to 15 digits, a blast number in a REAL column
    // as a real, a setting's text "1.50" in a NUMERIC column as 1.5. A type fits when its
    // affinity is the model's own, or none at all (values kept as given); a column of integer
    // affinity may also be NUMERIC, which keeps integers alike, and the model's NUMERIC
    // columns (dates, stored as text) may be anything but REAL. The model's INTEGER PRIMARY
    // KEY must be one in the file too (primaryKey), or the table would not number its rows.
    static bool columnTypeFits(const QByteArray &modelType, const QString &fileType,
                               bool primaryKey);

    // Builds the texts of createTable and prepareInsert (no database needed).
    static QByteArray createTableSql(const DbModel *model);
    static QByteArray prepareInsertSql(const DbModel *model);

private:
    QSqlError lastExecError_;
    bool readOnly_ = false;
};

} // namespace kel

#endif // KEL_SQLITEDB_H
