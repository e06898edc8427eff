// The rectangle arithmetic of the window placement: saved geometries read back, places fitted
// into a work area or onto a screen, restored sub-windows kept in view, the first start's
// places side by side and the docks' sizes. Two tests then apply it to a frame window.

#include "frame/kelmainwindow.h"
#include "frame/windowplacement.h"

#include "freshhome.h"

#include <QDataStream>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QWidget>

#include <optional>
#include <utility>

using kel::KelMainWindow;
using kel::WindowPlacement;

// Registers the optional types so that QTest::addColumn and QFETCH accept them as data columns.
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Bytes laid out as QWidget::saveGeometry() lays them out, with the parts a test changes.
QByteArray geometryBytes(quint32 magic, quint16 major, const QRect &geometry, bool maximized)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version fixes the encoding of every field. The same rectangle fills each
    // rectangle field, so whichever one the reader uses yields the place. Only the magic, the
    // major format number and the maximized flag vary between tests.
    stream.setVersion(QDataStream::Qt_4_0);
    stream << magic << major << quint16(0) << geometry << geometry << qint32(0)
           << quint8(maximized ? 1 : 0) << quint8(0) << qint32(1920) << geometry;
    return bytes;
}

// What a real widget put at the place saves, and its geometry() then.
std::pair<QByteArray, QRect> savedBy(const QRect &place, bool maximized)
{
    // A real widget, never shown, so that the bytes come from saveGeometry() itself.
    QWidget widget;
    widget.setGeometry(place);
    if (maximized)
        widget.setWindowState(Qt::WindowMaximized);
    // geometry() is read after the state change. A maximized widget may report a place other than
    // the one set, and the reader is compared against that.
    return {widget.saveGeometry(), widget.geometry()};
}

// The 800 x 600 work area at the origin used for the fitting and keeping cases.
const QRect kArea(0, 0, 800, 600);

// The work area takes the whole window, which fits the screen at any scale the tests use.
void hideDocks(KelMainWindow &window)
{
    // With both docks hidden, the MDI area fills the window, so the expected places depend only on
    // the window's size.
    window.getDockWidget(KelMainWindow::DOCK_NAV)->hide();
    window.getDockWidget(KelMainWindow::DOCK_OUTPUT)->hide();
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void readsSavedGeometry_data();
    void readsSavedGeometry();
    void refusesOtherBytes_data();
    void refusesOtherBytes();
    void fitsIntoArea_data();
    void fitsIntoArea();
    void fitsWindowOntoScreen_data();
    void fitsWindowOntoScreen();
    void keepsSubWindowInView_data();
    void keepsSubWindowInView();
    void keptPlaceComesBackToThePixel();
    void placesSideBySide_data();
    void placesSideBySide();
    void placesBothInView_data();
    void placesBothInView();
    void sizesDocks();
    void restoredSubWindowIsKeptInTheWorkArea();
    void firstPlacesFollowTheWorkArea();
};

void TestWindowPlacement::readsSavedGeometry_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("maximized");

    const QRect place(30, 40, 300, 200);
    const auto [normalBytes, normalGeometry] = savedBy(place, false);
    // The unmaximized widget keeps the place exactly. A mismatch here is a data setup failure, not
    // a reader failure.
    QCOMPARE(normalGeometry, place);
    QTest::newRow("widget") << normalBytes << normalGeometry << false;
    const auto [maximizedBytes, maximizedGeometry] = savedBy(place, true);
    QTest::newRow("widget maximized") << maximizedBytes << maximizedGeometry << true;
    // Hand-made bytes in format 3 are read, and format 4 is accepted as well, with its maximized
    // flag read.
    QTest::newRow("format 3") << geometryBytes(0x1D9D0CB, 3, place, false) << place << false;
    QTest::newRow("later format") << geometryBytes(0x1D9D0CB, 4, place, true) << place << true;
    // Negative coordinates are accepted as they stand: a place may lie left of or above the
    // origin.
    QTest::newRow("negative place") << geometryBytes(0x1D9D0CB, 3, QRect(-500, -20, 10, 10), false)
                                    << QRect(-500, -20, 10, 10) << false;
}

