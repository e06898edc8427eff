// The permit in the window: the question before a store that goes above the authorized take,
// what the report says when the answer is No, the bar above the results table following the
// ledger, and the season chart's limit line following the authorized take.

#include "app/permitbar.h"
#include "app/seasonchart.h"
#include "app/skrwindow.h"
#include "bitcompare.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMdiSubWindow>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QUndoStack>

class TestPermitWindow : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void questionBeforeStore_data();
    void questionBeforeStore();
    void declinedStoreIsReported();
    void barFollowsTheLedger();
    void closedBarCatchesUp();
    void chartLineFollowsTheLimit();
    void resetKeepsThePermit_data();
    void resetKeepsThePermit();

private:
    // Types the authorized take with No limit unchecked; a null text checks No limit.
    void setLimit(const QString &text)
    {
        PermitBar *bar = window_->permitBar();
        if (bar->noLimitBox()->isChecked() != text.isNull())
            bar->noLimitBox()->click();
        if (text.isNull())
            return;
        QLineEdit *edit = bar->limitEdit();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    double total() const { return window_->takesModel()->cumulativeTotal(); }
};

void TestPermitWindow::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->takesModel());
    QVERIFY(window_->permitBar());
}

void TestPermitWindow::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

// A ledger of 2 + 3 = 5 fish; the new result is blast 2 of 1 May with a take of 4 (a new
// blast, or the replacement of the stored one of 3).
void TestPermitWindow::questionBeforeStore_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<bool>("replaces");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<double>("totalAfter");
    QTest::addColumn<int>("count");

    const QString above = QStringLiteral("This result brings the cumulative take to %1, above "
                                         "the authorized take of %2. Store it?");
    const auto fish = [](double take) { return QString::number(take, 'f', 8) + " fish"; };
    QTest::newRow("no limit: no question")
        << QString() << false << QMessageBox::No << QString() << int(SKRWindow::STORED) << 9.0 << 3;
    QTest::newRow("within the limit")
        << "9" << false << QMessageBox::No << QString() << int(SKRWindow::STORED) << 9.0 << 3;
    QTest::newRow("above, Yes") << "8.5" << false << QMessageBox::Yes
                                << above.arg(fish(9), fish(8.5)) << int(SKRWindow::STORED) << 9.0
                                << 3;
    QTest::newRow("above, No") << "8.5" << false << QMessageBox::No << above.arg(fish(9), fish(8.5))
                               << int(SKRWindow::DECLINED_OVER_LIMIT) << 5.0 << 2;
    // The replaced take leaves the total: 2 + 4 = 6.
    QTest::newRow("replace within")
        << "6" << true << QMessageBox::No << QString() << int(SKRWindow::STORED) << 6.0 << 2;
    QTest::newRow("replace above, No")
        << "5.5" << true << QMessageBox::No << above.arg(fish(6), fish(5.5))
        << int(SKRWindow::DECLINED_OVER_LIMIT) << 5.0 << 2;
    QTest::newRow("already above, Yes")
        << "1" << false << QMessageBox::Yes << above.arg(fish(9), fish(1)) << int(SKRWindow::STORED)
        << 9.0 << 3;
    // A permit of 0 allows no take: any positive take is above it.
    QTest::newRow("zero-take permit, No")
        << "0" << false << QMessageBox::No << above.arg(fish(9), fish(0))
        << int(SKRWindow::DECLINED_OVER_LIMIT) << 5.0 << 2;
    QTest::newRow("zero-take permit, Yes")
        << "0" << false << QMessageBox::Yes << above.arg(fish(9), fish(0)) << int(SKRWindow::STORED)
        << 9.0 << 3;
}

void TestPermitWindow::questionBeforeStore()
{
    QFETCH(QString, limit);
    QFETCH(bool, replaces);
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(QString, question);
    QFETCH(int, outcome);
    QFETCH(double, totalAfter);
    QFETCH(int, count);

    QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 1, 2.0), SKRWindow::STORED);
    QCOMPARE(window_->recordResult(QDate(2009, 5, replaces ? 1 : 2), replaces ? 2 : 1, 3.0),
             SKRWindow::STORED);
    setLimit(limit);
    boxes_.seen.clear();
    // The replace question, when there is one, is answered Yes.
    if (replaces)
        boxes_.answers.append(QMessageBox::Yes);
    boxes_.answers.append(answer);

    QCOMPARE(int(window_->recordResult(QDate(2009, 5, 1), 2, 4.0)), outcome);

    const QList<SeenBox> seen = boxes_.seen.mid(replaces ? 1 : 0);
    if (question.isEmpty()) {
        QVERIFY(seen.isEmpty());
    } else {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().icon, QMessageBox::Question);
        QCOMPARE(seen.first().title, QStringLiteral("Shock Ledger"));
        QCOMPARE(seen.first().text, question);
        QCOMPARE(seen.first().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!seen.first().hasDefaultButton);
        // The facts below it: the blast, its take and by how much the limit would be exceeded.
        QVERIFY2(seen.first().informativeText.startsWith(
                     QStringLiteral("Blast 2009-05-01 #2: take 4.00000000 fish; the authorized "
                                    "take would be exceeded by ")),
                 qPrintable(seen.first().informativeText));
    }
    SKR_COMPARE_BITS(total(), totalAfter);
    QCOMPARE(window_->takesModel()->storedCount(), count);
}

