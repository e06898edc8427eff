// The season chart: the cumulative take as steps over the blasts in ledger order, each take
// as a bar, the authorized take as a line; it follows a store, a delete and a clear, and
// exports as PNG and SVG.
#include "app/seasonchart.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QApplication>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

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

private:
    // The y values of the series' points, in order.
    static QList<double> heights(const QLineSeries *series);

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
    QCOMPARE(chart.blasts().size(), 3);
    QCOMPARE(chart.blasts().at(0).number, 2);
    QCOMPARE(chart.blasts().at(1).number, 10);
    QCOMPARE(chart.blasts().at(2).date, QDate(2026, 5, 3));
    // Each blast: a step up from the sum before it to its own cumulative take.
    QCOMPARE(heights(chart.cumulativeSeries()),
             QList<double>({0, 0.125, 0.125, 0.625, 0.625, 0.875}));
    // Each bar: up to the take, across, down.
    QCOMPARE(heights(chart.takeSeries()),
             QList<double>({0, 0.125, 0.125, 0, 0, 0.5, 0.5, 0, 0, 0.25, 0.25, 0}));
    // Blasts of one day lie within that day, in order; the next day comes after them.
    const QList<qreal> times = chart.blastTimes();
    const qreal may1 = QDate(2026, 5, 1).startOfDay(Qt::UTC).toMSecsSinceEpoch();
    QVERIFY(may1 < times[0] && times[0] < times[1] && times[1] < may1 + 86400000.0);
    QVERIFY(times[2] > may1 + 2 * 86400000.0);
    QCOMPARE(chart.blastText(1),
             QStringLiteral("2026-05-01, blast 10\nDaily Take: 0.50000000 fish\nCumulative take: "
                            "0.62500000 fish"));
    QVERIFY(chart.limitSeries()->points().isEmpty());
}

void TestSeasonChart::followsTheLedger()
{
    SeasonChart chart;
    chart.setLedger(takes_);
    QVERIFY(takes_->storeResult(QDate(2026, 4, 30), 1, 1.0));
    QTRY_COMPARE(chart.blasts().size(), 4);
    QCOMPARE(heights(chart.cumulativeSeries()).mid(0, 2), QList<double>({0, 1.0}));

    QVERIFY(takes_->removeResults({0}));
    QTRY_COMPARE(chart.blasts().size(), 3);
    SKR_COMPARE_BITS(heights(chart.cumulativeSeries()).last(), 0.875);

    QVERIFY(takes_->clearResults());
    QTRY_COMPARE(chart.blasts().size(), 0);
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
        const QImage image(path);
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), chart.view()->size());
    }
    // A folder that does not exist: nothing written, and said so.
    QVERIFY(!chart.exportTo(dir_->filePath("missing/") + name));
}

SKR_TEST_MAIN(TestSeasonChart)
#include "tst_seasonchart.moc"
