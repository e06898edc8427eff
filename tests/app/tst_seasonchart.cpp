// The season chart: the cumulative take as steps over the days of blasts in ledger order, each
// day's take as a bar, the authorized take as a line; it follows a store, a delete and a clear,
// and exports as PNG at print resolution and as SVG. Its date axis ticks on month starts, its
// bars stay wide enough to see, and the mouse over a day shows its values. A long ledger is
// read on a thread of its own and drawn as one read at once.
#include "app/seasonchart.h"
#include "ledger/ledgerchange.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHelpEvent>
#include <QImage>
#include <QLineSeries>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QValueAxis>

#include <cmath>
#include <memory>

class TestSeasonChart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void stepsAndBarsInLedgerOrder();
    void followsTheLedger();
    void authorizedTakeLine();
    void exportsPngAndSvg_data();
    void exportsPngAndSvg();
    void ticksOnMonthStarts_data();
    void ticksOnMonthStarts();
    void ticksOnYearStarts_data();
    void ticksOnYearStarts();
    void barsAtLeastThreePixelsWide();
    void hoverShowsTheBlast();
    void hiddenChartWaitsUntilShown();
    void storesAtTheEndAppend_data();
    void storesAtTheEndAppend();
    void otherChangesRebuild_data();
    void otherChangesRebuild();
    void backgroundReadEqualsReadAtOnce_data();
    void backgroundReadEqualsReadAtOnce();
    void newerChangeReplacesTheRead();
    void storeAtTheEndAfterBackgroundRead();
    void longSeasonShowsColumns();

private:
    // The chart of the test's ledger, shown at 640 x 400 and laid out.
    bool showLedgerChart(SeasonChart &chart);
    // Every point of the chart's series and the ends of its axes, as drawn now.
    static QList<QPointF> drawn(const SeasonChart &chart);
    // Handles events until the chart's plot area stays as it is.
    static void settleLayout(const SeasonChart &chart);
    // The y values of the series' points, in order.
    static QList<double> heights(const QLineSeries *series);
    // Blasts on the dates, one each, with takes 1, 2, 3, ...
    static QList<TakeModel::LedgerRow> blastsOn(const QList<QDate> &dates);
    // A chart of the blasts, shown at 640 x 400 and laid out.
    static bool showChart(SeasonChart &chart, const QList<QDate> &dates);
    // Where a point of the chart's values is in its view.
    static QPoint viewPoint(const SeasonChart &chart, const QPointF &value);
    // The same points, to the last bit.
    static void compareDays(const QList<SeasonSeries::Day> &a, const QList<SeasonSeries::Day> &b);
    static void comparePoints(const QList<QPointF> &a, const QList<QPointF> &b);
    // Results stored out of ledger order after the three of init(): several a day.
    bool storeMore();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<SKRDbMgr> manager_;
    TakeModel *takes_ = nullptr;
};

void TestSeasonChart::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    manager_ = std::make_unique<SKRDbMgr>();
    QCOMPARE(manager_->open(dir_->filePath(QStringLiteral("skrdb")).toUtf8()), 0);
    takes_ = dynamic_cast<TakeModel *>(manager_->model(SKRDbMgr::TAKES_MODEL));
    QVERIFY(takes_);
    // Out of order on purpose: the chart shows ledger order (date, then number).
    QVERIFY(takes_->storeResult(QDate(2026, 5, 3), 1, 0.25));
    QVERIFY(takes_->storeResult(QDate(2026, 5, 1), 10, 0.5));
    QVERIFY(takes_->storeResult(QDate(2026, 5, 1), 2, 0.125));
}

void TestSeasonChart::cleanup()
{
    takes_ = nullptr;
    manager_.reset();
    dir_.reset();
}

QList<double> TestSeasonChart::heights(const QLineSeries *series)
{
    QList<double> ys;
    for (const QPointF &point : series->points())
        ys.append(point.y());
    return ys;
}

