// The written forms of a take, a moment and the permit, without a window: a take with 8
// decimals (and its unit), a moment in UTC and saying so, the season against the permit with
// a zero-take permit and no limit told apart, and no negative remainder.
#include "ledger/dateformat.h"
#include "ledger/permittext.h"
#include "ledger/taketext.h"

#include "freshhome.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

#include <limits>

class TestTakeText : public QObject
{
    Q_OBJECT

private slots:
    void take_data();
    void take();
    void moment_data();
    void moment();
    void permit_data();
    void permit();
};

void TestTakeText::take_data()
{
    QTest::addColumn<double>("take");
    QTest::addColumn<QString>("shown");
    QTest::newRow("many digits") << 0.3599183325926112 << "0.35991833";
    QTest::newRow("whole") << 3.2 << "3.20000000";
    QTest::newRow("large") << 1234567.891234567 << "1234567.89123457";
    QTest::newRow("tiny") << 0.000012345678901 << "0.00001235";
    QTest::newRow("zero") << 0.0 << "0.00000000";
}

void TestTakeText::take()
{
    QFETCH(double, take);
    QFETCH(QString, shown);
    // The same in every locale: no decimal comma, no group separator.
    for (const char *name : {"C", "de_DE", "en_GB", "fr_FR"}) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        QCOMPARE(TakeText::shown(take), shown);
        QCOMPARE(TakeText::withUnit(take), shown + QStringLiteral(" fish"));
    }
    QLocale::setDefault(QLocale::c());
    QCOMPARE(TakeText::columnName(), QStringLiteral("Daily Take"));
}

void TestTakeText::moment_data()
{
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTC") << "2026-12-16T14:03:22Z"
                         << "2026-12-16 14:03:22 UTC";
    QTest::newRow("with an offset") << "2026-12-16T15:03:22+01:00"
                                    << "2026-12-16 14:03:22 UTC";
    QTest::newRow("without an offset") << "2026-12-16T14:03:22"
                                       << "2026-12-16 14:03:22 UTC";
    QTest::newRow("across midnight") << "2026-12-17T00:30:00+02:00"
                                     << "2026-12-16 22:30:00 UTC";
    QTest::newRow("no moment") << "yesterday"
                               << "yesterday";
    QTest::newRow("empty") << ""
                           << "";
}

void TestTakeText::moment()
{
    QFETCH(QString, kept);
    QFETCH(QString, shown);
    QCOMPARE(DateFormat::time(kept), shown);
}

void TestTakeText::permit_data()
{
    const double none = PermitText::noLimit();
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("allowed");
    QTest::addColumn<QString>("authorized");
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("exceeded");
    QTest::newRow("no limit") << 12.5 << none << "Authorized take: no limit set"
                              << "Used: 12.50000000 fish"
                              << "Remaining: no limit set" << false;
    QTest::newRow("within") << 12.5 << 50.0 << "Authorized take: 50.00000000 fish"
                            << "Used: 12.50000000 fish (25.0 %)"
                            << "Remaining: 37.50000000 fish" << false;
    QTest::newRow("at it") << 50.0 << 50.0 << "Authorized take: 50.00000000 fish"
                           << "Used: 50.00000000 fish (100.0 %)"
                           << "Remaining: 0.00000000 fish" << false;
    QTest::newRow("above by a third") << 998.165 << 750.5 << "Authorized take: 750.50000000 fish"
                                      << "Used: 998.16500000 fish (133.0 %)"
                                      << "Exceeded by 247.66500000 fish" << true;
    QTest::newRow("zero-take permit, nothing")
        << 0.0 << 0.0 << "Authorized take: 0.00000000 fish"
        << "Used: 0.00000000 fish (the permit allows no take)"
        << "Remaining: 0.00000000 fish" << false;
    QTest::newRow("zero-take permit, a take") << 0.25 << 0.0 << "Authorized take: 0.00000000 fish"
                                              << "Used: 0.25000000 fish (the permit allows no take)"
                                              << "Exceeded by 0.25000000 fish" << true;
}

void TestTakeText::permit()
{
    QFETCH(double, total);
    QFETCH(double, allowed);
    QFETCH(QString, authorized);
    QFETCH(QString, used);
    QFETCH(QString, remaining);
    QFETCH(bool, exceeded);
    QCOMPARE(PermitText::authorized(allowed), authorized);
    QCOMPARE(PermitText::used(total, allowed), used);
    QCOMPARE(PermitText::remaining(total, allowed), remaining);
    QCOMPARE(PermitText::isExceeded(total, allowed), exceeded);
    QCOMPARE(PermitText::isLimit(allowed), allowed < PermitText::noLimit());
}

SKR_CORE_TEST_MAIN(TestTakeText)
#include "tst_taketext.moc"
