// Measured pressures read from typed or pasted text: the separators a spreadsheet or a hand
// uses, a heading, blank lines, and every line that cannot be read named by its number; the
// samples written back read as the same doubles.
#include "ledger/pressuresampletext.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>

class TestPressureSampleText : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void read_data();
    void read();
    void decimalComma_data();
    void decimalComma();
    void writeReadsBack();
};

void TestPressureSampleText::read_data()
{
    QTest::addColumn<QString>("text");
    // The samples read, three numbers each, and the line each came from.
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<QList<int>>("lines");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("tabs") << "10\t100\t50.5\n20\t200\t30\n"
                          << QList<double>{10, 100, 50.5, 20, 200, 30} << QList<int>{1, 2}
                          << QStringList();
    QTest::newRow("commas and spaces")
        << "10, 100, 50.5\n20 ,200,30" << QList<double>{10, 100, 50.5, 20, 200, 30}
        << QList<int>{1, 2} << QStringList();
    QTest::newRow("semicolons") << "0.5;12.25;1e3\n"
                                << QList<double>{0.5, 12.25, 1000} << QList<int>{1}
                                << QStringList();
    QTest::newRow("spaces") << "  10   100\t\n"
                            << QList<double>{} << QList<int>{}
                            << QStringList{"Line 1: expected three numbers."};
    QTest::newRow("runs of spaces")
        << "  10   100  50.5  \n"
        << QList<double>{10, 100, 50.5} << QList<int>{1} << QStringList();
    QTest::newRow("heading, Windows line ends")
        << "Charge (lb)\tDistance (ft)\tPressure (psi)\r\n10\t100\t50.5\r\n"
        << QList<double>{10, 100, 50.5} << QList<int>{2} << QStringList();
    QTest::newRow("blank lines") << "\n10,100,50.5\n\n   \n20,200,30\n\n"
                                 << QList<double>{10, 100, 50.5, 20, 200, 30} << QList<int>{2, 5}
                                 << QStringList();
    QTest::newRow("empty cells after a row")
        << "10\t100\t50\t\t\n"
        << QList<double>{10, 100, 50} << QList<int>{1} << QStringList();
    QTest::newRow("words after the first line") << "10,100,50\nW,R,P\n"
                                                << QList<double>{10, 100, 50} << QList<int>{1}
                                                << QStringList{"Line 2: \"W\" is not a number."};
    QTest::newRow("every bad line named, the good ones kept")
        << "10,100\n10,100,50\n1,2,3,4\n10,abc,5\n10,inf,5\n10;1e400;5\n10\t\t5\n"
        << QList<double>{10, 100, 50} << QList<int>{2}
        << QStringList{"Line 1: expected three numbers.",    "Line 3: expected three numbers.",
                       "Line 4: \"abc\" is not a number.",   "Line 5: \"inf\" is not a number.",
                       "Line 6: \"1e400\" is not a number.", "Line 7: \"\" is not a number."};
    QTest::newRow("no group separators")
        << "1,000\t100\t5\n1 000;100;5\n"
        << QList<double>{} << QList<int>{}
        << QStringList{"Line 1: \"1,000\" is not a number.", "Line 2: \"1 000\" is not a number."};
    QTest::newRow("heading naming a gauge")
        << "Gauge 1,W^(1/3)/R,P (psi)\n1,2,3\n"
        << QList<double>{1, 2, 3} << QList<int>{2} << QStringList();
    QTest::newRow("a number is no heading")
        << "1,Distance,Pressure\n"
        << QList<double>{} << QList<int>{} << QStringList{"Line 1: \"Distance\" is not a number."};
    QTest::newRow("nothing") << "\n \n" << QList<double>{} << QList<int>{} << QStringList();
}