void TestSeasonChart::stepsAndBarsInLedgerOrder()
{
    SeasonChart chart;
    chart.setLedger(takes_);
    // One point a day: 2026-05-01 (blasts 2 and 10) and 2026-05-03.
    QCOMPARE(chart.blastCount(), qint64(3));
    QCOMPARE(chart.days().size(), 2);
    QCOMPARE(chart.days().at(0).blasts, qint64(2));
    QCOMPARE(chart.days().at(0).number, 10);
    QCOMPARE(chart.days().at(1).date, QDate(2026, 5, 3));
    // Each day: a step up from the sum before it to the cumulative take after its last blast.
    QCOMPARE(heights(chart.cumulativeSeries()), QList<double>({0, 0.625, 0.625, 0.875}));
    // Each bar: up to the day's take, across, down.
    QCOMPARE(heights(chart.takeSeries()), QList<double>({0, 0.625, 0.625, 0, 0, 0.25, 0.25, 0}));
    // A day's point lies within that day; the next day comes after it.
    const QList<qreal> times = chart.dayTimes();
    const qreal may1 = QDate(2026, 5, 1).startOfDay(Qt::UTC).toMSecsSinceEpoch();
    QVERIFY(may1 < times[0] && times[0] < may1 + 86400000.0);
    QVERIFY(times[1] > may1 + 2 * 86400000.0);
    QCOMPARE(chart.dayText(0),
             QStringLiteral("2026-05-01, 2 blasts\nDaily Take: 0.62500000 fish\nCumulative take: "
                            "0.62500000 fish"));
    QCOMPARE(chart.dayText(1),
             QStringLiteral("2026-05-03, blast 1\nDaily Take: 0.25000000 fish\nCumulative take: "
                            "0.87500000 fish"));
    QVERIFY(chart.limitSeries()->points().isEmpty());
}

void TestSeasonChart::followsTheLedger()
{
    SeasonChart chart;
    chart.setLedger(takes_);
    QVERIFY(takes_->storeResult(QDate(2026, 4, 30), 1, 1.0));
    QTRY_COMPARE(chart.blastCount(), qint64(4));
    QCOMPARE(heights(chart.cumulativeSeries()).mid(0, 2), QList<double>({0, 1.0}));

    QVERIFY(takes_->removeResults({0}));
    QTRY_COMPARE(chart.blastCount(), qint64(3));
    SKR_COMPARE_BITS(heights(chart.cumulativeSeries()).last(), 0.875);

    QVERIFY(takes_->clearResults());
    QTRY_COMPARE(chart.blastCount(), qint64(0));
    QVERIFY(chart.cumulativeSeries()->points().isEmpty());
    QVERIFY(chart.takeSeries()->points().isEmpty());
}

void TestSeasonChart::authorizedTakeLine()
{
    SeasonChart chart;
    chart.setLedger(takes_);
    chart.setAuthorizedTake(0.75);
    QCOMPARE(heights(chart.limitSeries()), QList<double>({0.75, 0.75}));
    chart.setAuthorizedTake(0);
    QVERIFY(chart.limitSeries()->points().isEmpty());
}

void TestSeasonChart::exportsPngAndSvg_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png") << "season.png";
    QTest::newRow("svg") << "season.svg";
}

void TestSeasonChart::exportsPngAndSvg()
{
    QFETCH(QString, name);
    SeasonChart chart;
    chart.resize(640, 400);
    chart.setLedger(takes_);
    chart.setAuthorizedTake(1);
    const QString path = dir_->filePath(name);
    QVERIFY(chart.exportTo(path));
    if (name.endsWith(".svg")) {
        QSvgRenderer svg(path);
        QVERIFY(svg.isValid());
        QVERIFY(!svg.defaultSize().isEmpty());
    } else {
        // Print resolution: at least 2000 pixels across, in the chart's own shape.
        const QImage image(path);
        QVERIFY(!image.isNull());
        const QSize shown = chart.view()->size();
        QVERIFY2(image.width() >= 2000, qPrintable(QString::number(image.width())));
        QVERIFY(std::abs(image.height() - image.width() * shown.height() / shown.width()) <= 1);
        QCOMPARE(image.dotsPerMeterX(), 11811);
    }
    // A folder that does not exist: nothing written, and said so.
    QVERIFY(!chart.exportTo(dir_->filePath("missing/") + name));
}

QList<TakeModel::LedgerRow> TestSeasonChart::blastsOn(const QList<QDate> &dates)
{
    QList<TakeModel::LedgerRow> blasts;
    double sum = 0;
    for (int i = 0; i < dates.size(); ++i) {
        sum += i + 1;
        blasts.append({dates[i], 1, double(i + 1), sum, QString()});
    }
    return blasts;
}

