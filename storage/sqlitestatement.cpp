/*
 * Wraps one QSqlQuery on the default connection: a successful prepare() sets prepared_, which
 * bind() and step() require, and every failure is reported through ownStatus() from this query's
 * own error.
 */
#include "storage/sqlitestatement.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace kel {

SqliteStatement::SqliteStatement() : query_(QSqlDatabase::database()) {}

SqliteStatement::~SqliteStatement()
{
    // Releases any result the query still holds before the query itself is destroyed.
    query_.finish();
}

int SqliteStatement::ownStatus() const
{
    // A failure whose error carries no type still counts as a statement error.
    const int status = int(query_.lastError().type());
    return status != 0 ? status : int(QSqlError::StatementError);
}

int SqliteStatement::prepare(const QByteArray &sql)
{
    prepared_ = query_.prepare(QString::fromUtf8(sql));
    return prepared_ ? 0 : ownStatus();
}

int SqliteStatement::bind(int position, const QVariant &value)
{
    // Without a successful prepare, the status is that prepare's error type, or a statement error.
    if (!prepared_)
        return ownStatus();
    if (position < 1)
        return int(QSqlError::StatementError);
    // Qt counts placeholders from 0, so position 1 goes to index 0.
    query_.bindValue(position - 1, value, QSql::In);
    return 0;
}

int SqliteStatement::bind(int position, int value)
{
    return bind(position, QVariant(value));
}

int SqliteStatement::bind(int position, const char *value)
{
    return bind(position, QVariant(QString::fromUtf8(value)));
}

int SqliteStatement::bind(int position, const QByteArray &value)
{
    return bind(position, QVariant(QString::fromUtf8(value)));
}

int SqliteStatement::step()
{
    if (!prepared_)
        return ownStatus();
    return query_.exec() ? Done : ownStatus();
}

} // namespace kel
