// The window on small screens and at large scale factors: its minimum size fits the screen,
// the output panel and every field of the form can be reached, a run shows its results
// without burying the form, the charts open inside the work area, and a saved layout comes
// back where it was left (with the sub-windows that were open), or onto the screen when it
// was left off it. CTest runs it on screens of
// several sizes and scale factors (see CMakeLists.txt); SKR_EXPECT_SCREEN names the logical
// size the test must find.

#include "app/seasonchart.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "skrwindowtesting.h"

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

using kel::KelMainWindow;

namespace {

QString placeText(const QRect &place)
{
    return QStringLiteral("%1,%2 %3x%4")
        .arg(place.x())
        .arg(place.y())
        .arg(place.width())
        .arg(place.height());
}

// At least nine tenths of the other's width and height.
bool mostOf(const QSize &size, const QSize &whole)
{
    return size.width() * 10 >= whole.width() * 9 && size.height() * 10 >= whole.height() * 9;
}

} // namespace

class TestScreenFit : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowFitsTheScreen();
    void everyFieldCanBeReached();
    void firstStartPlacesSubWindowsSideBySide();
    void firstStartUsesMostOfTheScreen();
    void firstStartLeavesTheWorkAreaRoom();
    void layoutComesBackToThePixel_data();
    void layoutComesBackToThePixel();
    void placeOffTheScreenIsMovedBack_data();
    void placeOffTheScreenIsMovedBack();
    void subWindowOffTheWorkAreaIsMovedBack_data();
    void subWindowOffTheWorkAreaIsMovedBack();
    void runLeavesFormAndResultsInView_data();
    void runLeavesFormAndResultsInView();
    void chartsOpenInView_data();
    void chartsOpenInView();
    void openSubWindowsComeBack();

private:
    void reopen();
    QRect available() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

void TestScreenFit::initTestCase()
{
    const QByteArray expected = qgetenv("SKR_EXPECT_SCREEN");
    if (!expected.isEmpty()) {
        const QSize size = available().size();
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                 QString::fromLatin1(expected));
    }
}

void TestScreenFit::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->configWidget());
}

void TestScreenFit::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestScreenFit::reopen()
{
    QVERIFY(window_->close());
    delete window_.data();
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
}

void TestScreenFit::windowFitsTheScreen()
{
    const QRect screen = available();
    QVERIFY2(screen.width() >= window_->minimumSizeHint().width() &&
                 screen.height() >= window_->minimumSizeHint().height(),
             qPrintable(QStringLiteral("minimum %1x%2")
                            .arg(window_->minimumSizeHint().width())
                            .arg(window_->minimumSizeHint().height())));
    window_->showNormal();
    window_->setGeometry(screen);
    QTRY_COMPARE(window_->size(), screen.size());
    window_->onShowResults();

    // The output panel lies inside the window with room for some lines of the report.
    QDockWidget *output = window_->getDockWidget(KelMainWindow::DOCK_OUTPUT);
    QVERIFY(output->isVisible());
    const QRect outputPlace(output->mapTo(window_, QPoint(0, 0)), output->size());
    QVERIFY(window_->rect().contains(outputPlace));
    QVERIFY(output->height() >= 3 * output->fontMetrics().height());
    // So does the work area.
    QMdiArea *area = window_->mdiArea();
    QVERIFY(window_->rect().contains(QRect(area->mapTo(window_, QPoint(0, 0)), area->size())));
    QVERIFY(area->height() > 0);
}