bool TestSeasonChart::showChart(SeasonChart &chart, const QList<QDate> &dates)
{
    chart.resize(640, 400);
    chart.setBlasts(blastsOn(dates));
    chart.show();
    if (!QTest::qWaitForWindowExposed(&chart))
        return false;
    QChart *drawn = chart.view()->chart();
    return QTest::qWaitFor([drawn] { return drawn->plotArea().width() > 300; });
}

QPoint TestSeasonChart::viewPoint(const SeasonChart &chart, const QPointF &value)
{
    QChart *drawn = chart.view()->chart();
    const QPointF inChart = drawn->mapToPosition(value, chart.cumulativeSeries());
    return chart.view()->mapFromScene(drawn->mapToScene(inChart));
}

void TestSeasonChart::ticksOnMonthStarts_data()
{
    QTest::addColumn<QList<QDate>>("dates");
    QTest::newRow("one blast") << QList<QDate>{QDate(2026, 5, 17)};
    QTest::newRow("last day of a month") << QList<QDate>{QDate(2026, 4, 30), QDate(2026, 5, 2)};
    QTest::newRow("a season") << QList<QDate>{QDate(2026, 4, 20), QDate(2026, 6, 1),
                                              QDate(2026, 9, 3)};
    QTest::newRow("across the new year")
        << QList<QDate>{QDate(2025, 11, 28), QDate(2026, 1, 1), QDate(2026, 2, 14)};
    QTest::newRow("three years") << QList<QDate>{QDate(2024, 3, 1), QDate(2026, 12, 31)};
}

// A season of more than a dozen years is labelled by years: every tick the first of January
// of a year, labelled yyyy, at most 13 of them, the axis around every blast.
void TestSeasonChart::ticksOnYearStarts_data()
{
    QTest::addColumn<QList<QDate>>("dates");
    QTest::addColumn<int>("yearsPerTick");
    QTest::newRow("thirteen years") << QList<QDate>{QDate(2014, 3, 1), QDate(2026, 12, 31)} << 2;
    QTest::newRow("forty years") << QList<QDate>{QDate(1987, 6, 2), QDate(2026, 5, 1)} << 5;
    QTest::newRow("nine centuries") << QList<QDate>{QDate(1201, 1, 1), QDate(2113, 12, 30)} << 100;
}

void TestSeasonChart::ticksOnYearStarts()
{
    QFETCH(QList<QDate>, dates);
    QFETCH(int, yearsPerTick);
    SeasonChart chart;
    chart.setBlasts(blastsOn(dates));
    QCategoryAxis *axis = chart.timeAxis();
    const QStringList labels = axis->categoriesLabels();
    QVERIFY2(labels.size() >= 2 && labels.size() <= 13, qPrintable(labels.join(' ')));
    for (int i = 0; i < labels.size(); ++i) {
        const QDate year =
            QDateTime::fromMSecsSinceEpoch(qint64(axis->endValue(labels.at(i))), Qt::UTC).date();
        QCOMPARE(year.month(), 1);
        QCOMPARE(year.day(), 1);
        QCOMPARE(year.year() % yearsPerTick, 0);
        QCOMPARE(labels.at(i), QString::number(year.year()));
    }
    QCOMPARE(axis->endValue(labels.first()), axis->min());
    QCOMPARE(axis->endValue(labels.last()), axis->max());
    for (const qreal time : chart.dayTimes())
        QVERIFY(axis->min() < time && time < axis->max());
}

// Every tick of the date axis is the first day of a month, labelled yyyy-MM, and the axis
// runs from a month start to a month start around every blast.
void TestSeasonChart::ticksOnMonthStarts()
{
    QFETCH(QList<QDate>, dates);
    SeasonChart chart;
    chart.setBlasts(blastsOn(dates));
    QCategoryAxis *axis = chart.timeAxis();
    QVERIFY(axis);
    const QStringList labels = axis->categoriesLabels();
    QVERIFY2(labels.size() >= 2, qPrintable(labels.join(' ')));
    QVERIFY2(labels.size() <= 13, qPrintable(labels.join(' ')));
    const QRegularExpression monthForm(QStringLiteral("^\\d{4}-\\d{2}$"));
    const auto monthStart = [](qreal ms) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
        return at.date().day() == 1 && at.time() == QTime(0, 0) ? at.date() : QDate();
    };
    for (const QString &label : labels) {
        const QDate month = monthStart(axis->endValue(label));
        QVERIFY2(month.isValid(), qPrintable(label));
        QVERIFY2(monthForm.match(label).hasMatch(), qPrintable(label));
        QCOMPARE(label, month.toString(QStringLiteral("yyyy-MM")));
    }
    QVERIFY(monthStart(axis->min()).isValid());
    QVERIFY(monthStart(axis->max()).isValid());
    QCOMPARE(axis->endValue(labels.first()), axis->min());
    QCOMPARE(axis->endValue(labels.last()), axis->max());
    for (const qreal time : chart.dayTimes())
        QVERIFY(axis->min() < time && time < axis->max());
}

