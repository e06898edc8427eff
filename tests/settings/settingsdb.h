#ifndef TESTS_SETTINGS_SETTINGSDB_H
#define TESTS_SETTINGS_SETTINGSDB_H

#include "settings/settingmodel.h"
#include "storage/sqlitedb.h"
#include "storage/tabledata.h"

#include <QByteArrayList>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

// A database access object that also records the text of every query it runs.
class RecordingDb : public kel::SqliteDb
{
public:
    kel::TableData *query(const QByteArray &sql) override
    {
        queries.append(sql);
        return kel::SqliteDb::query(sql);
    }
    QByteArrayList queries;
};

// One database file for the whole test process, in a folder of its own, with a settings
// table that reset() empties (drops and creates again, so the row ids start over).
class SettingsDb
{
public:
    bool open()
    {
        if (!dir_.isValid() || db.open((dir_.path() + "/settings.db").toUtf8()) != 0)
            return false;
        model = std::make_unique<kel::SettingModel>();
        return reset();
    }

    bool reset()
    {
        db.exec("DROP TRIGGER IF EXISTS refuse_insert");
        db.exec("DROP TRIGGER IF EXISTS refuse_delete");
        db.exec("DROP TABLE IF EXISTS settings");
        db.queries.clear();
        return db.createTable(model.get()) == 0;
    }

    // The rows of the settings table as "key|position|value", in id order.
    QStringList rows()
    {
        QStringList result;
        QSqlQuery q("SELECT key, position, value FROM settings ORDER BY id");
        while (q.next()) {
            result.append(q.value(0).toString() + '|' + q.value(1).toString() + '|' +
                          q.value(2).toString());
        }
        return result;
    }

    // The id of the row of (key, position), or -1.
    qlonglong rowId(const QString &key, int position = 0)
    {
        QSqlQuery q;
        q.prepare("SELECT id FROM settings WHERE key = ? AND position = ?");
        q.addBindValue(key);
        q.addBindValue(position);
        if (!q.exec() || !q.next())
            return -1;
        return q.value(0).toLongLong();
    }

    RecordingDb db;
    std::unique_ptr<kel::SettingModel> model;

private:
    QTemporaryDir dir_;
};

#endif // TESTS_SETTINGS_SETTINGSDB_H
