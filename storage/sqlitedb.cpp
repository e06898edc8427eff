#include "storage/sqlitedb.h"

#include "storage/dbmodel.h"
#include "storage/sqlitestatement.h"
#include "storage/tabledata.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace kel {

namespace {

// How long a statement that meets another program's lock waits for it (tests shorten it).
int busyTimeoutMs = SqliteDb::kDefaultBusyTimeoutMs;

// A failure whose error carries no type still counts as a statement error.
int failureStatus(const QSqlError &error)
{
    const int type = int(error.type());
    return type != 0 ? type : int(QSqlError::StatementError);
}

// SQLite's column affinities (sqlite.org/datatype3.html, 3.1), found from a declared type by
// its rules, in their order.
enum class Affinity
{
    Integer,
    Text,
    None,
    Real,
    Numeric
};

Affinity affinityOf(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (type.contains(QLatin1String("BLOB")) || type.trimmed().isEmpty())
        return Affinity::None;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
        type.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

} // namespace

SqliteDb::SqliteDb() = default;

SqliteDb::~SqliteDb() = default;

TableData *SqliteDb::query(const QByteArray &sql)
{
    return new TableData(QString::fromUtf8(sql));
}

TableData *SqliteDb::query(const QByteArray &sql, const QVariantList &boundValues)
{
    return new TableData(QString::fromUtf8(sql), boundValues);
}

TableData *SqliteDb::select(DbModel *model, const QList<int> &orderColumns)
{
    return query(model->selectSql(orderColumns));
}

TableData *SqliteDb::select(const StatementSource *source)
{
    return query(source->sql());
}

bool SqliteDb::findFirst(DbModel *model, int column, const QVariant &value)
{
    const QByteArray sql = "SELECT * FROM " + model->tableName_ + " WHERE " +
                           model->qualifiedColumnName(column) + " = ? LIMIT 1";
    QSqlQuery query(QSqlDatabase::database());
    query.setForwardOnly(true);
    if (!query.prepare(QString::fromUtf8(sql)))
        return false;
    query.bindValue(0, value);
    return query.exec() && query.next();
}

int SqliteDb::open(const QByteArray &path, bool checkContents)
{
    const QString connection = QString::fromLatin1(QSqlDatabase::defaultConnection);
    // A second open in the same process replaces the earlier connection. Every handle to it
    // must be gone before it is removed, hence the inner scope.
    if (QSqlDatabase::contains(connection)) {
        {
            QSqlDatabase old = QSqlDatabase::database(connection, false);
            old.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // A statement that meets another program's lock waits for it this long, then fails.
        QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
        if (readOnly_)
            options += QStringLiteral(";QSQLITE_OPEN_READONLY");
        db.setConnectOptions(options);
        db.setDatabaseName(QString::fromUtf8(path));
    }
    const int status = lastErrorType();
    if (status != 0)
        return status;
    const QSqlDatabase db = QSqlDatabase::database(connection, false);
    const int distrusted = distrustSchema(db);
    if (distrusted != 0)
        return distrusted;
    return checkOpened(db, checkContents);
}

int SqliteDb::distrustSchema(const QSqlDatabase &db)
{
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA trusted_schema = OFF")))
        return failureStatus(pragma.lastError());
    return 0;
}

QStringList SqliteDb::foreignSchemaObjects(const QSqlDatabase &db,
                                           const QList<QByteArray> &tableNames)
{
    QStringList objects;
    QSqlQuery schema(db);
    schema.setForwardOnly(true);
    if (!schema.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid")))
        return objects;
    while (schema.next()) {
        const QString type = schema.value(0).toString();
        const QString name = schema.value(1).toString();
        const QString sql = schema.value(2).toString().simplified();
        const bool ownName =
            std::any_of(tableNames.cbegin(), tableNames.cend(), [&name](const QByteArray &table) {
                return QString::fromUtf8(table).compare(name, Qt::CaseInsensitive) == 0;
            });
        QString kind;
        if (type == QLatin1String("trigger"))
            kind = type;
        else if (!ownName)
            continue;
        else if (type == QLatin1String("table") &&
                 sql.startsWith(QLatin1String("CREATE VIRTUAL TABLE"), Qt::CaseInsensitive))
            kind = QStringLiteral("virtual table");
        else if (type != QLatin1String("table"))
            kind = type;
        if (!kind.isEmpty())
            objects.append(QStringLiteral("%1 \"%2\"").arg(kind, name));
    }
    return objects;
}

bool SqliteDb::columnTypeFits(const QByteArray &modelType, const QString &fileType, bool primaryKey)
{
    const QString model = QString::fromUtf8(modelType).toUpper();
    if (model.contains(QLatin1String("PRIMARY KEY")))
        return primaryKey &&
               fileType.trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
    const Affinity wanted = affinityOf(model);
    const Affinity declared = affinityOf(fileType);
    if (declared == wanted || declared == Affinity::None)
        return true;
    if (wanted == Affinity::Integer)
        return declared == Affinity::Numeric;
    if (wanted == Affinity::Numeric)
        return declared != Affinity::Real;
    return false;
}

bool SqliteDb::canWrite(const QString &path)
{
    // Mode bits alone do not tell: root writes a file without write permission, and nobody
    // writes to a read-only mount. Opening for writing without truncating changes nothing.
    const QFileInfo info(path);
    if (info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return false;
        file.close();
    }
    // The folder must take new files: SQLite's journal goes beside the database.
    return QFileInfo(info.absolutePath()).isWritable();
}

int SqliteDb::checkOpened(const QSqlDatabase &db, bool checkContents)
{
    // SQLite reads the file lazily: a file that is not a database opens without complaint.
    // A harmless read finds out now, before anything could write to it.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
        return failureStatus(probe.lastError());
    probe.finish();
    if (!checkContents)
        return 0;
    // A damaged file (cut short by a failed copy, say) may still show its schema; writing
    // into it would make the damage worse. SQLite's quick check reads every page once.
    QSqlQuery check(db);
    check.setForwardOnly(true);
    if (!check.exec(QStringLiteral("PRAGMA quick_check")))
        return failureStatus(check.lastError());
    if (!check.next() || check.value(0).toString() != QLatin1String("ok") || check.next())
        return int(QSqlError::UnknownError);
    return 0;
}

QStringList SqliteDb::userTableNames(const QSqlDatabase &db)
{
    QStringList names;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "substr(name, 1, 7) != 'sqlite_'")))
        return names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

int SqliteDb::exec(const QByteArray &sql)
{
    return exec(sql, QVariantList());
}

int SqliteDb::exec(const QByteArray &sql, const QVariantList &boundValues)
{
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.isOpen())
        return db.lastError().type() != 0 ? int(db.lastError().type())
                                          : int(QSqlError::ConnectionError);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    bool ok = false;
    if (boundValues.isEmpty()) {
        ok = query.exec(QString::fromUtf8(sql));
    } else if (query.prepare(QString::fromUtf8(sql))) {
        for (int i = 0; i < boundValues.size(); ++i)
            query.bindValue(i, boundValues.at(i));
        ok = query.exec();
    }
    lastExecError_ = ok ? QSqlError() : query.lastError();
    return ok ? 0 : failureStatus(lastExecError_);
}