// Blasts far apart in a long season, and two a day apart: each bar is at least 3 pixels wide.
void TestSeasonChart::barsAtLeastThreePixelsWide()
{
    SeasonChart chart;
    QVERIFY(showChart(
        chart, {QDate(2026, 1, 5), QDate(2026, 7, 1), QDate(2026, 7, 2), QDate(2026, 12, 20)}));
    const QList<QPointF> bars = chart.takeSeries()->points();
    QCOMPARE(bars.size(), 16);
    for (int i = 0; i < 4; ++i) {
        const qreal width =
            viewPoint(chart, bars[4 * i + 2]).x() - viewPoint(chart, bars[4 * i + 1]).x();
        QVERIFY2(width >= 3 - 1, qPrintable(QString::number(width)));
        QChart *drawn = chart.view()->chart();
        // The bars share the axes of the steps.
        const qreal exact = drawn->mapToPosition(bars[4 * i + 2], chart.cumulativeSeries()).x() -
                            drawn->mapToPosition(bars[4 * i + 1], chart.cumulativeSeries()).x();
        QVERIFY2(exact >= 3 - 1e-6, qPrintable(QString::number(exact)));
    }
}

// The mouse over a blast's bar shows its date (yyyy-MM-dd) and values; away from every blast
// it shows nothing.
void TestSeasonChart::hoverShowsTheBlast()
{
    SeasonChart chart;
    QVERIFY(showChart(chart, {QDate(2026, 3, 2), QDate(2026, 6, 15), QDate(2026, 10, 30)}));
    const QList<qreal> times = chart.dayTimes();
    for (int i = 0; i < times.size(); ++i) {
        const QPoint onBar = viewPoint(chart, QPointF(times[i], chart.days()[i].take / 2));
        const QString expected = chart.dayText(i);
        QVERIFY(expected.startsWith(chart.days()[i].date.toString(QStringLiteral("yyyy-MM-dd"))));
        QCOMPARE(chart.hoverText(onBar), expected);
        QHelpEvent help(QEvent::ToolTip, onBar, chart.view()->viewport()->mapToGlobal(onBar));
        QApplication::sendEvent(chart.view()->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), expected);
    }
    const qreal between = (times[0] + times[1]) / 2;
    QCOMPARE(chart.hoverText(viewPoint(chart, QPointF(between, 0.5))), QString());
}

bool TestSeasonChart::showLedgerChart(SeasonChart &chart)
{
    chart.resize(640, 400);
    chart.setLedger(takes_);
    chart.show();
    if (!QTest::qWaitForWindowExposed(&chart))
        return false;
    QChart *shown = chart.view()->chart();
    return QTest::qWaitFor([shown] { return shown->plotArea().width() > 300; });
}

