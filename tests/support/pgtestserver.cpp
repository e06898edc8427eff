#include "pgtestserver.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTextStream>

namespace testsupport {

bool PgTestServer::expected()
{
    return !qEnvironmentVariableIsEmpty("SKR_TEST_PG");
}

bool PgTestServer::read(PgTestServer *server, QString *why)
{
    const QString path = qEnvironmentVariable("SKR_TEST_PG");
    if (path.isEmpty()) {
        *why = QStringLiteral("no PostgreSQL test server: run the test through ctest, whose "
                              "fixture starts one (scripts/pg-cluster)");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *why = QStringLiteral("the test server's connection file %1 cannot be read: %2")
                   .arg(path, file.errorString());
        return false;
    }
    QHash<QString, QString> values;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    server->host = values.value(QStringLiteral("SKR_PG_HOST"));
    server->port = values.value(QStringLiteral("SKR_PG_PORT")).toInt();
    server->database = values.value(QStringLiteral("SKR_PG_DATABASE"));
    server->user = values.value(QStringLiteral("SKR_PG_USER"));
    server->password = values.value(QStringLiteral("SKR_PG_PASSWORD"));
    server->adminUser = values.value(QStringLiteral("SKR_PG_ADMIN_USER"));
    server->adminPassword = values.value(QStringLiteral("SKR_PG_ADMIN_PASSWORD"));
    if (server->host.isEmpty() || server->port <= 0 || server->user.isEmpty() ||
        server->password.isEmpty()) {
        *why = QStringLiteral("the test server's connection file %1 is incomplete").arg(path);
        return false;
    }
    return true;
}

bool PgTestServer::writePgpass() const
{
    // host:port:database:user:password, '*' for any database; ':' and '\' escaped.
    const auto field = [](QString text) {
        return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
            .replace(QLatin1Char(':'), QLatin1String("\\:"));
    };
    QFile file(QDir::home().filePath(QStringLiteral(".pgpass")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    const QString prefix =
        field(host) + QLatin1Char(':') + QString::number(port) + QStringLiteral(":*:");
    out << prefix << field(user) << ':' << field(password) << '\n';
    if (!adminUser.isEmpty())
        out << prefix << field(adminUser) << ':' << field(adminPassword) << '\n';
    out.flush();
    file.close();
    // libpq ignores a password file that others may read.
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) &&
           file.error() == QFile::NoError;
}

QSqlDatabase PgTestServer::connection(const QString &connectionName, const QString &databaseName,
                                      const QString &userName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(databaseName.isEmpty() ? database : databaseName);
    db.setUserName(userName.isEmpty() ? user : userName);
    return db;
}

} // namespace testsupport