void TestWindowPlacement::readsSavedGeometry()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QRect, geometry);
    QFETCH(bool, maximized);

    const std::optional<WindowPlacement::SavedGeometry> saved =
        WindowPlacement::readSavedGeometry(bytes);
    QVERIFY(saved.has_value());
    QCOMPARE(saved->geometry, geometry);
    QCOMPARE(saved->maximized, maximized);
}

void TestWindowPlacement::refusesOtherBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // Bytes that are known to be readable, so that each row below fails only because of the one
    // change it makes.
    const QByteArray real = savedBy(QRect(30, 40, 300, 200), false).first;
    QVERIFY(WindowPlacement::readSavedGeometry(real).has_value());
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("magic only") << real.left(4);
    QTest::newRow("header only") << real.left(8);
    QTest::newRow("half") << real.left(real.size() / 2);
    // Cutting the bytes at any point, even the final byte, must be refused rather than read as a
    // partial geometry.
    QTest::newRow("last byte missing") << real.left(real.size() - 1);
    QTest::newRow("text") << QByteArray("not a saved geometry at all, just some text");
    QTest::newRow("zeros") << QByteArray(real.size(), '\0');
    QByteArray otherMagic = real;
    // Flipping one bit of the first byte changes the magic value.
    otherMagic[0] = char(otherMagic[0] ^ 0x40);
    QTest::newRow("other magic") << otherMagic;
    // Format 2 is refused, while formats 3 and 4 above are read.
    QTest::newRow("format 2") << geometryBytes(0x1D9D0CB, 2, QRect(30, 40, 300, 200), false);
    // An empty QRect and a negative width are both refused, even with a valid header.
    QTest::newRow("invalid place") << geometryBytes(0x1D9D0CB, 3, QRect(), false);
    QTest::newRow("negative size") << geometryBytes(0x1D9D0CB, 3, QRect(10, 10, -5, 20), false);
}

void TestWindowPlacement::refusesOtherBytes()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!WindowPlacement::readSavedGeometry(bytes).has_value());
}

void TestWindowPlacement::fitsIntoArea_data()
{
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QRect>("fitted");

    // The size is kept when it fits and is otherwise cut to the area's size, then the rectangle is
    // shifted inside. Off the right: x 750 + 100 passes 800, so x becomes 800 - 100 = 700.
    QTest::newRow("inside") << QRect(10, 20, 100, 80) << kArea << QRect(10, 20, 100, 80);
    QTest::newRow("the whole area") << kArea << kArea << kArea;
    QTest::newRow("off the left") << QRect(-50, 20, 100, 80) << kArea << QRect(0, 20, 100, 80);
    QTest::newRow("off the right") << QRect(750, 20, 100, 80) << kArea << QRect(700, 20, 100, 80);
    QTest::newRow("off the top") << QRect(10, -30, 100, 80) << kArea << QRect(10, 0, 100, 80);
    QTest::newRow("off the bottom") << QRect(10, 550, 100, 80) << kArea << QRect(10, 520, 100, 80);
    QTest::newRow("off a corner") << QRect(760, 590, 100, 80) << kArea << QRect(700, 520, 100, 80);
    // A width of 900 cannot fit, so it is cut to 800 and x becomes 0. The height of 80 is
    // untouched.
    QTest::newRow("wider") << QRect(100, 20, 900, 80) << kArea << QRect(0, 20, 800, 80);
    QTest::newRow("higher") << QRect(10, 100, 100, 700) << kArea << QRect(10, 0, 100, 600);
    QTest::newRow("larger") << QRect(-10, -10, 1000, 700) << kArea << kArea;
    // From (2000, 1500) the rectangle is pushed back to the area's far corner: x = 800 - 100 = 700
    // and y = 600 - 80 = 520.
    QTest::newRow("far right and below")
        << QRect(2000, 1500, 100, 80) << kArea << QRect(700, 520, 100, 80);
    QTest::newRow("far left and above")
        << QRect(-3000, -3000, 100, 80) << kArea << QRect(0, 0, 100, 80);
    const QRect shifted(100, 50, 800, 600);
    QTest::newRow("area off the origin")
        << QRect(0, 0, 100, 80) << shifted << QRect(100, 50, 100, 80);
    // The shifted area spans x 100 to 899 and y 50 to 649, so x = 900 - 100 = 800 and y = 650 - 80
    // = 570.
    QTest::newRow("area off the origin, beyond it")
        << QRect(1000, 700, 100, 80) << shifted << QRect(800, 570, 100, 80);
}