void TestSeasonChart::settleLayout(const SeasonChart &chart)
{
    // The bars' least width follows the plot area, which is laid out after the axes change.
    QRectF plot;
    for (int i = 0; i < 20 && plot != chart.view()->chart()->plotArea(); ++i) {
        plot = chart.view()->chart()->plotArea();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
}

QList<QPointF> TestSeasonChart::drawn(const SeasonChart &chart)
{
    QList<QPointF> points = chart.cumulativeSeries()->points();
    points += chart.takeSeries()->points();
    points += chart.limitSeries()->points();
    points.append(QPointF(chart.timeAxis()->min(), chart.timeAxis()->max()));
    const auto *takeAxis = qobject_cast<QValueAxis *>(
        chart.view()->chart()->axes(Qt::Vertical, chart.cumulativeSeries()).value(0));
    if (takeAxis) {
        points.append(QPointF(takeAxis->min(), takeAxis->max()));
        points.append(QPointF(takeAxis->tickCount(), 0));
    }
    for (const QString &label : chart.timeAxis()->categoriesLabels())
        points.append(
            QPointF(chart.timeAxis()->startValue(label), chart.timeAxis()->endValue(label)));
    return points;
}

// A chart whose window was closed reads nothing as the ledger changes, and shows the ledger
// as it is once shown again.
void TestSeasonChart::hiddenChartWaitsUntilShown()
{
    SeasonChart chart;
    QVERIFY(showLedgerChart(chart));
    chart.hide();
    const int rebuilds = chart.rebuildCount();
    QVERIFY(takes_->storeResult(QDate(2026, 6, 1), 1, 2.0));
    QVERIFY(takes_->storeResult(QDate(2026, 4, 1), 1, 4.0));
    QVERIFY(takes_->removeResults({1}));
    chart.setAuthorizedTake(3);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(chart.rebuildCount(), rebuilds);
    QCOMPARE(chart.blastCount(), qint64(3));

    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    QCOMPARE(chart.rebuildCount(), rebuilds + 1);
    QCOMPARE(chart.blastCount(), qint64(4));
    SKR_COMPARE_BITS(chart.days().last().cumulative, takes_->ledgerRows().last().cumulative);
    QCOMPARE(heights(chart.limitSeries()), QList<double>({3, 3}));
}

void TestSeasonChart::storesAtTheEndAppend_data()
{
    // Blasts stored one after another at the end of the ledger (which ends on 2026-05-03).
    QTest::addColumn<QList<QDate>>("dates");
    QTest::addColumn<QList<double>>("takes");
    QTest::newRow("later days") << QList<QDate>{QDate(2026, 5, 4), QDate(2026, 5, 9),
                                                QDate(2026, 5, 20)}
                                << QList<double>{0.1, 0.2, 0.3};
    QTest::newRow("same day as the last")
        << QList<QDate>{QDate(2026, 5, 3), QDate(2026, 5, 3), QDate(2026, 5, 4)}
        << QList<double>{0.3, 1.0 / 3, 0.7};
    QTest::newRow("into the next months")
        << QList<QDate>{QDate(2026, 5, 31), QDate(2026, 6, 30), QDate(2026, 9, 2)}
        << QList<double>{5.5, 0.1, 12.25};
    QTest::newRow("above the highest")
        << QList<QDate>{QDate(2026, 5, 5), QDate(2026, 5, 6)} << QList<double>{40.0, 1e6 / 7};
}

// A store at the end adds its blast to the series, equal to the chart drawn anew from the
// ledger to the last bit, without reading the ledger again.
void TestSeasonChart::storesAtTheEndAppend()
{
    QFETCH(QList<QDate>, dates);
    QFETCH(QList<double>, takes);
    SeasonChart chart;
    QVERIFY(showLedgerChart(chart));
    chart.setAuthorizedTake(2.5);
    const int rebuilds = chart.rebuildCount();
    for (int i = 0; i < dates.size(); ++i) {
        // The ledger's highest number of the day, plus one: after every stored blast.
        QVERIFY(takes_->storeResult(dates[i], 20 + i, takes[i]));
        QTRY_COMPARE(chart.blastCount(), qint64(4 + i));
    }
    QCOMPARE(chart.rebuildCount(), rebuilds);
    settleLayout(chart);
    const QList<QPointF> appended = drawn(chart);
    const QList<SeasonSeries::Day> days = chart.days();

    chart.refresh();
    QCOMPARE(chart.rebuildCount(), rebuilds + 1);
    settleLayout(chart);
    const QList<QPointF> rebuilt = drawn(chart);
    QCOMPARE(appended.size(), rebuilt.size());
    for (int i = 0; i < rebuilt.size(); ++i) {
        SKR_COMPARE_BITS(appended[i].x(), rebuilt[i].x());
        SKR_COMPARE_BITS(appended[i].y(), rebuilt[i].y());
    }
    compareDays(days, chart.days());

    // A chart built afresh on the same ledger steps the same.
    SeasonChart fresh;
    fresh.setLedger(takes_);
    const QList<QPointF> steps = chart.cumulativeSeries()->points();
    QCOMPARE(fresh.cumulativeSeries()->points().size(), steps.size());
    for (int i = 0; i < steps.size(); ++i) {
        SKR_COMPARE_BITS(fresh.cumulativeSeries()->points()[i].x(), steps[i].x());
        SKR_COMPARE_BITS(fresh.cumulativeSeries()->points()[i].y(), steps[i].y());
    }
}

void TestSeasonChart::otherChangesRebuild_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("store in the middle") << "middle";
    QTest::newRow("replace the last") << "replace";
    QTest::newRow("delete") << "delete";
    QTest::newRow("undo a replace") << "undo";
    QTest::newRow("clear") << "clear";
}

