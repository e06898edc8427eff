// The explosives the charge route offers, with their TNT equivalence.

#include "ledger/explosives.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QTest>

#include <cmath>

class TestExplosives : public QObject
{
    Q_OBJECT

private slots:
    void factors_data();
    void factors();
    void listStartsWithTnt();
    void unknownNameHasNoFactor();
};

void TestExplosives::factors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("factor");
    QTest::newRow("TNT") << "TNT" << 1.0;
    QTest::newRow("emulsion") << "Emulsion" << 0.90;
    QTest::newRow("ANFO") << "ANFO" << 0.82;
    QTest::newRow("C-4") << "C-4" << 1.34;
    QTest::newRow("dynamite 40") << "Dynamite, 40% straight" << 0.65;
    QTest::newRow("dynamite 60") << "Dynamite, 60% straight" << 0.83;
}

void TestExplosives::factors()
{
    QFETCH(QString, name);
    QFETCH(double, factor);
    QVERIFY(Explosives::contains(name));
    SKR_COMPARE_BITS(Explosives::factorOf(name), factor);
}

// TNT is the reference of the law and the form's default explosive; every name is listed once
// and every factor is a usable positive number.
void TestExplosives::listStartsWithTnt()
{
    const QVector<Explosives::Explosive> &all = Explosives::all();
    QCOMPARE(all.size(), 6);
    QCOMPARE(all.front().name, QStringLiteral("TNT"));
    SKR_COMPARE_BITS(all.front().tntFactor, 1.0);
    QStringList names = Explosives::names();
    QCOMPARE(names.size(), all.size());
    QCOMPARE(names.removeDuplicates(), qsizetype(0));
    for (const Explosives::Explosive &explosive : all)
        QVERIFY2(explosive.tntFactor > 0 && std::isfinite(explosive.tntFactor),
                 qPrintable(explosive.name));
}

void TestExplosives::unknownNameHasNoFactor()
{
    QVERIFY(!Explosives::contains(QStringLiteral("tnt")));
    QVERIFY(std::isnan(Explosives::factorOf(QStringLiteral("Black powder"))));
    QVERIFY(std::isnan(Explosives::factorOf(QString())));
}

SKR_CORE_TEST_MAIN(TestExplosives)
#include "tst_explosives.moc"