void TestWindowPlacement::fitsIntoArea()
{
    QFETCH(QRect, place);
    QFETCH(QRect, area);
    QFETCH(QRect, fitted);

    const QRect result = WindowPlacement::fitInto(place, area);
    QCOMPARE(result, fitted);
    // Whatever the input, the result lies inside the area.
    QVERIFY(area.contains(result));
}

void TestWindowPlacement::fitsWindowOntoScreen_data()
{
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QRect>("frameGeometry");
    QTest::addColumn<std::optional<QRect>>("fitted");

    // A frame of 1 pixel with a title bar of 30 on a screen of 1280 x 1024.
    const auto framed = [](const QRect &inner) { return inner.adjusted(-1, -30, 1, 1); };
    const QRect inner(101, 130, 400, 300);
    // A window that is already on the screen gives no new place, meaning it is left as it is.
    QTest::newRow("on the screen") << inner << framed(inner) << std::optional<QRect>();
    // The inner top at 20 puts the title bar at -10. The window is moved down until the frame's
    // top is 0, which puts the inner top at 30.
    QTest::newRow("title bar above the screen")
        << inner.translated(0, -110) << framed(inner.translated(0, -110))
        << std::optional<QRect>(QRect(101, 30, 400, 300));
    // The inner right edge of 1500 puts the frame's right edge at 1501. It is moved left so the
    // frame ends at 1279: the inner x is 1279 - 1 - 400 + 1 = 879.
    QTest::newRow("partly off the right")
        << inner.translated(1000, 0) << framed(inner.translated(1000, 0))
        << std::optional<QRect>(QRect(879, 130, 400, 300));
    // Far right and below, the frame is pushed into the bottom-right corner: the inner bottom is
    // 1022, so the inner y is 1022 - 299 = 723.
    QTest::newRow("on a monitor that is gone")
        << inner.translated(3000, 2000) << framed(inner.translated(3000, 2000))
        << std::optional<QRect>(QRect(879, 723, 400, 300));
    const QRect large(50, 50, 2000, 1500);
    // Too large in both directions, the inner place shrinks to the screen less the frame: 1280 - 2
    // = 1278 wide and 1024 - 31 = 993 high, at (1, 30).
    QTest::newRow("larger than the screen")
        << large << framed(large) << std::optional<QRect>(QRect(1, 30, 1278, 993));
}

void TestWindowPlacement::fitsWindowOntoScreen()
{
    QFETCH(QRect, geometry);
    QFETCH(QRect, frameGeometry);
    QFETCH(std::optional<QRect>, fitted);

    const QRect screen(0, 0, 1280, 1024);
    const std::optional<QRect> result =
        WindowPlacement::fitOntoScreen(geometry, frameGeometry, screen);
    QCOMPARE(result.has_value(), fitted.has_value());
    if (fitted) {
        QCOMPARE(*result, *fitted);
        // The frame around the result, with the same margins, lies on the screen.
        QVERIFY(screen.contains(result->adjusted(-1, -30, 1, 1)));
    }
}

void TestWindowPlacement::keepsSubWindowInView_data()
{
    // saved is the stored place, given is the place last applied, and current is where the
    // sub-window is now. The result is the place to apply, or nothing when the sub-window is to be
    // left alone.
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("given");
    QTest::addColumn<QRect>("current");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<std::optional<QRect>>("kept");

    const QRect inside(10, 20, 300, 200);
    QTest::newRow("inside") << inside << inside << inside << false << std::optional<QRect>(inside);
    const QRect off(650, 500, 300, 200);
    // (650, 500) with 300 x 200 passes the 800 x 600 area, so it is fitted to (500, 400).
    QTest::newRow("partly outside")
        << off << off << off << false << std::optional<QRect>(QRect(500, 400, 300, 200));
    const QRect fitted(500, 400, 300, 200);
    QTest::newRow("fitted before")
        << off << fitted << fitted << false << std::optional<QRect>(fitted);
    // current differs from given, so the user has moved it, and no place is returned.
    QTest::newRow("moved by the user")
        << off << fitted << fitted.translated(-10, 0) << false << std::optional<QRect>();
    QTest::newRow("resized by the user")
        << inside << inside << inside.adjusted(0, 0, 5, 5) << false << std::optional<QRect>();
    // A maximized sub-window is never repositioned.
    QTest::newRow("maximized") << inside << inside << inside << true << std::optional<QRect>();
}

