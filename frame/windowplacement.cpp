#include "frame/windowplacement.h"

#include "frame/kelmainwindow.h"

#include <QDataStream>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLayout>
#include <QMargins>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace kel {

std::optional<WindowPlacement::SavedGeometry>
WindowPlacement::readSavedGeometry(const QByteArray &saved)
{
    QDataStream stream(saved);
    stream.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0;
    quint16 minor = 0;
    stream >> magic >> major >> minor;
    if (magic != 0x1D9D0CB || major < 3)
        return std::nullopt;
    QRect frame;
    QRect normal;
    qint32 screen = 0;
    quint8 wasMaximized = 0;
    quint8 fullScreen = 0;
    qint32 screenWidth = 0;
    SavedGeometry result;
    stream >> frame >> normal >> screen >> wasMaximized >> fullScreen >> screenWidth >>
        result.geometry;
    result.maximized = wasMaximized != 0;
    if (stream.status() != QDataStream::Ok || !result.geometry.isValid())
        return std::nullopt;
    return result;
}

QRect WindowPlacement::fitInto(QRect place, const QRect &area)
{
    if (area.contains(place))
        return place;
    place.setSize(place.size().boundedTo(area.size()));
    place.moveLeft(std::clamp(place.left(), area.left(), area.right() - place.width() + 1));
    place.moveTop(std::clamp(place.top(), area.top(), area.bottom() - place.height() + 1));
    return place;
}

std::optional<QRect> WindowPlacement::fitOntoScreen(const QRect &geometry,
                                                    const QRect &frameGeometry,
                                                    const QRect &available)
{
    if (available.contains(frameGeometry))
        return std::nullopt;
    const QMargins frame(
        geometry.left() - frameGeometry.left(), geometry.top() - frameGeometry.top(),
        frameGeometry.right() - geometry.right(), frameGeometry.bottom() - geometry.bottom());
    return fitInto(frameGeometry, available).marginsRemoved(frame);
}

std::optional<QRect> WindowPlacement::keptInView(const QRect &saved, const QRect &given,
                                                 const QRect &current, bool maximized,
                                                 const QRect &area)
{
    if (maximized || current != given)
        return std::nullopt;
    return fitInto(saved, area);
}

WindowPlacement::SideBySide WindowPlacement::sideBySide(const QSize &area, int naturalInputWidth,
                                                        int resultsWidthHint,
                                                        const QSize &resultsSize)
{
    SideBySide places;
    const int inputWidth = std::min(naturalInputWidth, area.width());
    places.input = QRect(0, 0, inputWidth, area.height());
    const int rest = area.width() - inputWidth;
    if (rest >= resultsWidthHint) {
        places.results = QRect(inputWidth, 0, rest, area.height());
    } else {
        const QSize size = resultsSize.boundedTo(area);
        places.results = QRect(QPoint(area.width() - size.width(), 0), size);
    }
    return places;
}

WindowPlacement::SideBySide WindowPlacement::bothInView(const QSize &area, int naturalInputWidth,
                                                        const QSize &inputMinimum,
                                                        const QSize &resultsMinimum)
{
    SideBySide places;
    // A form cut to less than two thirds of its width hides most of its fields: the two
    // then go one above the other.
    const int inputWidth = std::min(naturalInputWidth, area.width() - resultsMinimum.width());
    if (inputWidth >= std::max(inputMinimum.width(), (naturalInputWidth * 2 + 2) / 3)) {
        places.input = QRect(0, 0, inputWidth, area.height());
        places.results = QRect(inputWidth, 0, area.width() - inputWidth, area.height());
        return places;
    }
    const int resultsHeight =
        std::min(area.height(), std::max(resultsMinimum.height(), area.height() / 3));
    const int inputHeight = area.height() - resultsHeight;
    places.input = QRect(0, 0, area.width(), inputHeight);
    places.results = QRect(0, inputHeight, area.width(), area.height() - inputHeight);
    return places;
}

int WindowPlacement::sideDockWidth(int minimumWidth, int averageCharWidth, int windowWidth)
{
    const int text = averageCharWidth * 32;
    return std::max(minimumWidth, std::min(text, windowWidth / 5));
}

std::optional<int> WindowPlacement::bottomDockHeight(int minimumHeight, int height,
                                                     int windowHeight)
{
    if (height <= windowHeight / 4)
        return std::nullopt;
    return std::max(minimumHeight, windowHeight / 4);
}

WindowPlacement::WindowPlacement(KelMainWindow *window) : window_(window) {}