QByteArray SqliteDb::createTableSql(const DbModel *model)
{
    QByteArray sql = "CREATE TABLE `" + model->tableName_ + "` (";
    for (int i = 0; i < model->columnCount_; ++i) {
        if (i > 0)
            sql += ", ";
        sql += model->columnName(i) + ' ' + model->columnType(i);
    }
    return sql + ')';
}

QByteArray SqliteDb::prepareInsertSql(const DbModel *model)
{
    QByteArray names;
    QByteArray placeholders;
    for (int i = 1; i < model->columnCount_; ++i) {
        if (i > 1) {
            names += ", ";
            placeholders += ", ";
        }
        names += model->columnName(i);
        placeholders += '?';
    }
    return "INSERT INTO " + model->tableName_ + " (" + names + ")  VALUES (" + placeholders + ")";
}

int SqliteDb::createTable(DbModel *model)
{
    return exec(createTableSql(model));
}

bool SqliteDb::tableExists(DbModel *model)
{
    return tableNames(0).contains(model->tableName_);
}

bool SqliteDb::tableExistsInAnyCase(DbModel *model)
{
    const QString name = QString::fromUtf8(model->tableName_);
    const QList<QByteArray> names = tableNames(0);
    for (const QByteArray &table : names) {
        if (QString::fromUtf8(table).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SqliteDb::tableIsUsable(DbModel *model, bool checkRows)
{
    return tableIsUsable(QSqlDatabase::database(), model, checkRows);
}

bool SqliteDb::tableIsUsable(const QSqlDatabase &db, const DbModel *model, bool checkRows)
{
    QSqlQuery columns(db);
    columns.setForwardOnly(true);
    if (!columns.exec(
            QStringLiteral("PRAGMA table_info(\"%1\")").arg(QString::fromUtf8(model->tableName_))))
        return false;
    // PRAGMA table_info: cid, name, type, notnull, dflt_value, pk (its place in the primary
    // key, 0 outside it).
    QMap<QString, QPair<QString, bool>> present;
    int keyColumns = 0;
    while (columns.next()) {
        const bool inKey = columns.value(5).toInt() > 0;
        keyColumns += inKey ? 1 : 0;
        present.insert(columns.value(1).toString().toLower(), {columns.value(2).toString(), inKey});
    }
    columns.finish();
    for (int i = 0; i < model->columnNames_.size(); ++i) {
        const auto column =
            present.constFind(QString::fromUtf8(model->columnNames_.at(i)).toLower());
        if (column == present.constEnd()) {
            // A column added after the table's first form: an older file's table lacks it.
            if (model->laterColumns_.contains(model->columnNames_.at(i)))
                continue;
            return false;
        }
        const QByteArray type = i < model->columnTypes_.size() ? model->columnTypes_.at(i) : "";
        if (!columnTypeFits(type, column->first, column->second && keyColumns == 1))
            return false;
    }
    const QByteArray condition = checkRows ? model->invalidRowsCondition() : QByteArray();
    if (condition.isEmpty())
        return true;
    QSqlQuery invalid(db);
    invalid.setForwardOnly(true);
    return invalid.exec(QString::fromUtf8("SELECT 1 FROM `" + model->tableName_ + "` WHERE " +
                                          condition + " LIMIT 1")) &&
           !invalid.next();
}

QList<QByteArray> SqliteDb::tableNames(int kind)
{
    QSqlDatabase db = QSqlDatabase::database();
    QStringList names;
    if (kind == 0) {
        names = db.tables(QSql::Tables);
    } else if (kind == 1) {
        names = db.tables(QSql::Views);
    } else {
        names = db.tables(QSql::Tables);
        names += db.tables(QSql::Views);
    }
    QList<QByteArray> result;
    result.reserve(names.size());
    for (const QString &name : std::as_const(names))
        result.append(name.toUtf8());
    return result;
}

int SqliteDb::prepareInsert(DbModel *model, SqliteStatement &statement)
{
    return statement.prepare(prepareInsertSql(model));
}

int SqliteDb::lastErrorType()
{
    return int(QSqlDatabase::database().lastError().type());
}

QSqlDatabase SqliteDb::database() const
{
    return QSqlDatabase::database();
}

void SqliteDb::setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
    // The open connection waits as long from now on.
    if (QSqlDatabase::contains(QString::fromLatin1(QSqlDatabase::defaultConnection))) {
        QSqlDatabase db = QSqlDatabase::database();
        if (db.isOpen()) {
            QSqlQuery pragma(db);
            pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(busyTimeoutMs));
        }
    }
}

int SqliteDb::busyTimeout()
{
    return busyTimeoutMs;
}

void SqliteDb::setLockWait(bool wait)
{
    QSqlQuery pragma(QSqlDatabase::database());
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(wait ? busyTimeoutMs : 0));
}

bool SqliteDb::transaction()
{
    return QSqlDatabase::database().transaction();
}

bool SqliteDb::commit()
{
    return QSqlDatabase::database().commit();
}

bool SqliteDb::rollback()
{
    return QSqlDatabase::database().rollback();
}

} // namespace kel