void TestWindowPlacement::keepsSubWindowInView()
{
    QFETCH(QRect, saved);
    QFETCH(QRect, given);
    QFETCH(QRect, current);
    QFETCH(bool, maximized);
    QFETCH(std::optional<QRect>, kept);

    const std::optional<QRect> result =
        WindowPlacement::keptInView(saved, given, current, maximized, kArea);
    QCOMPARE(result.has_value(), kept.has_value());
    if (kept)
        QCOMPARE(*result, *kept);
}

void TestWindowPlacement::keptPlaceComesBackToThePixel()
{
    // The work area grows in steps (the window manager maximizes the window after it is
    // shown): each step fits the saved place again, so the final one gets it back exactly.
    const QRect saved(600, 400, 300, 200);
    QRect given = saved;
    const QList<QRect> areas = {QRect(0, 0, 640, 480), QRect(0, 0, 320, 240),
                                QRect(0, 0, 1000, 800)};
    const QList<QRect> places = {QRect(340, 280, 300, 200), QRect(20, 40, 300, 200), saved};
    // Each step fits the saved place, not the previous result. For 640 x 480: x = 640 - 300 = 340
    // and y = 480 - 200 = 280. For 320 x 240 the size fits and the place moves to (20, 40). For
    // 1000 x 800 the saved place fits whole.
    for (int i = 0; i < areas.size(); ++i) {
        const std::optional<QRect> kept =
            WindowPlacement::keptInView(saved, given, given, false, areas.at(i));
        QVERIFY(kept.has_value());
        QCOMPARE(*kept, places.at(i));
        // Updating given to the applied place keeps current equal to given, which is what marks
        // the place as untouched by the user.
        given = *kept;
    }
    // Once the user moves it, it stays where they put it.
    QVERIFY(!WindowPlacement::keptInView(saved, given, given.translated(1, 0), false,
                                         QRect(0, 0, 320, 240))
                 .has_value());
}

void TestWindowPlacement::placesSideBySide_data()
{
    QTest::addColumn<int>("naturalWidth");
    QTest::addColumn<int>("resultsHint");
    QTest::addColumn<QSize>("resultsSize");
    QTest::addColumn<QRect>("input");
    QTest::addColumn<QRect>("results");

    // A work area of 1000 x 700.
    QTest::newRow("room for both")
        << 400 << 500 << QSize(300, 200) << QRect(0, 0, 400, 700) << QRect(400, 0, 600, 700);
    QTest::newRow("just room for both")
        << 400 << 600 << QSize(300, 200) << QRect(0, 0, 400, 700) << QRect(400, 0, 600, 700);
    // With a hint of 601 there is no room beside the form, so the results take their own size at
    // the top right: x = 1000 - 300 = 700.
    QTest::newRow("no room beside the form")
        << 400 << 601 << QSize(300, 200) << QRect(0, 0, 400, 700) << QRect(700, 0, 300, 200);
    QTest::newRow("form wider than the area")
        << 1200 << 500 << QSize(300, 200) << QRect(0, 0, 1000, 700) << QRect(700, 0, 300, 200);
    // The form is cut to the area's width when it is wider. A table larger than the area is cut to
    // 1000 x 700, leaving x at 0.
    QTest::newRow("table larger than the area")
        << 400 << 800 << QSize(1500, 900) << QRect(0, 0, 400, 700) << QRect(0, 0, 1000, 700);
}

void TestWindowPlacement::placesSideBySide()
{
    QFETCH(int, naturalWidth);
    QFETCH(int, resultsHint);
    QFETCH(QSize, resultsSize);
    QFETCH(QRect, input);
    QFETCH(QRect, results);

    const QSize area(1000, 700);
    const WindowPlacement::SideBySide places =
        WindowPlacement::sideBySide(area, naturalWidth, resultsHint, resultsSize);
    QCOMPARE(places.input, input);
    QCOMPARE(places.results, results);
    // Both places lie inside the area.
    QVERIFY(QRect(QPoint(0, 0), area).contains(places.input));
    QVERIFY(QRect(QPoint(0, 0), area).contains(places.results));
}

