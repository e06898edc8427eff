#include "ledger/analysisinputs.h"

#include "defaultinputs.h"
#include "freshhome.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

// The Bins line of the summary, as printf would print it in the C locale.
QString printfBinsValue(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return QString::fromLatin1(buffer);
}

QString binsLine(const AnalysisInputs &in)
{
    const QStringList lines = in.summaryText().split(QLatin1Char('\n'));
    return lines.size() > 9 ? lines.at(9) : QString();
}

} // namespace

class TestAnalysisInputs : public QObject
{
    Q_OBJECT

private slots:
    void init() { std::setlocale(LC_NUMERIC, "C"); }

    void defaultSummary()
    {
        QString bins;
        for (int i = 0; i < 100; ++i)
            bins += i == 0 ? QStringLiteral("5") : QStringLiteral(",5");
        const QString expected = QStringLiteral("Pressure Load (psi): 20\n"
                                                "Pressure Distance (ft): 140\n"
                                                "Species Proportion: 0.005\n"
                                                "Fish Speed (ft/s): 2.46\n"
                                                "Probability of Mortality - Intercept: -15.7897\n"
                                                "Probability of Mortality - Slope: 0.19488\n"
                                                "Number of Cross-River Bins: 100\n"
                                                "Number of Downriver Bins: 1\n"
                                                "Bin Size (ft): 1\n"
                                                "Bins: ") +
                                 bins + QStringLiteral("\n");
        QCOMPARE(defaultInputs().summaryText(), expected);
    }

    void lineStructure()
    {
        AnalysisInputs in = defaultInputs();
        in.binFlux = {2, 2, 2, 7};
        in.downriverBinsCount = 12;
        in.binSize = 2.5;
        const QString text = in.summaryText();
        QVERIFY(text.endsWith(QLatin1Char('\n')));
        QCOMPARE(text.count(QLatin1Char('\n')), 10);
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.at(6), QStringLiteral("Number of Cross-River Bins: 4"));
        QCOMPARE(lines.at(7), QStringLiteral("Number of Downriver Bins: 12"));
        QCOMPARE(lines.at(8), QStringLiteral("Bin Size (ft): 2.5"));
        QCOMPARE(lines.at(9), QStringLiteral("Bins: 2,2,2,7"));
    }

    void emptyFlux()
    {
        AnalysisInputs in = defaultInputs();
        in.binFlux.clear();
        const QStringList lines = in.summaryText().split(QLatin1Char('\n'));
        QCOMPARE(lines.at(6), QStringLiteral("Number of Cross-River Bins: 0"));
        QCOMPARE(lines.at(9), QStringLiteral("Bins: "));
    }

    void numberFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("integer") << 20.0 << "20";
        QTest::newRow("negative") << -15.7897 << "-15.7897";
        QTest::newRow("rounded to six digits") << 0.35991833 << "0.359918";
        QTest::newRow("trailing zeros dropped") << 2.0000005 << "2";
        QTest::newRow("six digit integer") << 123456.0 << "123456";
        QTest::newRow("seven digit integer") << 1234567.0 << "1.23457e+06";
        QTest::newRow("million") << 1e6 << "1e+06";
        QTest::newRow("ten thousandth") << 0.0001 << "0.0001";
        QTest::newRow("hundred thousandth") << 0.00001 << "1e-05";
        QTest::newRow("tiny") << 4.9e-324 << "4.94066e-324";
        QTest::newRow("huge") << 1.7976931348623157e308 << "1.79769e+308";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "-0";
        QTest::newRow("infinity") << inf << "inf";
        QTest::newRow("negative infinity") << -inf << "-inf";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "nan";
    }

    // Each double of the summary is written exactly as printf's %g does.
    void numberFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(printfBinsValue(value), expected);
        AnalysisInputs in;
        in.binFlux = {value};
        QCOMPARE(binsLine(in), QStringLiteral("Bins: ") + expected);
        in.pressureLoad = value;
        QCOMPARE(in.summaryText().section(QLatin1Char('\n'), 0, 0),
                 QStringLiteral("Pressure Load (psi): ") + expected);
    }

    // The application object sets the process locale from the environment; a locale with
    // a decimal comma must not leak into the report.
    void independentOfProcessLocale()
    {
        QTemporaryDir localeDir;
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
            // Not installed: build it into a folder of the test's own.
            QProcess localedef;
            localedef.start(QStringLiteral("localedef"),
                            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                             QStringLiteral("UTF-8"),
                             localeDir.filePath(QStringLiteral("de_DE.UTF-8"))});
            if (!localedef.waitForFinished(120000) || localedef.exitCode() != 0)
                QSKIP("No locale with a decimal comma is available");
            qputenv("LOCPATH", QFile::encodeName(localeDir.path()));
            const bool set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
            qunsetenv("LOCPATH");
            if (!set)
                QSKIP("No locale with a decimal comma is available");
        }
        const QString printfText = printfBinsValue(0.005);
        const QString text = defaultInputs().summaryText();
        std::setlocale(LC_NUMERIC, "C");
        QCOMPARE(printfText, QStringLiteral("0,005"));
        QVERIFY(text.contains(QStringLiteral("Species Proportion: 0.005\n")));
        QVERIFY(text.contains(QStringLiteral("Fish Speed (ft/s): 2.46\n")));
    }
};

SKR_CORE_TEST_MAIN(TestAnalysisInputs)
#include "tst_analysisinputs.moc"
