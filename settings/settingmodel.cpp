/*
 * Declares the four columns of the settings table, with names and SQLite types matched by position
 * in two parallel arrays.
 */
#include "settings/settingmodel.h"

namespace kel {

namespace {
const char *const kNames[] = {"id", "key", "position", "value"};
const char *const kTypes[] = {"INTEGER PRIMARY KEY AUTOINCREMENT", "TEXT", "INTEGER", "TEXT"};
} // namespace

SettingModel::SettingModel() : DbModel(QByteArray("settings"), 4)
{
    setColumns(4, kNames, kTypes);
}

int SettingModel::typeCode() const
{
    return 4;
}

} // namespace kel