void TestScreenFit::everyFieldCanBeReached()
{
    window_->showNormal();
    window_->setGeometry(available());
    QMdiSubWindow *input = window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT);
    input->setGeometry(QRect(QPoint(0, 0), input->minimumSizeHint().expandedTo(QSize(200, 150))));
    SKRConfigWidget *form = window_->configWidget();
    QList<QWidget *> fields{form->blastDateEdit_, form->blastNumberSpin_, form->strataCountSpinBox_,
                            form->strataTableView_};
    for (const SKRConfigWidget::Field &field : SKRConfigWidget::fields())
        fields.append(form->fieldWidget(field));
    QScrollArea *scroll = form->formScrollArea_;
    for (QWidget *field : fields) {
        // Focus (a Tab, a click on a refusal) scrolls the field into view.
        field->setFocus(Qt::TabFocusReason);
        QVERIFY2(!field->visibleRegion().isEmpty(), qPrintable(field->objectName()));
        const QRect place(field->mapTo(scroll->viewport(), QPoint(0, 0)), field->size());
        QVERIFY2(scroll->viewport()->rect().intersects(place), qPrintable(field->objectName()));
    }
    // Given room, the strata table takes what its group does not need.
    input->setGeometry(0, 0, 700, 2000);
    QTRY_VERIFY(form->strataTableView_->height() > 600);
}

void TestScreenFit::firstStartPlacesSubWindowsSideBySide()
{
    QMdiSubWindow *input = window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT);
    QMdiSubWindow *results = window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    const QRect area = window_->mdiArea()->viewport()->rect();
    QVERIFY(!area.isEmpty());
    // The form from the top left corner, the whole height of the work area.
    QCOMPARE(input->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(input->height(), area.height());
    QVERIFY(area.contains(input->geometry()));
    window_->onShowResults();
    QVERIFY(results->isVisible());
    if (area.width() - input->width() >= results->sizeHint().width()) {
        QVERIFY(!results->geometry().intersects(input->geometry()));
        QVERIFY(area.contains(results->geometry()));
        QCOMPARE(results->x(), input->width());
    }
}

// A first start opens on the work area of the screen, not at the small size the contents ask
// for: maximized, and its normal place (what a screen without a window manager shows) covers
// the work area too, without reaching beyond it.
void TestScreenFit::firstStartUsesMostOfTheScreen()
{
    const QRect screen = available();
    const QRect frame = window_->frameGeometry();
    QVERIFY2(screen.contains(frame), qPrintable(placeText(frame)));
    QVERIFY2(mostOf(frame.size(), screen.size()), qPrintable(placeText(frame)));
    const QRect normal = window_->normalGeometry();
    QVERIFY2(screen.contains(normal), qPrintable(placeText(normal)));
    QVERIFY2(mostOf(normal.size(), screen.size()), qPrintable(placeText(normal)));
}

// The docks leave the work area most of the window: the inputs pane beside it is narrow, and
// the form and the results table open inside the work area, side by side when there is room
// for both (always on a screen of 1600 by 1000).
void TestScreenFit::firstStartLeavesTheWorkAreaRoom()
{
    auto *inputsDock = window_->findChild<QDockWidget *>(QStringLiteral("resultInputsDock"));
    QVERIFY(inputsDock);
    QVERIFY(inputsDock->isVisible());
    QVERIFY2(inputsDock->width() <=
                 std::max(inputsDock->minimumSizeHint().width(), available().width() / 5),
             qPrintable(QString::number(inputsDock->width())));
    QDockWidget *output = window_->getDockWidget(KelMainWindow::DOCK_OUTPUT);
    QVERIFY2(output->height() <=
                 std::max(output->minimumSizeHint().height(), available().height() / 4),
             qPrintable(QString::number(output->height())));
    QVERIFY(output->height() >= 3 * output->fontMetrics().height());

    QMdiSubWindow *input = window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT);
    QMdiSubWindow *results = window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    window_->onShowResults();
    QVERIFY(results->isVisible());
    const QRect area = window_->mdiArea()->viewport()->rect();
    QVERIFY2(area.contains(input->geometry()), qPrintable(placeText(input->geometry())));
    QVERIFY2(area.contains(results->geometry()), qPrintable(placeText(results->geometry())));
    const bool room = area.width() - input->width() >= results->sizeHint().width();
    if (available().width() >= 1600)
        QVERIFY2(room, qPrintable(placeText(area)));
    if (room)
        QVERIFY(!results->geometry().intersects(input->geometry()));
    // A form as wide as it asks for does not scroll sideways, also when it scrolls down.
    SKRConfigWidget *form = window_->configWidget();
    if (input->width() >= input->sizeHint().width())
        QTRY_VERIFY(!form->formScrollArea_->horizontalScrollBar()->isVisible());
}