void TestWindowPlacement::placesBothInView_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("naturalWidth");
    QTest::addColumn<QRect>("input");
    QTest::addColumn<QRect>("results");

    // A form of minimum 150 x 120 and a results table of minimum 200 x 100.
    QTest::newRow("form at its natural width")
        << QSize(700, 400) << 400 << QRect(0, 0, 400, 400) << QRect(400, 0, 300, 400);
    // The form gives up width for the table's minimum of 200: in an area 500 wide the form gets
    // 300.
    QTest::newRow("form narrower, table at its minimum")
        << QSize(500, 400) << 400 << QRect(0, 0, 300, 400) << QRect(300, 0, 200, 400);
    // 467 - 200 = 267 is two thirds of the natural 400, rounded up, and is still accepted. At 466
    // the form would get only 266, so the two are stacked instead.
    QTest::newRow("form at two thirds of its width")
        << QSize(467, 400) << 400 << QRect(0, 0, 267, 400) << QRect(267, 0, 200, 400);
    // With a natural width of 210 the form can reach its minimum of 150, since 350 - 200 = 150.
    QTest::newRow("form at its minimum")
        << QSize(350, 400) << 210 << QRect(0, 0, 150, 400) << QRect(150, 0, 200, 400);
    // Stacked, the form gets two thirds of 400 = 267 in height and the table gets the remaining
    // 133.
    QTest::newRow("form cut too much: one above the other")
        << QSize(466, 400) << 400 << QRect(0, 0, 466, 267) << QRect(0, 267, 466, 133);
    QTest::newRow("one above the other")
        << QSize(300, 400) << 400 << QRect(0, 0, 300, 267) << QRect(0, 267, 300, 133);
    // Two thirds of 240 would leave the table 80, below its minimum of 100, so the table gets 100
    // and the form 140.
    QTest::newRow("low area") << QSize(300, 240) << 400 << QRect(0, 0, 300, 140)
                              << QRect(0, 140, 300, 100);
}

// The form and the results table, both whole and apart, in areas from roomy to small.
void TestWindowPlacement::placesBothInView()
{
    QFETCH(QSize, area);
    QFETCH(int, naturalWidth);
    QFETCH(QRect, input);
    QFETCH(QRect, results);

    const WindowPlacement::SideBySide places =
        WindowPlacement::bothInView(area, naturalWidth, QSize(150, 120), QSize(200, 100));
    QCOMPARE(places.input, input);
    QCOMPARE(places.results, results);
    QVERIFY(QRect(QPoint(0, 0), area).contains(places.input));
    QVERIFY(QRect(QPoint(0, 0), area).contains(places.results));
    // The two places never overlap.
    QVERIFY(!places.input.intersects(places.results));
}

void TestWindowPlacement::sizesDocks()
{
    // A line of 32 average characters, at most a fifth of the window, at least the minimum.
    QCOMPARE(WindowPlacement::sideDockWidth(100, 7, 1920), 224);
    QCOMPARE(WindowPlacement::sideDockWidth(100, 7, 800), 160);
    QCOMPARE(WindowPlacement::sideDockWidth(200, 7, 800), 200);
    // Higher than a quarter of the window: that quarter, at least the minimum.
    QCOMPARE(WindowPlacement::bottomDockHeight(50, 300, 800), std::optional<int>(200));
    QCOMPARE(WindowPlacement::bottomDockHeight(50, 201, 800), std::optional<int>(200));
    QCOMPARE(WindowPlacement::bottomDockHeight(250, 400, 800), std::optional<int>(250));
    QCOMPARE(WindowPlacement::bottomDockHeight(50, 200, 800), std::optional<int>());
    QCOMPARE(WindowPlacement::bottomDockHeight(50, 120, 800), std::optional<int>());
}

