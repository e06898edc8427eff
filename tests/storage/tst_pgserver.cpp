// The database server a team ledger lives on, through Qt's own PostgreSQL driver: a login
// with the password kept in ~/.pgpass, and every double and text stored and read back exactly
// as the ledger will store its takes and inputs (double precision, bound parameters).
#include "bitcompare.h"
#include "freshhome.h"
#include "pgtestserver.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

class TestPgServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void logsInWithThePasswordFile();
    void refusesAWrongPassword();
    void doublesRoundTripBitForBit_data();
    void doublesRoundTripBitForBit();
    void textIsBoundNeverSpliced_data();
    void textIsBoundNeverSpliced();

private:
    testsupport::PgTestServer server_;
};

void TestPgServer::init()
{
    SKR_REQUIRE_PG_SERVER(server_);
}

void TestPgServer::cleanup()
{
    for (const QString &name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
}

void TestPgServer::logsInWithThePasswordFile()
{
    QVERIFY2(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")),
             "Qt's PostgreSQL driver is missing (Debian package libqt6sql6-psql)");
    {
        QSqlDatabase db = server_.connection(QStringLiteral("login"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery who(db);
        QVERIFY(who.exec(QStringLiteral("SELECT current_user, inet_server_addr()::text")));
        QVERIFY(who.next());
        QCOMPARE(who.value(0).toString(), server_.user);
        // Loopback only.
        QVERIFY(who.value(1).toString().startsWith(QLatin1String("127.0.0.1")));
    }
}

void TestPgServer::refusesAWrongPassword()
{
    QSqlDatabase db = server_.connection(QStringLiteral("wrong"));
    db.setPassword(server_.password + QLatin1Char('x'));
    QVERIFY(!db.open());
    QVERIFY(db.lastError().isValid());
}

void TestPgServer::doublesRoundTripBitForBit_data()
{
    QTest::addColumn<double>("value");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("one third") << 1.0 / 3.0;
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("pressure coefficient") << 3150.0000000000005;
    QTest::newRow("exposure coefficient") << 305.20000000000005;
    QTest::newRow("next after 1") << std::nextafter(1.0, 2.0);
    QTest::newRow("large take") << 123456789.12345678;
    QTest::newRow("smallest normal") << DBL_MIN;
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min();
    QTest::newRow("largest") << DBL_MAX;
    QTest::newRow("negative tiny") << -1.2345678901234567e-300;
    QTest::newRow("infinity") << inf;
    QTest::newRow("negative infinity") << -inf;
}

void TestPgServer::doublesRoundTripBitForBit()
{
    QFETCH(double, value);
    QSqlDatabase db = server_.connection(QStringLiteral("doubles"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("CREATE TEMPORARY TABLE t (v double precision)")));
    // Qt's driver writes a bound double as decimal text and drops the sign of a negative
    // zero (so does QString::number); bound as the shortest text that reads back as the same
    // double and cast by the server, every double arrives as it is. That is how a ledger on
    // the server binds its doubles.
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (v) VALUES (CAST(? AS double precision))")));
    char digits[32];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    QVERIFY(written.ec == std::errc());
    q.addBindValue(QString::fromLatin1(digits, int(written.ptr - digits)));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));

    // Read as the driver gives it, and as the server compares it: the value bound is the
    // value stored, not one that merely prints alike.
    // The bits the server keeps, big-endian as float8send gives them.
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    QVERIFY(q.exec(QStringLiteral("SELECT encode(float8send(v), 'hex') FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("%1").arg(bits, 16, 16, QLatin1Char('0')));

    // Read back as the driver gives it.
    QVERIFY(q.exec(QStringLiteral("SELECT v FROM t")));
    QVERIFY(q.next());
    SKR_COMPARE_BITS(q.value(0).toDouble(), value);
}

void TestPgServer::textIsBoundNeverSpliced_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quote") << QStringLiteral("O'Brien's crew");
    QTest::newRow("statement") << QStringLiteral("x'); DROP TABLE t; --");
    QTest::newRow("backslash") << QStringLiteral("C:\\blasts\\2026");
    QTest::newRow("unicode") << QStringLiteral("Rivière µPa — 鮭");
    QTest::newRow("empty") << QString(QLatin1String(""));
}

void TestPgServer::textIsBoundNeverSpliced()
{
    QFETCH(QString, text);
    QSqlDatabase db = server_.connection(QStringLiteral("text"));
    QVERIFY2(db.open(), qPrintable(db.lastError().text()));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("CREATE TEMPORARY TABLE t (s text NOT NULL)")));
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (s) VALUES (?)")));
    q.addBindValue(text);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("SELECT s, count(*) OVER () FROM t")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), text);
    QCOMPARE(q.value(1).toInt(), 1);
}

SKR_CORE_TEST_MAIN(TestPgServer)
#include "tst_pgserver.moc"