// Run Analysis declined at the question: nothing is stored, and the report says why.
void TestPermitWindow::declinedStoreIsReported()
{
    setLimit(QStringLiteral("0.000001"));
    boxes_.answers = {QMessageBox::No};
    window_->onCompute();
    QCOMPARE(boxes_.seen.size(), 1);
    QVERIFY(boxes_.seen.first().text.startsWith(
        QStringLiteral("This result brings the cumulative take to ")));
    QCOMPARE(window_->takesModel()->storedCount(), 0);
    QCOMPARE(window_->outputs.at(window_->outputs.size() - 2).second,
             QStringLiteral("Not stored: it would bring the cumulative take above the "
                            "authorized take."));

    // Yes stores it, with no note.
    window_->outputs.clear();
    boxes_.answers = {QMessageBox::Yes};
    window_->onCompute();
    QCOMPARE(window_->takesModel()->storedCount(), 1);
    for (const auto &line : window_->outputs)
        QVERIFY(!line.second.startsWith(QStringLiteral("Not stored")));
}

// The bar shows the ledger's total after every store, delete, clear and undo.
void TestPermitWindow::barFollowsTheLedger()
{
    setLimit(QStringLiteral("10"));
    PermitBar *bar = window_->permitBar();
    QCOMPARE(bar->usedText(), QStringLiteral("Used: 0.00000000 fish (0.0 %)"));

    QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 1, 2.5), SKRWindow::STORED);
    QCOMPARE(window_->recordResult(QDate(2009, 5, 2), 1, 5.0), SKRWindow::STORED);
    QCOMPARE(bar->usedText(), QStringLiteral("Used: 7.50000000 fish (75.0 %)"));
    QCOMPARE(bar->remainingText(), QStringLiteral("Remaining: 2.50000000 fish"));

    boxes_.answers = {QMessageBox::Yes};
    QCOMPARE(window_->recordResult(QDate(2009, 4, 30), 1, 4.0), SKRWindow::STORED);
    QCOMPARE(bar->usedText(), QStringLiteral("Used: 11.50000000 fish (115.0 %)"));
    QCOMPARE(bar->remainingText(), QStringLiteral("Exceeded by 1.50000000 fish"));
    QVERIFY(bar->isOver());

    window_->takesView()->selectRow(0);
    window_->onDeleteRows();
    SKR_COMPARE_BITS(bar->total(), 7.5);
    QVERIFY(!bar->isOver());

    window_->onClearResults(false);
    SKR_COMPARE_BITS(bar->total(), 0.0);

    window_->undoStack()->undo();
    SKR_COMPARE_BITS(bar->total(), 7.5);
    window_->undoStack()->undo();
    SKR_COMPARE_BITS(bar->total(), 11.5);
}

void TestPermitWindow::chartLineFollowsTheLimit()
{
    QCOMPARE(window_->recordResult(QDate(2009, 5, 1), 1, 2.5), SKRWindow::STORED);
    window_->onShowSeasonChart();
    auto *chart = window_->findChild<SeasonChart *>();
    QVERIFY(chart);
    // The legend names the line only while there is one.
    const auto limitInLegend = [chart] {
        const QList<QLegendMarker *> markers =
            chart->view()->chart()->legend()->markers(chart->limitSeries());
        return markers.size() == 1 && markers.first()->isVisible();
    };
    QVERIFY(chart->limitSeries()->points().isEmpty());
    QVERIFY(!limitInLegend());

    setLimit(QStringLiteral("40"));
    QVERIFY(!chart->limitSeries()->points().isEmpty());
    for (const QPointF &point : chart->limitSeries()->points())
        QCOMPARE(point.y(), 40.0);
    QVERIFY(limitInLegend());

    setLimit(QString());
    QVERIFY(chart->limitSeries()->points().isEmpty());
    QVERIFY(!limitInLegend());
}

// Reset All Input to Defaults takes back the blast inputs only: the permit stays, and the bar
// goes on showing it.
void TestPermitWindow::resetKeepsThePermit_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("zero-take permit") << "0";
    QTest::newRow("a limit") << "40";
}

void TestPermitWindow::resetKeepsThePermit()
{
    QFETCH(QString, limit);
    setLimit(limit);
    PermitBar *bar = window_->permitBar();
    QVERIFY(PermitBar::hasLimit());
    QVERIFY(!bar->noLimitBox()->isChecked());
    const QString remaining = bar->remainingText();
    boxes_.answers = {QMessageBox::Yes};
    window_->onResetSettings();
    QVERIFY(PermitBar::hasLimit());
    QVERIFY(!bar->noLimitBox()->isChecked());
    QVERIFY(bar->limitEdit()->isEnabled());
    QCOMPARE(bar->limitEdit()->text(), limit);
    QCOMPARE(bar->remainingText(), remaining);
    QVERIFY(remaining != QStringLiteral("Remaining: no limit set"));
}

// The bar of a closed results window reads nothing as the ledger changes; shown again, it
// shows the ledger as it is.
void TestPermitWindow::closedBarCatchesUp()
{
    setLimit(QStringLiteral("10"));
    PermitBar *bar = window_->permitBar();
    window_->showSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    QVERIFY(bar->isVisible());
    QMdiSubWindow *results = window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    QVERIFY(results->close());
    QVERIFY(!bar->isVisible());

    TakeModel *takes = window_->takesModel();
    QVERIFY(takes->storeResult(QDate(2009, 5, 1), 1, 2.5));
    QVERIFY(takes->storeResult(QDate(2009, 5, 2), 1, 9.0));
    QVERIFY(takes->removeResults({0}));
    QCOMPARE(bar->usedText(), QStringLiteral("Used: 0.00000000 fish (0.0 %)"));

    window_->showSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    SKR_COMPARE_BITS(bar->total(), 9.0);
    QCOMPARE(bar->usedText(), QStringLiteral("Used: 9.00000000 fish (90.0 %)"));
    QCOMPARE(bar->remainingText(), QStringLiteral("Remaining: 1.00000000 fish"));
}

SKR_TEST_MAIN(TestPermitWindow)
#include "tst_permitwindow.moc"