void WindowPlacement::setUpScreenFit()
{
    // The work area scrolls to a sub-window larger than itself instead of making the whole
    // window as large as that sub-window (the form scrolls inside its own sub-window too).
    window_->mdiArea()->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    window_->mdiArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void WindowPlacement::restoreWindow(const QByteArray &saved)
{
    if (saved.isEmpty() || !window_->restoreGeometry(saved)) {
        // First start: the whole work area of the screen. A window manager makes a maximized
        // window of it; without one (or one that does not maximize) the window still covers
        // the work area instead of opening at the small size its contents ask for.
        QScreen *screen = window_->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            window_->setGeometry(screen->availableGeometry());
        window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
    } else {
        // restoreGeometry() keeps a title bar's height between the window and the top of the
        // screen; the place recorded is put back as it was, then kept on the screen.
        const std::optional<SavedGeometry> place = readSavedGeometry(saved);
        if (place && !place->maximized && !window_->isMaximized() && !window_->isFullScreen())
            window_->setGeometry(place->geometry);
        moveOntoScreen();
    }
}

void WindowPlacement::restoreSubWindows(
    const std::vector<std::pair<QMdiSubWindow *, QByteArray>> &saved)
{
    // Sub-windows that have no place of their own yet are placed once the window is shown.
    placeSubWindows_ = true;
    for (const auto &[subWindow, geometry] : saved) {
        if (subWindow && !geometry.isEmpty())
            placeSubWindows_ = false;
        if (!subWindow || geometry.isEmpty())
            continue;
        // A sub-window saved maximized comes back maximized, and that shows it; one that
        // was hidden stays hidden until it is asked for.
        const bool hidden = subWindow->isHidden();
        restoreSubWindowGeometry(subWindow, geometry);
        if (hidden)
            subWindow->hide();
    }
}

void WindowPlacement::shown(const Parts &parts)
{
    if (!shownOnce_) {
        shownOnce_ = true;
        moveOntoScreen();
        sizeDocks(parts);
        if (placeSubWindows_)
            placeSideBySide(parts);
        keepSubWindowsInView();
    }
}

void WindowPlacement::resized(const Parts &parts)
{
    // The work area has its new size here. Until the results table is first shown, the
    // first start's places follow it (a window manager maximizes the window after it is
    // shown).
    if (parts.results && !parts.results->isHidden())
        placeSubWindows_ = false;
    if (placeSubWindows_ && shownOnce_)
        placeSideBySide(parts);
    if (shownOnce_)
        keepSubWindowsInView();
}

void WindowPlacement::restoreSubWindowGeometry(QMdiSubWindow *subWindow, const QByteArray &saved)
{
    // restoreGeometry() brings back a maximized sub-window as such, but takes the place of
    // one in the work area for a place on the screen and moves it below the height of a
    // title bar. The place it recorded is put back as it was.
    subWindow->restoreGeometry(saved);
    const std::optional<SavedGeometry> place = readSavedGeometry(saved);
    if (place && !place->maximized && !subWindow->isMaximized()) {
        subWindow->setGeometry(place->geometry);
        // Kept inside the work area once the window is shown (keepSubWindowsInView()).
        restoredPlaces_.push_back({subWindow, place->geometry, place->geometry});
    }
}

void WindowPlacement::keepSubWindowsInView()
{
    // A restored sub-window that lies partly or wholly outside the work area (settings
    // written on a larger screen, or damaged) is moved, and shrunk if need be, into it. The
    // work area has its final size only after the window manager has placed the window
    // (maximized it, say): each new size fits the saved place again, so a place that fits
    // the final work area comes back to the pixel. A sub-window the user has moved or
    // resized since is left where they put it.
    if (restoredPlaces_.empty())
        return;
    if (QLayout *layout = window_->layout())
        layout->activate();
    // The work area without scroll bars: a sub-window outside it shows them only until it
    // is moved in.
    const QRect area(QPoint(0, 0), window_->mdiArea()->contentsRect().size());
    if (area.isEmpty())
        return;
    for (auto place = restoredPlaces_.begin(); place != restoredPlaces_.end();) {
        QMdiSubWindow *subWindow = place->subWindow;
        const std::optional<QRect> fitted =
            subWindow ? keptInView(place->saved, place->given, subWindow->geometry(),
                                   subWindow->isMaximized(), area)
                      : std::nullopt;
        if (!fitted) {
            place = restoredPlaces_.erase(place);
            continue;
        }
        if (*fitted != subWindow->geometry())
            subWindow->setGeometry(*fitted);
        place->given = subWindow->geometry();
        ++place;
    }
}

void WindowPlacement::sizeDocks(const Parts &parts)
{
    // The docks around the work area get what they need, not a share of the window: the
    // form and the results table come first. Their sizes are not kept, so every start gives
    // them these. The dock beside the work area needs the width of a line such as "Pressure
    // Distance (ft): 140"; the one below it some lines of a report, at most a quarter of the
    // window's height.
    QDockWidget *side = parts.sideDock;
    if (side && !side->isHidden() && !side->isFloating()) {
        const int width = sideDockWidth(side->minimumSizeHint().width(),
                                        side->fontMetrics().averageCharWidth(), window_->width());
        window_->resizeDocks({side}, {width}, Qt::Horizontal);
    }
    QDockWidget *bottom = parts.bottomDock;
    if (bottom && !bottom->isHidden() && !bottom->isFloating()) {
        const std::optional<int> height = bottomDockHeight(bottom->minimumSizeHint().height(),
                                                           bottom->height(), window_->height());
        if (height)
            window_->resizeDocks({bottom}, {*height}, Qt::Vertical);
    }
}

void WindowPlacement::moveOntoScreen()
{
    // A window left on a monitor that is gone, or a damaged setting, would come back out of
    // reach: it is moved, and shrunk if need be, frame and all, onto the screen nearest to it.
    // Before the window is shown its frame is not known yet; shown() checks again.
    if (window_->isMaximized() || window_->isFullScreen())
        return;
    const QRect place = window_->frameGeometry();
    QScreen *screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (const std::optional<QRect> fitted =
            fitOntoScreen(window_->geometry(), place, screen->availableGeometry()))
        window_->setGeometry(*fitted);
}

void WindowPlacement::placeSideBySide(const Parts &parts)
{
    // First start: the form on the left at its natural width and the full height of the work
    // area, the results table beside it in the width that is left, when that is enough for
    // its columns; otherwise the table keeps its own size and goes on top, at the right edge
    // of the work area, when shown. Either way both lie inside the work area: left to the
    // work area's own placement the table could open partly outside it.
    QMdiSubWindow *input = parts.input;
    QMdiSubWindow *results = parts.results;
    if (!input || !results)
        return;
    if (QLayout *layout = window_->layout())
        layout->activate();
    const QSize area = window_->mdiArea()->viewport()->size();
    if (area.isEmpty())
        return;
    const SideBySide places = sideBySide(area, naturalInputWidth(parts, area),
                                         results->sizeHint().width(), results->size());
    input->setGeometry(places.input);
    results->setGeometry(places.results);
}

int WindowPlacement::naturalInputWidth(const Parts &parts, const QSize &area)
{
    int naturalWidth = parts.input->sizeHint().width();
    if (const QScrollArea *scroll = parts.formScroll) {
        // A form lower than its fields scrolls: its natural width then includes the scroll
        // bar, or a second one would appear to scroll sideways.
        const int around = parts.input->sizeHint().height() - scroll->sizeHint().height();
        const int needed = around + 2 * scroll->frameWidth() +
                           (parts.formContents ? parts.formContents->sizeHint().height() : 0);
        if (needed > area.height())
            naturalWidth += scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                         scroll->verticalScrollBar());
    }
    return naturalWidth;
}

