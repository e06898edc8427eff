// The pictures in the window: the season chart follows the ledger and exports, the mortality
// curve follows the form and says when its inputs cannot be drawn.
#include "app/mortalitywidget.h"
#include "app/quadrantmap.h"
#include "app/seasonchart.h"
#include "app/skrwindow.h"
#include "bitcompare.h"
#include "frame/navpanelitem.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const int kNavRunAnalysis = 1;
const int kNavSeason = 4;
const int kNavMortality = 5;

} // namespace

class TestPictures : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void seasonChartFollowsRunsAndExports();
    void mortalityCurveFollowsTheForm();
    void closedSeasonChartWaits();
    void closedMortalityCurveWaits();
};

void TestPictures::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->takesModel());
}

void TestPictures::cleanup()
{
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestPictures::seasonChartFollowsRunsAndExports()
{
    window_->getNavItem(kNavSeason)->trigger();
    QMdiSubWindow *sub = window_->getSubWindow(SKRWindow::SUBWINDOW_SEASON);
    QVERIFY(sub);
    QCOMPARE(sub->windowTitle(), QStringLiteral("Season Chart"));
    auto *chart = sub->findChild<SeasonChart *>();
    QVERIFY(chart);
    QCOMPARE(chart->days().size(), 0);

    window_->getNavItem(kNavRunAnalysis)->trigger();
    QTRY_COMPARE(chart->days().size(), 1);
    QCOMPARE(chart->days().first().cumulative,
             window_->takesModel()->ledgerRows().first().cumulative);

    QTemporaryDir target;
    const QString path = target.filePath(QStringLiteral("season.png"));
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &dialog) {
        dialog.selectNameFilter(dialog.nameFilters().first());
        return path;
    });
    window_->showSubWindow(SKRWindow::SUBWINDOW_SEASON);
    QVERIFY(QMetaObject::invokeMethod(window_, "onExportChart"));
    QVERIFY(!QImage(path).isNull());
    QVERIFY(boxes_.seen.isEmpty());
}

void TestPictures::mortalityCurveFollowsTheForm()
{
    window_->getNavItem(kNavMortality)->trigger();
    QMdiSubWindow *sub = window_->getSubWindow(SKRWindow::SUBWINDOW_MORTALITY);
    QVERIFY(sub);
    QCOMPARE(sub->windowTitle(), QStringLiteral("Mortality Curve"));
    auto *mortality = qobject_cast<MortalityWidget *>(sub->widget());
    QVERIFY(mortality);
    const double before = mortality->markedDistance(0);
    QVERIFY(std::isfinite(before));
    QCOMPARE(mortality->map()->columns(), 100);

    // A heavier charge kills farther out.
    window_->configWidget()->pressureLoadEdit_->setText(QStringLiteral("40"));
    QTRY_VERIFY(mortality->markedDistance(0) > before);

    // A proportion outside its range: nothing drawn, and the reason shown.
    window_->configWidget()->speciesProportionEdit_->setText(QStringLiteral("50"));
    QTRY_COMPARE(mortality->curveSeries()->count(), 0);
    QCOMPARE(mortality->map()->columns(), 0);
    window_->configWidget()->speciesProportionEdit_->setText(QStringLiteral("0.005"));
    QTRY_COMPARE(mortality->curveSeries()->count(), 200);
}

// A closed Season Chart reads nothing as results are stored, and shows them once opened again.
void TestPictures::closedSeasonChartWaits()
{
    window_->getNavItem(kNavSeason)->trigger();
    QMdiSubWindow *sub = window_->getSubWindow(SKRWindow::SUBWINDOW_SEASON);
    QVERIFY(sub);
    auto *chart = sub->findChild<SeasonChart *>();
    QVERIFY(chart);
    QVERIFY(sub->close());
    QVERIFY(!chart->isVisible());
    const int rebuilds = chart->rebuildCount();

    window_->getNavItem(kNavRunAnalysis)->trigger();
    QTRY_COMPARE(window_->takesModel()->storedCount(), 1);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(chart->rebuildCount(), rebuilds);
    QCOMPARE(chart->days().size(), 0);

    window_->getNavItem(kNavSeason)->trigger();
    QCOMPARE(chart->days().size(), 1);
    QCOMPARE(chart->days().first().cumulative,
             window_->takesModel()->ledgerRows().first().cumulative);
}

// A closed mortality curve draws nothing as the form changes, and the form as it is once
// shown again.
void TestPictures::closedMortalityCurveWaits()
{
    window_->getNavItem(kNavMortality)->trigger();
    QMdiSubWindow *sub = window_->getSubWindow(SKRWindow::SUBWINDOW_MORTALITY);
    QVERIFY(sub);
    auto *mortality = qobject_cast<MortalityWidget *>(sub->widget());
    QVERIFY(mortality);
    const double before = mortality->markedDistance(0);
    QVERIFY(sub->close());

    window_->configWidget()->pressureLoadEdit_->setText(QStringLiteral("40"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    SKR_COMPARE_BITS(mortality->markedDistance(0), before);

    window_->getNavItem(kNavMortality)->trigger();
    QVERIFY(mortality->markedDistance(0) > before);
}

SKR_TEST_MAIN(TestPictures)
#include "tst_pictures.moc"
