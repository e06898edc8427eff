#ifndef TESTSUPPORT_PGTESTSERVER_H
#define TESTSUPPORT_PGTESTSERVER_H

#include <QSqlDatabase>
#include <QString>

namespace testsupport {

// The throwaway PostgreSQL server of the test run: scripts/pg-cluster starts it before the
// tests that need it (the CTest fixture "pgcluster") and names its connection file in
// SKR_TEST_PG. A test process finds the test role's password in the ~/.pgpass of its fresh
// home, where writePgpass() puts it, as a user keeps it.
struct PgTestServer
{
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString adminUser;
    QString adminPassword;

    // Reads the connection file named by SKR_TEST_PG. False with *why when there is none
    // (the test was started without the server) or it cannot be read.
    static bool read(PgTestServer *server, QString *why);
    // Whether the test was started with a server (SKR_TEST_PG set).
    static bool expected();

    // Writes ~/.pgpass (mode 600) with the passwords of the test role and of the superuser.
    bool writePgpass() const;
    // A connection named connectionName to database (the test role's own when empty) as user
    // (the test role when empty), with no password given: the driver finds it in ~/.pgpass.
    // Not yet opened.
    QSqlDatabase connection(const QString &connectionName, const QString &database = QString(),
                            const QString &user = QString()) const;
};

} // namespace testsupport

// In a test function: the server of the run in `server`, written to ~/.pgpass; skips the
// test when the run has no server (the test executable started by hand), fails when the run
// has one that cannot be read.
#define SKR_REQUIRE_PG_SERVER(server)                                                              \
    do {                                                                                           \
        QString skrPgWhy;                                                                          \
        if (!testsupport::PgTestServer::read(&(server), &skrPgWhy)) {                              \
            if (!testsupport::PgTestServer::expected())                                            \
                QSKIP(qPrintable(skrPgWhy));                                                       \
            QFAIL(qPrintable(skrPgWhy));                                                           \
        }                                                                                          \
        QVERIFY((server).writePgpass());                                                           \
    } while (false)

#endif // TESTSUPPORT_PGTESTSERVER_H
