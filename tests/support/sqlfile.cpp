#include "sqlfile.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

bool execOnFile(const QString &path, const QStringList &statements, QString *failed)
{
    const QString name = QStringLiteral("sqlfile");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        if (!ok && failed)
            *failed = db.lastError().text();
        for (int i = 0; ok && i < statements.size(); ++i) {
            QSqlQuery query(db);
            ok = query.exec(statements.at(i));
            if (!ok && failed)
                *failed = statements.at(i);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