// Every change other than a store at the end reads the ledger again: the chart shows it as
// one built afresh does.
void TestSeasonChart::otherChangesRebuild()
{
    QFETCH(QString, change);
    SeasonChart chart;
    QVERIFY(showLedgerChart(chart));
    const int rebuilds = chart.rebuildCount();
    if (change == "middle") {
        QVERIFY(takes_->storeResult(QDate(2026, 5, 2), 1, 8.0));
    } else if (change == "replace") {
        QVERIFY(takes_->storeResult(QDate(2026, 5, 3), 1, 8.0));
    } else if (change == "delete") {
        QVERIFY(takes_->removeResults({2}));
    } else if (change == "undo") {
        LedgerChange replaced;
        QVERIFY(takes_->storeResult(QDate(2026, 5, 3), 1, 8.0, nullptr, &replaced));
        QTRY_COMPARE(chart.rebuildCount(), rebuilds + 1);
        QVERIFY(takes_->undoChange(replaced));
    } else {
        QVERIFY(takes_->clearResults());
    }
    QTRY_VERIFY(chart.rebuildCount() > rebuilds + (change == "undo" ? 1 : 0));
    SeasonChart fresh;
    fresh.setLedger(takes_);
    QCOMPARE(chart.cumulativeSeries()->points(), fresh.cumulativeSeries()->points());
    QCOMPARE(heights(chart.takeSeries()), heights(fresh.takeSeries()));
    QCOMPARE(chart.days().size(), fresh.days().size());
    QCOMPARE(chart.blastCount(), fresh.blastCount());
}

void TestSeasonChart::compareDays(const QList<SeasonSeries::Day> &a,
                                  const QList<SeasonSeries::Day> &b)
{
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].date, b[i].date);
        QCOMPARE(a[i].lastDate, b[i].lastDate);
        QCOMPARE(a[i].days, b[i].days);
        QCOMPARE(a[i].blasts, b[i].blasts);
        QCOMPARE(a[i].number, b[i].number);
        SKR_COMPARE_BITS(a[i].take, b[i].take);
        SKR_COMPARE_BITS(a[i].cumulative, b[i].cumulative);
        SKR_COMPARE_BITS(a[i].lowest, b[i].lowest);
        SKR_COMPARE_BITS(a[i].highest, b[i].highest);
    }
}

void TestSeasonChart::comparePoints(const QList<QPointF> &a, const QList<QPointF> &b)
{
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        SKR_COMPARE_BITS(a[i].x(), b[i].x());
        SKR_COMPARE_BITS(a[i].y(), b[i].y());
    }
}

bool TestSeasonChart::storeMore()
{
    int stored = 0;
    for (int i = 0; i < 24; ++i) {
        const QDate date = QDate(2026, 4, 20).addDays((i * 5) % 7);
        const double take = 0.1 * (i % 7) + 1.0 / (3 + i % 11);
        stored += takes_->storeResult(date, 12 - i % 12, take) ? 1 : 0;
    }
    return stored == 24;
}

void TestSeasonChart::backgroundReadEqualsReadAtOnce_data()
{
    QTest::addColumn<bool>("computed");
    QTest::newRow("stored sums") << false;
    QTest::newRow("sums computed on read") << true;
}

// A ledger read on a thread of its own is drawn, to the last bit, as one read at once: its days,
// their steps and bars, and the axes.
void TestSeasonChart::backgroundReadEqualsReadAtOnce()
{
    QFETCH(bool, computed);
    QVERIFY(storeMore());
    if (computed) {
        // Stored sums that are wrong: only the sums computed on read are right.
        QSqlQuery spoil(takes_->database());
        QVERIFY(spoil.exec(QStringLiteral("UPDATE takes SET cumulative = take * 3")));
        takes_->setSumsComputedOnRead(true);
    }
    SeasonChart background;
    background.setReadAtOnceLimit(0);
    QSignalSpy shown(&background, &SeasonChart::seriesShown);
    background.setAuthorizedTake(4);
    background.setLedger(takes_);
    QVERIFY(background.isReading());
    QVERIFY(shown.wait());
    QVERIFY(!background.isReading());
    QCOMPARE(background.blastCount(), qint64(27));

    SeasonChart atOnce;
    atOnce.setAuthorizedTake(4);
    atOnce.setLedger(takes_);
    QVERIFY(!atOnce.isReading());
    settleLayout(background);
    settleLayout(atOnce);
    compareDays(background.days(), atOnce.days());
    comparePoints(drawn(background), drawn(atOnce));
    SKR_COMPARE_BITS(background.days().last().cumulative, takes_->ledgerRows().last().cumulative);
}

