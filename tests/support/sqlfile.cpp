#include "sqlfile.h"

#include <QFile>
#include <QFileInfo>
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

bool copyWithHotJournal(const QString &source, const QString &copy)
{
    const QString name = QStringLiteral("killedwriter");
    const QString journal = QStringLiteral("-journal");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(source);
        ok = db.open();
        QSqlQuery query(db);
        // A cache this small spills the change into the file long before it would commit.
        ok = ok && query.exec(QStringLiteral("PRAGMA cache_size = 10")) &&
             query.exec(QStringLiteral("BEGIN")) &&
             query.exec(QStringLiteral("CREATE TABLE spill (filler TEXT)"));
        for (int i = 0; ok && i < 600; ++i)
            ok = query.exec(QStringLiteral("INSERT INTO spill VALUES ('%1')")
                                .arg(QString(300, QLatin1Char('f')) + QString::number(i)));
        ok = ok && QFileInfo(source + journal).size() > 0 && QFile::copy(source, copy) &&
             QFile::copy(source + journal, copy + journal);
        query.exec(QStringLiteral("ROLLBACK"));
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
