#ifndef KEL_WINDOWPLACEMENT_H
#define KEL_WINDOWPLACEMENT_H

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>
#include <utility>
#include <vector>

class QDockWidget;
class QMdiSubWindow;
class QScrollArea;
class QWidget;

namespace kel {

class KelMainWindow;

// Where a main window and its sub-windows go: the places saved at the last close put back as
// they were, kept on the screen and inside the work area, the docks' sizes at start, and the
// first start's form and results table side by side.
//
// The rectangle arithmetic is in static functions that need no widget; the members apply it
// to the window they were made for.
class WindowPlacement
{
public:
    // What QWidget::saveGeometry() recorded: the widget's geometry() and whether it was
    // maximized.
    struct SavedGeometry
    {
        QRect geometry;
        bool maximized = false;
    };
    // The form and the results table, each as wide and high as it goes in the work area.
    struct SideBySide
    {
        QRect input;
        QRect results;
    };
    // The parts of the window that the first show and later resizes place. Any may be null.
    struct Parts
    {
        // The dock beside the work area, sized to a line of text, and the one below it.
        QDockWidget *sideDock = nullptr;
        QDockWidget *bottomDock = nullptr;
        // The form's sub-window, and the scroll area and contents of the form inside it.
        QMdiSubWindow *input = nullptr;
        const QScrollArea *formScroll = nullptr;
        const QWidget *formContents = nullptr;
        QMdiSubWindow *results = nullptr;
    };

    // What QWidget::saveGeometry() recorded (its format 3, written since Qt 5.12); nothing
    // for anything else.
    static std::optional<SavedGeometry> readSavedGeometry(const QByteArray &saved);
    // The place moved, and shrunk if it is larger, so that it lies inside the area.
    static QRect fitInto(QRect place, const QRect &area);
    // The geometry that brings a window, frame and all, inside the available area of a
    // screen; nothing when it lies inside already.
    static std::optional<QRect> fitOntoScreen(const QRect &geometry, const QRect &frameGeometry,
                                              const QRect &available);
    // A restored sub-window saved at `saved`, last given `given` and now at `current`: the
    // place that keeps it inside the area, or nothing when it is no longer kept (the user
    // moved, resized or maximized it since).
    static std::optional<QRect> keptInView(const QRect &saved, const QRect &given,
                                           const QRect &current, bool maximized, const QRect &area);
    // The first start's places in a work area of the size: the form at its natural width
    // and the full height, the results table beside it when the width left is at least its
    // width hint, otherwise at its own size at the right edge.
    static SideBySide sideBySide(const QSize &area, int naturalInputWidth, int resultsWidthHint,
                                 const QSize &resultsSize);
    // Places in a work area of the size for the form and the results table that show both
    // whole: side by side when the table gets at least its minimum width and the form at
    // least two thirds of its natural width (and its minimum), the form at its natural width
    // or narrower, the table the rest; otherwise one above the other, the form on top, the
    // table in the lower part, at least its minimum height or a third of the area.
    static SideBySide bothInView(const QSize &area, int naturalInputWidth,
                                 const QSize &inputMinimum, const QSize &resultsMinimum);
    // The width of the dock beside the work area: a line of 32 average characters, at most a
    // fifth of the window, never below the dock's minimum.
    static int sideDockWidth(int minimumWidth, int averageCharWidth, int windowWidth);
    // The height of the dock below the work area when it is higher than a quarter of the
    // window: that quarter, never below the dock's minimum; nothing when it is not.
    static std::optional<int> bottomDockHeight(int minimumHeight, int height, int windowHeight);

    explicit WindowPlacement(KelMainWindow *window);

    // Lets the window shrink to small screens: the work area scrolls.
    void setUpScreenFit();
    // Puts the window where the saved geometry says, or over the whole work area of its
    // screen, maximized, when there is none.
    void restoreWindow(const QByteArray &saved);
    // Puts each sub-window back where its saved geometry says (an empty one: nothing saved).
    // When no sub-window has a saved place, the form and the results table are placed side
    // by side at the first show.
    void restoreSubWindows(const std::vector<std::pair<QMdiSubWindow *, QByteArray>> &saved);
    // From the window's showEvent() and resizeEvent(), after the frame's.
    void shown(const Parts &parts);
    void resized(const Parts &parts);
    // After the results table was shown over the form: when the two overlap, both are
    // placed so that each is seen whole (bothInView()). Nothing when either is hidden,
    // minimized or maximized, or when they do not overlap.
    void keepFormAndResultsInView(const Parts &parts);
    // Moves a shown sub-window, and shrinks it if need be, into the part of its work area
    // that is in view: a sub-window opened at the work area's own next place, or at a size
    // larger than a small screen's work area, would lie partly out of sight.
    static void fitIntoView(QMdiSubWindow *subWindow);

private:
    // A sub-window restored to its saved place, and the place it was last given.
    struct RestoredPlace
    {
        QPointer<QMdiSubWindow> subWindow;
        QRect saved;
        QRect given;
    };

    // Restores a sub-window's saved geometry where it was in the work area.
    void restoreSubWindowGeometry(QMdiSubWindow *subWindow, const QByteArray &saved);
    // Brings a restored window that lies partly or wholly off the screens back onto one.
    void moveOntoScreen();
    // Brings restored sub-windows that lie partly or wholly outside the work area into it.
    void keepSubWindowsInView();
    // Gives the docks beside the work area their size at start.
    void sizeDocks(const Parts &parts);
    // Places the form and the results table side by side in the work area, without overlap
    // when there is room for both.
    void placeSideBySide(const Parts &parts);
    // The form's width with nothing cut: its sub-window's size hint, and the room of a
    // vertical scroll bar when the form is higher than the work area.
    static int naturalInputWidth(const Parts &parts, const QSize &area);

    KelMainWindow *window_;
    bool shownOnce_ = false;
    // No sub-window had a saved place: they are placed side by side at the first show.
    bool placeSubWindows_ = false;
    std::vector<RestoredPlace> restoredPlaces_;
};

} // namespace kel

#endif // KEL_WINDOWPLACEMENT_H