void TestPressureSampleText::read()
{
    QFETCH(QString, text);
    QFETCH(QList<double>, numbers);
    QFETCH(QList<int>, lines);
    QFETCH(QStringList, errors);

    const PressureSampleText::Reading reading = PressureSampleText::read(text);
    QCOMPARE(reading.errors, errors);
    QCOMPARE(reading.ok(), errors.isEmpty());
    QCOMPARE(QList<int>(reading.lines.begin(), reading.lines.end()), lines);
    QCOMPARE(reading.samples.size() * 3, numbers.size());
    for (int i = 0; i < reading.samples.size(); ++i) {
        SKR_COMPARE_BITS(reading.samples.at(i).chargeWeight, numbers.at(3 * i));
        SKR_COMPARE_BITS(reading.samples.at(i).distance, numbers.at(3 * i + 1));
        SKR_COMPARE_BITS(reading.samples.at(i).pressure, numbers.at(3 * i + 2));
    }
}

void TestPressureSampleText::decimalComma_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("numbers");
    QTest::addColumn<QStringList>("errors");

    QTest::newRow("German, tabs") << "de_DE"
                                  << "10,5\t100\t2.5\n"
                                  << QList<double>{10.5, 100, 2.5} << QStringList();
    QTest::newRow("German, semicolons") << "de_DE"
                                        << "10,5; 100; 2,25\n"
                                        << QList<double>{10.5, 100, 2.25} << QStringList();
    // Commas separate the fields: no decimal comma can be told from them.
    QTest::newRow("German, commas")
        << "de_DE"
        << "10,5,100,2\n"
        << QList<double>{} << QStringList{"Line 1: expected three numbers."};
    QTest::newRow("German, both marks")
        << "de_DE"
        << "1.000,5\t100\t2\n"
        << QList<double>{} << QStringList{"Line 1: \"1.000,5\" is not a number."};
    QTest::newRow("English, tabs")
        << "en_US"
        << "10,5\t100\t2.5\n"
        << QList<double>{} << QStringList{"Line 1: \"10,5\" is not a number."};
}

void TestPressureSampleText::decimalComma()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(QList<double>, numbers);
    QFETCH(QStringList, errors);

    QLocale::setDefault(QLocale(locale));
    const PressureSampleText::Reading reading = PressureSampleText::read(text);
    QCOMPARE(reading.errors, errors);
    QCOMPARE(reading.samples.size() * 3, numbers.size());
    for (int i = 0; i < reading.samples.size(); ++i) {
        SKR_COMPARE_BITS(reading.samples.at(i).chargeWeight, numbers.at(3 * i));
        SKR_COMPARE_BITS(reading.samples.at(i).distance, numbers.at(3 * i + 1));
        SKR_COMPARE_BITS(reading.samples.at(i).pressure, numbers.at(3 * i + 2));
    }
}

void TestPressureSampleText::writeReadsBack()
{
    const QVector<PressureSample> samples{{0.1 + 0.2, 1.0 / 3.0, 3150.0000000000005},
                                          {250, 12.5, 1e-7},
                                          {123456789.125, 0.3048, 6.894757293168361}};
    const QString text = PressureSampleText::write(samples);
    QVERIFY(text.startsWith(QStringLiteral("0.30000000000000004\t0.3333333333333333\t")));
    QVERIFY(text.endsWith(QLatin1Char('\n')));
    QCOMPARE(text.count(QLatin1Char('\n')), 3);
    const QString withHeading = PressureSampleText::write(samples, true);
    QCOMPARE(withHeading.section(QLatin1Char('\n'), 0, 0),
             QStringLiteral("Charge Weight per Delay (lb)\tDistance (ft)\tPeak Pressure (psi)"));
    // In any locale the numbers keep their decimal point and read back to the last bit.
    for (const char *name : {"C", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(name)));
        QCOMPARE(PressureSampleText::write(samples), text);
        for (const QString &written : {text, withHeading}) {
            const PressureSampleText::Reading reading = PressureSampleText::read(written);
            QVERIFY(reading.ok());
            QCOMPARE(reading.samples.size(), samples.size());
            for (int i = 0; i < samples.size(); ++i) {
                SKR_COMPARE_BITS(reading.samples.at(i).chargeWeight, samples.at(i).chargeWeight);
                SKR_COMPARE_BITS(reading.samples.at(i).distance, samples.at(i).distance);
                SKR_COMPARE_BITS(reading.samples.at(i).pressure, samples.at(i).pressure);
            }
        }
    }
}

SKR_CORE_TEST_MAIN(TestPressureSampleText)
#include "tst_pressuresampletext.moc"