void TestWindowPlacement::restoredSubWindowIsKeptInTheWorkArea()
{
    KelMainWindow window;
    hideDocks(window);
    window.resize(380, 280);
    QMdiSubWindow *inside = window.addSubWindow(0, new QLabel(QStringLiteral("inside")));
    QMdiSubWindow *outside = window.addSubWindow(1, new QLabel(QStringLiteral("outside")));
    QMdiSubWindow *unsaved = window.addSubWindow(2, new QLabel(QStringLiteral("unsaved")));
    // Taken before restoring, to show that an empty saved geometry leaves the sub-window
    // untouched.
    const QRect unsavedPlace = unsaved->geometry();
    WindowPlacement placement(&window);
    const QRect insidePlace(10, 20, 120, 60);
    // A valid place, one far outside any work area, and empty bytes.
    placement.restoreSubWindows(
        {{inside, geometryBytes(0x1D9D0CB, 3, insidePlace, false)},
         {outside, geometryBytes(0x1D9D0CB, 3, QRect(5000, 4000, 120, 60), false)},
         {unsaved, QByteArray()}});
    // Restored where they were saved, and still hidden until asked for.
    QCOMPARE(inside->geometry(), insidePlace);
    QVERIFY(inside->isHidden());
    QCOMPARE(unsaved->geometry(), unsavedPlace);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // One without a saved place is left where the work area puts it.
    const QRect unsavedShown = unsaved->geometry();

    // With default Parts, shown() only keeps the restored places in view.
    placement.shown(WindowPlacement::Parts());
    // The work area is the MDI area's contents, taken at the origin in the sub-windows'
    // coordinates.
    const QRect area(QPoint(0, 0), window.mdiArea()->contentsRect().size());
    QVERIFY(!area.isEmpty());
    QCOMPARE(inside->geometry(), insidePlace);
    // The far-off place is fitted into the bottom-right corner: right() - 119 makes its right edge
    // equal to area.right().
    QCOMPARE(outside->geometry(), QRect(area.right() - 119, area.bottom() - 59, 120, 60));
    QCOMPARE(unsaved->geometry(), unsavedShown);

    // Moved by the user, it stays where they put it.
    outside->move(-50, -50);
    // current now differs from the place that was applied, so resized() leaves it where the user
    // put it.
    placement.resized(WindowPlacement::Parts());
    QCOMPARE(outside->pos(), QPoint(-50, -50));
}

void TestWindowPlacement::firstPlacesFollowTheWorkArea()
{
    KelMainWindow window;
    hideDocks(window);
    window.resize(360, 260);
    QMdiSubWindow *input = window.addSubWindow(0, new QLabel(QStringLiteral("form")));
    QMdiSubWindow *results = window.addSubWindow(1, new QLabel(QStringLiteral("table")));
    WindowPlacement placement(&window);
    // Nothing saved: placed side by side at the first show.
    placement.restoreSubWindows({{input, QByteArray()}, {results, QByteArray()}});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    WindowPlacement::Parts parts;
    parts.input = input;
    parts.results = results;

    // The form takes its size hint's width and the full height, and the table takes the rest of
    // the width.
    const auto checkSideBySide = [&](const QSize &area) {
        QCOMPARE(input->geometry(), QRect(0, 0, input->sizeHint().width(), area.height()));
        QCOMPARE(results->geometry(),
                 QRect(input->width(), 0, area.width() - input->width(), area.height()));
    };
    placement.shown(parts);
    const QSize first = window.mdiArea()->viewport()->size();
    checkSideBySide(first);
    // A failed QCOMPARE inside the lambda only leaves the lambda, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
        return;

    // Until the results table is shown, the places follow the work area.
    window.resize(390, 290);
    // The places are computed again for the new work area size.
    placement.resized(parts);
    const QSize second = window.mdiArea()->viewport()->size();
    QVERIFY(second != first);
    checkSideBySide(second);
    if (QTest::currentTestFailed())
        return;

    // Once it is shown, they are the user's.
    results->show();
    const QRect shownPlace = results->geometry();
    window.resize(370, 270);
    // Once the results table has been shown, resizing leaves its place alone.
    placement.resized(parts);
    QVERIFY(window.mdiArea()->viewport()->size() != second);
    QCOMPARE(results->geometry(), shownPlace);
}

SKR_TEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