void WindowPlacement::keepFormAndResultsInView(const Parts &parts)
{
    QMdiSubWindow *input = parts.input;
    QMdiSubWindow *results = parts.results;
    if (!input || !results || input->isHidden() || results->isHidden())
        return;
    for (const QMdiSubWindow *sub : {input, results}) {
        if (sub->isMinimized() || sub->isMaximized())
            return;
    }
    if (QLayout *layout = window_->layout())
        layout->activate();
    const QSize area = window_->mdiArea()->viewport()->size();
    if (area.isEmpty() || !input->geometry().intersects(results->geometry()))
        return;
    const SideBySide places = bothInView(area, naturalInputWidth(parts, area),
                                         input->minimumSizeHint(), results->minimumSizeHint());
    input->setGeometry(places.input);
    results->setGeometry(places.results);
}

void WindowPlacement::fitIntoView(QMdiSubWindow *subWindow)
{
    QMdiArea *area = subWindow ? subWindow->mdiArea() : nullptr;
    // Before the window is shown the work area has no size yet: a restored place is kept in
    // view once it has (keepSubWindowsInView()).
    if (!area || !area->isVisible() || subWindow->isHidden() || subWindow->isMaximized() ||
        subWindow->isMinimized())
        return;
    if (QWidget *window = area->window()) {
        if (QLayout *layout = window->layout())
            layout->activate();
    }
    const QRect view = area->viewport()->rect();
    if (view.isEmpty())
        return;
    const QRect fitted = fitInto(subWindow->geometry(), view);
    if (fitted != subWindow->geometry())
        subWindow->setGeometry(fitted);
}

} // namespace kel
