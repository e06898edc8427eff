#include "storage/dbmanager.h"

#include "storage/dbmodel.h"
#include "storage/sqlitedb.h"

#include <QSqlError>
#include <QSqlRecord>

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
    const int usableStatus = checkExistingTables(checkContents);
    if (usableStatus != 0)
        return usableStatus;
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
