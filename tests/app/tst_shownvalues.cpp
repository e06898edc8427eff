// A blast's date and take read the same wherever the window shows them, in every locale: the
// form's date field and the results table as MM/dd/yyyy with a four-digit year, every other
// place as yyyy-MM-dd, moments in UTC and saying so; a take with 8 decimals and its unit
// everywhere but the inputs pane, which keeps every digit; and one name for the take's column.
#include "app/permitbar.h"
#include "app/resultinputspane.h"
#include "app/seasonchart.h"
#include "app/seasonreport.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/removedtakesmodel.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QLocale>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>

class TestShownValues : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dateAndTakeReadTheSameEverywhere_data();
    void dateAndTakeReadTheSameEverywhere();

private:
    QLocale savedLocale_;
};

void TestShownValues::initTestCase()
{
    savedLocale_ = QLocale();
}

void TestShownValues::init()
{
    QVERIFY(enterNewHome());
}

void TestShownValues::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
    QLocale::setDefault(savedLocale_);
}

void TestShownValues::dateAndTakeReadTheSameEverywhere_data()
{
    QTest::addColumn<QString>("locale");
    // 7 October: read as 10 July where the day comes first, were the locale's form used.
    QTest::newRow("en_GB") << "en_GB";
    QTest::newRow("de_DE") << "de_DE";
    QTest::newRow("en_US") << "en_US";
    QTest::newRow("fr_FR") << "fr_FR";
}

void TestShownValues::dateAndTakeReadTheSameEverywhere()
{
    QFETCH(QString, locale);
    QLocale::setDefault(QLocale(locale));
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    TakeModel *takes = window_->takesModel();
    QVERIFY(takes);
    const QString shown = QStringLiteral("10/07/2026");
    const QString stored = QStringLiteral("2026-10-07");
    const QRegularExpression moment(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC$"));

    // The form: the results table's form, whatever the locale's own.
    SKRConfigWidget *form = window_->configWidget();
    form->blastDateEdit_->setDate(QDate(2026, 10, 7));
    form->blastNumberSpin_->setValue(3);
    QCOMPARE(form->blastDateEdit_->displayFormat(), QStringLiteral("MM/dd/yyyy"));
    QCOMPARE(form->blastDateEdit_->text(), shown);

    window_->onCompute();
    QCOMPARE(takes->rowCount(), 1);
    const double take = takes->index(0, TakeModel::TAKE).data(Qt::EditRole).toDouble();
    const QString digits = QString::number(take, 'f', 8);
    const QString fish = digits + QStringLiteral(" fish");
    QVERIFY(take > 0);

    // The results table: its date form, its take with 8 decimals; the take's column name.
    QCOMPARE(takes->index(0, TakeModel::DATE).data().toString(), shown);
    QCOMPARE(takes->index(0, TakeModel::TAKE).data().toString(), digits);
    const QString column = takes->headerData(TakeModel::TAKE, Qt::Horizontal).toString();
    QCOMPARE(column, QStringLiteral("Daily Take"));

    // The status line and the permit bar.
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("Stored blast 3 of %1: take %2").arg(stored, fish));
    QCOMPARE(window_->permitBar()->usedText(), QStringLiteral("Used: ") + fish);

    // The inputs pane: the stored date, every digit of the take, the moment in UTC.
    window_->takesView()->selectRow(0);
    const QStringList pane = window_->inputsPane()->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(pane.value(0), QStringLiteral("Blast: %1 #3").arg(stored));
    QCOMPARE(pane.value(1),
             QStringLiteral("%1: %2 fish").arg(column).arg(ResultInputsPane::exactNumber(take)));
    QVERIFY2(moment.match(pane.value(2).section(QStringLiteral(": "), 1)).hasMatch(),
             qPrintable(pane.value(2)));

    // The season chart: its tooltip and the bars' name.
    window_->onShowSeasonChart();
    auto *chart = window_->findChild<SeasonChart *>();
    QVERIFY(chart);
    QCOMPARE(chart->dayText(0),
             QStringLiteral("%1, blast 3\n%2: %3\nCumulative take: %3").arg(stored, column, fish));
    QCOMPARE(chart->view()->chart()->series().first()->name(), column + QStringLiteral(" (fish)"));

    // The season report.
    SeasonReport::Contents contents;
    contents.madeAt = QDateTime::currentDateTimeUtc();
    QVERIFY(SeasonReport::read(*takes, {}, &contents));
    const QStringList report = SeasonReport(contents).plainText().split(QLatin1Char('\n'));
    QVERIFY(report.contains(QStringLiteral("First blast: ") + stored));
    QVERIFY(report.contains(column + QStringLiteral(" (fish)")));
    QVERIFY(report.contains(digits));
    QVERIFY(report.contains(QStringLiteral("%1, blast 3: daily take %2").arg(stored, fish)));
    QVERIFY(moment.match(report.value(3).section(QStringLiteral(": "), 1)).hasMatch());

    // The overwrite question, then the removed result's window.
    boxes_.answers = {QMessageBox::Yes};
    window_->onCompute();
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen.first().text,
             QStringLiteral("Overwrite existing result for %1?").arg(stored));
    QCOMPARE(boxes_.seen.first().informativeText,
             QStringLiteral("Blast %1 #3: stored take %2, new take %2.").arg(stored, fish));
    window_->showRemovedAction()->trigger();
    QAbstractItemModel *removed = window_->removedView()->model();
    QCOMPARE(removed->rowCount(), 1);
    QCOMPARE(removed->index(0, RemovedTakesModel::DATE).data().toString(), stored);
    QCOMPARE(removed->index(0, RemovedTakesModel::TAKE).data().toString(), digits);
    QCOMPARE(removed->index(0, RemovedTakesModel::CUMULATIVE).data().toString(), digits);
    for (int column : {int(RemovedTakesModel::REMOVED_AT), int(RemovedTakesModel::FIRST_INPUT)}) {
        const QString text = removed->index(0, column).data().toString();
        QVERIFY2(moment.match(text).hasMatch(), qPrintable(text));
    }
}

SKR_TEST_MAIN(TestShownValues)
#include "tst_shownvalues.moc"