void TestScreenFit::layoutComesBackToThePixel_data()
{
    QTest::addColumn<QRect>("inputPlace");
    QTest::addColumn<QRect>("resultsPlace");
    QTest::newRow("top left") << QRect(0, 0, 300, 250) << QRect(300, 0, 280, 200);
    QTest::newRow("just below the top") << QRect(4, 3, 320, 260) << QRect(10, 12, 250, 180);
    QTest::newRow("further in") << QRect(40, 60, 310, 240) << QRect(120, 90, 260, 150);
}

void TestScreenFit::layoutComesBackToThePixel()
{
    QFETCH(QRect, inputPlace);
    QFETCH(QRect, resultsPlace);
    const QRect screen = available();
    window_->showNormal();
    const QRect mainPlace(screen.topLeft() + QPoint(10, 10),
                          QSize(screen.width() - 40, screen.height() - 30));
    window_->setGeometry(mainPlace);
    QTRY_COMPARE(window_->geometry(), mainPlace);
    window_->onShowResults();
    // Places that lie inside the work area of this screen; one outside it is moved in
    // (subWindowOffTheWorkAreaIsMovedBack).
    const QRect area = window_->mdiArea()->viewport()->rect();
    inputPlace = inputPlace.intersected(area);
    resultsPlace = resultsPlace.intersected(area);
    QVERIFY(!inputPlace.isEmpty() && !resultsPlace.isEmpty());
    window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT)->setGeometry(inputPlace);
    window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS)->setGeometry(resultsPlace);

    reopen();
    QCOMPARE(window_->geometry(), mainPlace);
    QCOMPARE(window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT)->geometry(), inputPlace);
    QCOMPARE(window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS)->geometry(), resultsPlace);
}

void TestScreenFit::placeOffTheScreenIsMovedBack_data()
{
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<bool>("larger");
    // Offsets from the screen's top left corner, in screen widths and heights.
    QTest::newRow("far left") << QPoint(-32767, 20) << false;
    QTest::newRow("beyond the right") << QPoint(1, 0) << false;
    QTest::newRow("partly below") << QPoint(0, -1) << false;
    QTest::newRow("larger than the screen") << QPoint(0, 0) << true;
}

void TestScreenFit::placeOffTheScreenIsMovedBack()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, larger);
    const QRect screen = available();
    QSize size(screen.width() / 2, screen.height() / 2);
    if (larger)
        size = screen.size() + QSize(300, 200);
    QPoint where = offset;
    if (offset == QPoint(1, 0))
        where = QPoint(screen.right() + 100, screen.top() + 10);
    else if (offset == QPoint(0, -1))
        where = QPoint(screen.left() + 10, screen.bottom() - size.height() / 3);
    else if (offset == QPoint(0, 0))
        where = screen.topLeft();
    window_->showNormal();
    window_->setGeometry(QRect(where, size));
    QTRY_COMPARE(window_->geometry().topLeft(), where);

    reopen();
    const QRect place = window_->geometry();
    QVERIFY2(screen.contains(place), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(place.x())
                                                    .arg(place.y())
                                                    .arg(place.width())
                                                    .arg(place.height())));
    // A window that fitted keeps its size; a larger one is shrunk to the screen, frame and all.
    if (larger)
        QCOMPARE(window_->frameGeometry(), screen);
    else
        QCOMPARE(window_->size(), size);
}

void TestScreenFit::subWindowOffTheWorkAreaIsMovedBack_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("far left") << "far left";
    QTest::newRow("far up") << "far up";
    QTest::newRow("beyond the right") << "beyond the right";
    QTest::newRow("partly below") << "partly below";
    QTest::newRow("partly right") << "partly right";
    QTest::newRow("larger than the work area") << "larger";
}

