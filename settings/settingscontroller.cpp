#include "settings/settingscontroller.h"

#include "storage/dbmodel.h"
#include "storage/sqlitedb.h"
#include "storage/sqlitestatement.h"
#include "storage/tabledata.h"
#include "storage/transaction.h"

#include <QStringList>

#include <memory>

namespace kel {

namespace {

// Column numbers of the settings table.
constexpr int kKeyColumn = 1;
constexpr int kPositionColumn = 2;
constexpr int kValueColumn = 3;

// The text kept in the value column: a byte array up to its first zero byte (read as
// UTF-8), anything else as QVariant converts it to text. Never NULL: a value with no text
// is stored as an empty text.
QString storedText(const QVariant &value)
{
    QString text;
    if (value.metaType().id() == QMetaType::QByteArray)
        text = QString::fromUtf8(value.toByteArray().constData());
    else
        text = value.toString();
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

} // namespace

SettingsController::SettingsController(SqliteDb *db, DbModel *model) : DbController(db, model) {}

SettingsController::~SettingsController() = default;

QString SettingsController::fullKey(const QString &key, bool inArray) const
{
    return inArray ? arrayPrefix_ + QLatin1Char('_') + key : key;
}

bool SettingsController::acceptsKey(const QString &key) const
{
    // Between double quotes SQLite reads the key as a name if it can: a quote would end it,
    // and a column's name would compare the column with itself and match every row.
    if (key.contains(QLatin1Char('"')))
        return false;
    static const QStringList rowIdNames = {QStringLiteral("rowid"), QStringLiteral("oid"),
                                           QStringLiteral("_rowid_")};
    if (rowIdNames.contains(key, Qt::CaseInsensitive))
        return false;
    for (int i = 0; i < model_->columnCount_; ++i) {
        if (key.compare(QString::fromUtf8(model_->columnName(i)), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

QByteArray SettingsController::keyCondition(const QString &fullKey) const
{
    return model_->qualifiedColumnName(kKeyColumn) + " = \"" + fullKey.toUtf8() + "\" AND " +
           model_->qualifiedColumnName(kPositionColumn) + " = " + QByteArray::number(arrayIndex_);
}

QByteArray SettingsController::deleteSql(const QString &fullKey) const
{
    return "DELETE FROM " + model_->tableName_ + " WHERE " + keyCondition(fullKey);
}

QByteArray SettingsController::selectSql(const QString &fullKey) const
{
    return "SELECT " + model_->qualifiedColumnName(kValueColumn) + " FROM " + model_->tableName_ +
           " WHERE " + keyCondition(fullKey);
}

QByteArray SettingsController::arrayKeysSql(const QString &prefix) const
{
    const QByteArray key = model_->qualifiedColumnName(kKeyColumn);
    return "SELECT " + key + " FROM " + model_->tableName_ + " WHERE " + key + " LIKE \"" +
           prefix.toUtf8() + "_%\" ORDER BY " + model_->qualifiedColumnName(kPositionColumn) +
           ", " + key;
}

QByteArray SettingsController::removeSql(const QString &key) const
{
    return "DELETE FROM " + model_->tableName_ + " WHERE " +
           model_->qualifiedColumnName(kKeyColumn) + " LIKE \"" + key.toUtf8() + "\"";
}

void SettingsController::setValue(const QString &key, const QVariant &value)
{
    const QString k = fullKey(key, writingArray_);
    lastWriteWasLocked_ = false;
    // A database opened read-only keeps what it has; nothing is even tried.
    if (!acceptsKey(k) || db_->isReadOnly())
        return;

    // Delete and insert together or not at all: a failure in between must not leave the
    // setting without its row. Inside an enclosing transaction this one joins it.
    Transaction transaction(db_->database());
    if (!transaction.isActive()) {
        lastWriteWasLocked_ = Transaction::isLockError(transaction.lastError());
        return;
    }
    if (db_->exec(deleteSql(k)) != 0) {
        lastWriteWasLocked_ = Transaction::isLockError(db_->lastExecError());
        return;
    }
    SqliteStatement insert;
    const bool inserted = db_->prepareInsert(model_, insert) == 0 &&
                          insert.bind(1, QVariant(k)) == 0 && insert.bind(2, arrayIndex_) == 0 &&
                          insert.bind(3, QVariant(storedText(value))) == 0 &&
                          insert.step() == SqliteStatement::Done;
    if (!inserted) {
        lastWriteWasLocked_ = Transaction::isLockError(insert.query().lastError());
        return;
    }
    if (!transaction.commit())
        lastWriteWasLocked_ = Transaction::isLockError(transaction.lastError());
}

bool SettingsController::setValues(const QList<QPair<QString, QVariant>> &values, bool waitForLock)
{
    if (!waitForLock)
        db_->setLockWait(false);
    bool locked = false;
    {
        Transaction transaction(db_->database());
        locked = !transaction.isActive() && Transaction::isLockError(transaction.lastError());
        for (const auto &[key, value] : values) {
            if (locked || !transaction.isActive())
                break;
            // A value the store refuses for good (its key) is dropped; a lock stops them all.
            setValue(key, value);
            locked = lastWriteWasLocked_;
        }
        if (!locked && transaction.isActive() && !transaction.commit())
            locked = Transaction::isLockError(transaction.lastError());
    }
    if (!waitForLock)
        db_->setLockWait(true);
    lastWriteWasLocked_ = locked;
    return !locked;
}

QVariant SettingsController::value(const QString &key, const QVariant &defaultValue)
{
    const QString k = fullKey(key, readingArray_);
    if (!acceptsKey(k))
        return defaultValue;
    const std::unique_ptr<TableData> result(db_->query(selectSql(k)));
    if (!result || result->rows_ < 1)
        return defaultValue;
    return result->value(0, 0);
}

bool SettingsController::keeps(const QString &key, const QVariant &value)
{
    // The key that setValue() would write, not the one value() would read.
    const QString k = fullKey(key, writingArray_);
    if (!acceptsKey(k))
        return false;
    const std::unique_ptr<TableData> result(db_->query(selectSql(k)));
    // Several rows for one key can only come from a hand edit; a write leaves one.
    if (!result || result->rows_ != 1)
        return false;
    const QVariant stored = result->value(0, 0);
    return !stored.isNull() && stored.toString() == storedText(value);
}

int SettingsController::beginReadArray(const QString &prefix)
{
    arrayPrefix_ = prefix;
    readingArray_ = true;
    if (!acceptsKey(prefix))
        return 0;
    const std::unique_ptr<TableData> result(db_->query(arrayKeysSql(prefix)));
    if (!result)
        return 0;
    QStringList names;
    for (int row = 0; row < result->rows_; ++row) {
        QString name = result->text(row, 0);
        name.remove(prefix, Qt::CaseSensitive);
        if (!names.contains(name, Qt::CaseSensitive))
            names.append(name);
    }
    return int(names.size());
}

void SettingsController::beginWriteArray(const QString &prefix, int size)
{
    Q_UNUSED(size);
    arrayPrefix_ = prefix;
    writingArray_ = true;
}

void SettingsController::setArrayIndex(int index)
{
    arrayIndex_ = index;
}

void SettingsController::endArray()
{
    readingArray_ = false;
    writingArray_ = false;
    arrayIndex_ = 0;
}

void SettingsController::remove(const QString &key)
{
    if (!acceptsKey(key) || db_->isReadOnly())
        return;
    db_->exec(removeSql(key));
}

} // namespace kel
