#ifndef KEL_SETTINGSCONTROLLER_H
#define KEL_SETTINGSCONTROLLER_H

#include "settings/kelsettingsproxy.h"
#include "storage/dbcontroller.h"

#include <QByteArray>

namespace kel {

// The database store of settings: one row of the settings table per (full key, position),
// the value kept as text (UTF-8). The full key is the key, or, while an array is open, the
// array prefix, "_" and the key; the position is the current array index (0 outside
// arrays). Reads come back as text whatever type was written.
//
// Keys are placed between double quotes in the statement texts, so a key that holds a double
// quote, or that SQLite would read as the name of a column (id, key, position, value, rowid,
// oid, _rowid_), is refused: it is neither written, read (the default comes back) nor
// removed.
class SettingsController : public DbController, public KelSettingsProxy
{
public:
    SettingsController(SqliteDb *db, DbModel *model);
    ~SettingsController() override;

    // Replaces the row of (full key, array index). The old row is deleted and the new one
    // inserted in one transaction: if either fails, the old value stays.
    void setValue(const QString &key, const QVariant &value) override;
    // The value of the row of (full key, array index), or the default.
    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) override;
    // Opens an array read; the number of distinct key names stored under the prefix.
    int beginReadArray(const QString &prefix) override;
    // Opens an array write; the size is not used.
    void beginWriteArray(const QString &prefix, int size = -1) override;
    void setArrayIndex(int index) override;
    // Closes the open array and returns to position 0 (the prefix is kept).
    void endArray() override;
    // Deletes every row whose key matches the key as a LIKE pattern, at every position.
    void remove(const QString &key) override;
    // Whether the row of (full key, array index) already holds the text that setValue()
    // would store for the value. Texts are compared exactly: "2.5" does not keep "2.50".
    bool keeps(const QString &key, const QVariant &value) override;
    bool lastWriteWasLocked() const override { return lastWriteWasLocked_; }
    // All the values in one transaction.
    bool setValues(const QList<QPair<QString, QVariant>> &values, bool waitForLock) override;

    // Whether the key can be placed in the statement texts.
    bool acceptsKey(const QString &key) const;

    // The statement texts, for a full key (or a prefix) that acceptsKey() allows.
    QByteArray deleteSql(const QString &fullKey) const;
    QByteArray selectSql(const QString &fullKey) const;
    QByteArray arrayKeysSql(const QString &prefix) const;
    QByteArray removeSql(const QString &key) const;

private:
    QString fullKey(const QString &key, bool inArray) const;
    QByteArray keyCondition(const QString &fullKey) const;

    bool writingArray_ = false;
    QString arrayPrefix_;
    bool readingArray_ = false;
    int arrayIndex_ = 0;
    bool lastWriteWasLocked_ = false;
};

} // namespace kel

#endif // KEL_SETTINGSCONTROLLER_H