// A sub-window saved outside the work area (settings of a larger screen, or damaged) comes
// back inside it, with its own size when that fits; the one beside it that fitted comes back
// to the pixel.
void TestScreenFit::subWindowOffTheWorkAreaIsMovedBack()
{
    QFETCH(QString, where);
    const QRect screen = available();
    window_->showNormal();
    const QRect mainPlace(screen.topLeft() + QPoint(10, 10),
                          QSize(screen.width() - 40, screen.height() - 30));
    window_->setGeometry(mainPlace);
    QTRY_COMPARE(window_->geometry(), mainPlace);
    window_->onShowResults();
    const QRect area = window_->mdiArea()->viewport()->rect();
    const QSize size(std::min(260, area.width() / 2), std::min(150, area.height() / 2));
    QRect place(QPoint(0, 0), size);
    if (where == QLatin1String("far left"))
        place.moveTopLeft(QPoint(-32000, 20));
    else if (where == QLatin1String("far up"))
        place.moveTopLeft(QPoint(30, -32000));
    else if (where == QLatin1String("beyond the right"))
        place.moveTopLeft(QPoint(area.width() + 400, 10));
    else if (where == QLatin1String("partly below"))
        place.moveTopLeft(QPoint(20, area.height() - size.height() / 3));
    else if (where == QLatin1String("partly right"))
        place.moveTopLeft(QPoint(area.width() - size.width() / 2, 30));
    else
        place = QRect(QPoint(5, 5), area.size() + QSize(400, 300));
    const QRect inputPlace(0, 0, std::min(300, area.width() / 2), std::min(250, area.height()));
    window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT)->setGeometry(inputPlace);
    window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS)->setGeometry(place);

    reopen();
    QCOMPARE(window_->geometry(), mainPlace);
    QMdiSubWindow *results = window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    window_->onShowResults();
    const QRect now = window_->mdiArea()->viewport()->rect();
    QTRY_VERIFY2(now.contains(results->geometry()), qPrintable(placeText(results->geometry())));
    if (where == QLatin1String("larger"))
        QCOMPARE(results->size(), now.size());
    else
        QCOMPARE(results->size(), size);
    QCOMPARE(window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT)->geometry(), inputPlace);

    // Once the user has moved it, it stays where they put it, also outside.
    const QRect moved(QPoint(now.width() - 20, 10), results->size());
    results->setGeometry(moved);
    window_->resize(window_->size() - QSize(30, 20));
    QTRY_COMPARE(window_->size(), mainPlace.size() - QSize(30, 20));
    QCOMPARE(results->geometry(), moved);
}

void TestScreenFit::runLeavesFormAndResultsInView_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("first start") << true;
    QTest::newRow("window of its own size") << false;
}

// F5 shows the results without burying the form: both lie whole inside the work area, and
// neither covers the other. A click on the form afterwards activates it.
void TestScreenFit::runLeavesFormAndResultsInView()
{
    QFETCH(bool, maximized);
    if (!maximized) {
        window_->showNormal();
        window_->setGeometry(available().adjusted(0, 0, -40, -30));
        QTRY_COMPARE(window_->size(), available().adjusted(0, 0, -40, -30).size());
    }
    QMdiSubWindow *input = window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT);
    QMdiSubWindow *results = window_->getSubWindow(SKRWindow::SUBWINDOW_RESULTS);
    window_->mdiArea()->setActiveSubWindow(input);
    window_->configWidget()->pressureLoadEdit_->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(window_->takesModel()->rowCount(), 1);
    QVERIFY(results->isVisible());
    QVERIFY(input->isVisible());
    const QRect area = window_->mdiArea()->viewport()->rect();
    QVERIFY2(area.contains(input->geometry()), qPrintable(placeText(input->geometry())));
    QVERIFY2(area.contains(results->geometry()), qPrintable(placeText(results->geometry())));
    QVERIFY2(!input->geometry().intersects(results->geometry()),
             qPrintable(placeText(input->geometry()) + " / " + placeText(results->geometry())));
    // Neither is squeezed to a sliver: side by side or one above the other, each keeps the
    // height it needs.
    for (QMdiSubWindow *sub : {input, results})
        QVERIFY2(sub->height() >= sub->minimumSizeHint().height(),
                 qPrintable(placeText(sub->geometry()) + " / " + placeText(area)));

    // The results are active; a click on the form's label makes the form active again.
    QCOMPARE(window_->getActiveSubWindow(), results);
    QWidget *label = window_->configWidget()->fieldLabel(SKRConfigWidget::fields().front());
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(window_->getActiveSubWindow(), input);
}

