// The window on small screens and at large scale factors: its minimum size fits the screen,
// the output panel and every field of the form can be reached, and a saved layout comes back
// where it was left, or onto the screen when it was left off it. CTest runs it on screens of
// several sizes and scale factors (see CMakeLists.txt); SKR_EXPECT_SCREEN names the logical
// size the test must find.

#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "skrwindowtesting.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QTest>

using kel::KelMainWindow;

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
    void layoutComesBackToThePixel_data();
    void layoutComesBackToThePixel();
    void placeOffTheScreenIsMovedBack_data();
    void placeOffTheScreenIsMovedBack();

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

SKR_TEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
