#include "storage/dbmanager.h"

#include "storage/dbmodel.h"
#include "storage/sqlitedb.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

namespace kel {

DbManager::DbManager() : db_(new SqliteDb) {}

DbManager::~DbManager()
{
    deleteModels();
    delete db_;
}

void DbManager::deleteModels()
{
    for (auto &entry : models_)
        delete entry.second;
    models_.clear();
}

int DbManager::open(const QByteArray &path, bool checkContents)
{
    if (!db_)
        return -1;
    // Models of an earlier open belong to the connection that open replaces.
    deleteModels();
    const int status = db_->open(path, checkContents);
    if (status != 0)
        return status;
    createModels();
    // Another program's database keeps what it has: the models' tables are never added to it.
    if (holdsOnlyOtherTables(db_->database()))
        return ForeignDatabase;
    const int usableStatus = checkExistingTables(checkContents);
    if (usableStatus != 0)
        return usableStatus;
    // A file opened read-only cannot be given what it lacks: it must have every table.
    if (db_->isReadOnly()) {
        for (auto &entry : models_) {
            if (entry.second && !db_->tableExistsInAnyCase(entry.second))
                return int(QSqlError::UnknownError);
        }
        return 0;
    }
    const int tablesStatus = createMissingTables();
    if (tablesStatus != 0)
        return tablesStatus;
    createMissingIndexes();
    // Models constructed before their tables existed found no columns: attach them again.
    for (auto &entry : models_) {
        if (entry.second && entry.second->record().isEmpty())
            entry.second->reattach();
    }
    return 0;
}

int DbManager::inspect(const QByteArray &path, bool checkContents) const
{
    static int serial = 0;
    const QString connection = QStringLiteral("kel_inspect_%1").arg(++serial);
    int status = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(QString::fromUtf8(path));
        if (!db.open()) {
            const int type = int(db.lastError().type());
            status = type != 0 ? type : int(QSqlError::ConnectionError);
        } else {
            status = SqliteDb::checkOpened(db, checkContents);
        }
        if (status == 0 && holdsOnlyOtherTables(db))
            status = ForeignDatabase;
        if (status == 0) {
            const QStringList tables = SqliteDb::userTableNames(db);
            for (const auto &entry : models_) {
                const DbModel *model = entry.second;
                if (!model ||
                    !tables.contains(QString::fromUtf8(model->tableName_), Qt::CaseInsensitive))
                    continue;
                if (!SqliteDb::tableIsUsable(db, model, checkContents)) {
                    status = int(QSqlError::UnknownError);
                    break;
                }
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return status;
}

bool DbManager::holdsOnlyOtherTables(const QSqlDatabase &db) const
{
    const QStringList tables = SqliteDb::userTableNames(db);
    if (tables.isEmpty())
        return false;
    for (const auto &entry : models_) {
        if (entry.second &&
            tables.contains(QString::fromUtf8(entry.second->tableName_), Qt::CaseInsensitive))
            return false;
    }
    // Without models nothing tells the database's own tables from another program's.
    return !models_.empty();
}

int DbManager::createMissingTables()
{
    if (!db_)
        return -1;
    for (auto &entry : models_) {
        DbModel *model = entry.second;
        if (!model)
            continue;
        if (!db_->tableExistsInAnyCase(model)) {
            const int status = db_->createTable(model);
            if (status != 0)
                return status;
        }
    }
    return 0;
}

int DbManager::checkExistingTables(bool checkRows)
{
    if (!db_)
        return -1;
    for (auto &entry : models_) {
        DbModel *model = entry.second;
        if (model && db_->tableExistsInAnyCase(model) && !db_->tableIsUsable(model, checkRows))
            return int(QSqlError::UnknownError);
    }
    return 0;
}

void DbManager::createMissingIndexes()
{
    if (!db_)
        return;
    for (auto &entry : models_) {
        if (!entry.second)
            continue;
        const QList<QByteArray> statements = entry.second->indexSql();
        for (const QByteArray &sql : statements)
            db_->exec(sql);
    }
}

void DbManager::setModel(int index, DbModel *model)
{
    models_[index] = model;
}

DbModel *DbManager::model(int index) const
{
    const auto it = models_.find(index);
    return it == models_.end() ? nullptr : it->second;
}

SqliteDb *DbManager::db() const
{
    return db_;
}

} // namespace kel