void TestScreenFit::chartsOpenInView_data()
{
    QTest::addColumn<int>("subWindowId");
    QTest::newRow("season chart") << int(SKRWindow::SUBWINDOW_SEASON);
    QTest::newRow("mortality curve") << int(SKRWindow::SUBWINDOW_MORTALITY);
    QTest::newRow("removed results") << int(SKRWindow::SUBWINDOW_REMOVED);
}

// The pictures open whole inside the part of the work area in view, also when the form and
// the results table are open, and again when shown after the user moved them out of it.
void TestScreenFit::chartsOpenInView()
{
    QFETCH(int, subWindowId);
    window_->onShowResults();
    const auto show = [&] {
        if (subWindowId == SKRWindow::SUBWINDOW_SEASON)
            window_->onShowSeasonChart();
        else if (subWindowId == SKRWindow::SUBWINDOW_MORTALITY)
            window_->onShowMortalityCurve();
        else
            window_->onShowRemovedResults();
    };
    show();
    QMdiSubWindow *sub = window_->getSubWindow(subWindowId);
    QVERIFY(sub);
    QVERIFY(sub->isVisible());
    const QRect area = window_->mdiArea()->viewport()->rect();
    QVERIFY2(area.contains(sub->geometry()), qPrintable(placeText(sub->geometry())));

    sub->move(area.width() - 20, area.height() - 20);
    sub->hide();
    show();
    QVERIFY2(area.contains(sub->geometry()), qPrintable(placeText(sub->geometry())));
}

// The sub-windows open at close come back at the next start, where they were, the one on top
// still on top.
void TestScreenFit::openSubWindowsComeBack()
{
    window_->onShowResults();
    window_->onShowSeasonChart();
    window_->onShowMortalityCurve();
    const QRect area = window_->mdiArea()->viewport()->rect();
    QMap<int, QRect> places;
    const int ids[] = {SKRWindow::SUBWINDOW_RESULTS, SKRWindow::SUBWINDOW_MORTALITY,
                       SKRWindow::SUBWINDOW_SEASON};
    for (int i = 0; i < 3; ++i) {
        QMdiSubWindow *sub = window_->getSubWindow(ids[i]);
        const QRect place = QRect(10 * i, 8 * i, area.width() / 2, area.height() / 2);
        sub->setGeometry(place);
        places.insert(ids[i], sub->geometry());
        window_->mdiArea()->setActiveSubWindow(sub);
    }
    reopen();
    for (const int id : ids) {
        QMdiSubWindow *sub = window_->getSubWindow(id);
        QVERIFY2(sub && sub->isVisible(), qPrintable(QString::number(id)));
        QCOMPARE(sub->geometry(), places.value(id));
    }
    QVERIFY(window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT)->isVisible());
    QVERIFY(window_->getSubWindow(SKRWindow::SUBWINDOW_SEASON)->findChild<SeasonChart *>());
    QCOMPARE(window_->getActiveSubWindow(), window_->getSubWindow(SKRWindow::SUBWINDOW_SEASON));
    QCOMPARE(window_->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(),
             window_->getSubWindow(SKRWindow::SUBWINDOW_SEASON));

    // Closed before the next close, they stay closed.
    for (const int id : ids)
        window_->getSubWindow(id)->close();
    reopen();
    for (const int id : ids) {
        QMdiSubWindow *sub = window_->getSubWindow(id);
        QVERIFY(!sub || sub->isHidden());
    }
}

SKR_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