// A change of the ledger while a read is under way reads it again: the chart shows the ledger as
// it is after the change.
void TestSeasonChart::newerChangeReplacesTheRead()
{
    SeasonChart chart;
    chart.setReadAtOnceLimit(0);
    chart.setLedger(takes_);
    QVERIFY(chart.isReading());
    const int rebuilds = chart.rebuildCount();
    QVERIFY(takes_->storeResult(QDate(2026, 5, 2), 1, 8.0));
    QTRY_VERIFY(chart.rebuildCount() > rebuilds);
    QTRY_VERIFY(!chart.isReading());
    QCOMPARE(chart.blastCount(), qint64(4));
    SeasonChart fresh;
    fresh.setLedger(takes_);
    compareDays(chart.days(), fresh.days());
    comparePoints(chart.cumulativeSeries()->points(), fresh.cumulativeSeries()->points());
}

// After a read on a thread of its own, a store at the end is added to the days shown without
// reading the ledger again: to the last day, then as a new day.
void TestSeasonChart::storeAtTheEndAfterBackgroundRead()
{
    QVERIFY(storeMore());
    SeasonChart chart;
    chart.setReadAtOnceLimit(0);
    QVERIFY(showLedgerChart(chart));
    QTRY_VERIFY(!chart.isReading());
    const int rebuilds = chart.rebuildCount();
    const qint64 days = chart.days().size();
    QVERIFY(takes_->storeResult(QDate(2026, 5, 3), 20, 1.0 / 3));
    QTRY_COMPARE(chart.blastCount(), qint64(28));
    QCOMPARE(chart.days().size(), days);
    QCOMPARE(chart.days().last().blasts, qint64(2));
    QVERIFY(takes_->storeResult(QDate(2026, 5, 4), 1, 0.7));
    QTRY_COMPARE(chart.blastCount(), qint64(29));
    QCOMPARE(chart.days().size(), days + 1);
    QCOMPARE(chart.rebuildCount(), rebuilds);
    QVERIFY(!chart.isReading());
    SeasonChart fresh;
    fresh.setLedger(takes_);
    compareDays(chart.days(), fresh.days());
    comparePoints(chart.cumulativeSeries()->points(), fresh.cumulativeSeries()->points());
}

// More days than a chart can show: columns of days, each a step through its lowest and highest
// sums to the exact sum after its last day, named by its first and last day.
void TestSeasonChart::longSeasonShowsColumns()
{
    QList<QDate> dates;
    for (int i = 0; i < SeasonSeries::kMostDays + 1000; ++i)
        dates.append(QDate(2000, 1, 1).addDays(i));
    const QList<TakeModel::LedgerRow> blasts = blastsOn(dates);
    SeasonChart chart;
    chart.setBlasts(blasts);
    QVERIFY(chart.days().size() <= SeasonSeries::kColumns);
    QCOMPARE(chart.blastCount(), qint64(blasts.size()));
    SKR_COMPARE_BITS(chart.days().last().cumulative, blasts.last().cumulative);
    SKR_COMPARE_BITS(heights(chart.cumulativeSeries()).last(), blasts.last().cumulative);
    const SeasonSeries::Day &first = chart.days().first();
    QVERIFY(first.days > 1);
    QCOMPARE(chart.cumulativeSeries()->count(), 4 * int(chart.days().size()));
    QCOMPARE(chart.dayText(0),
             QStringLiteral("2000-01-01 to %1: %2 blasts on %2 days\nLargest Daily Take: "
                            "%3 fish\nCumulative take: %4 fish")
                 .arg(first.lastDate.toString(QStringLiteral("yyyy-MM-dd")))
                 .arg(first.days)
                 .arg(first.take, 0, 'f', 8)
                 .arg(first.cumulative, 0, 'f', 8));
}

SKR_TEST_MAIN(TestSeasonChart)
#include "tst_seasonchart.moc"
