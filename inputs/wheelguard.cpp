#include "inputs/wheelguard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace {

// Without the wheel bit in its focus policy, a widget under the pointer is not given the
// focus by a turn of the wheel, which the toolkit does before any filter sees the turn.
void takeWheelFocusAway(QWidget *widget)
{
    if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

// Hands a turn of the wheel that the toolkit would not pass on by itself (one sent by the
// program rather than the user) to the widget's parents, as the toolkit passes a user's turn
// on: each in turn, until one takes it or the window is reached.
void passToParents(QWidget *widget, const QWheelEvent &wheel)
{
    QPointF position = wheel.position();
    for (QWidget *from = widget; !from->isWindow() && from->parentWidget();) {
        position = from->mapToParent(position);
        from = from->parentWidget();
        QWheelEvent copy(position, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(),
                         wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                         wheel.source(), wheel.pointingDevice());
        copy.setTimestamp(wheel.timestamp());
        copy.setAccepted(true);
        QApplication::sendEvent(from, &copy);
        if (copy.isAccepted() || from->testAttribute(Qt::WA_NoMousePropagation))
            return;
    }
}

} // namespace

WheelGuard::WheelGuard(QObject *parent) : QObject(parent) {}

void WheelGuard::install()
{
    static QPointer<WheelGuard> installed;
    if (installed || !qApp)
        return;
    installed = new WheelGuard(qApp);
    qApp->installEventFilter(installed);
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (guards(widget))
            takeWheelFocusAway(widget);
    }
}

bool WheelGuard::guards(const QWidget *widget)
{
    return qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QComboBox *>(widget);
}

bool WheelGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (!guards(widget))
        return false;
    takeWheelFocusAway(widget);
    if (event->type() != QEvent::Wheel || widget->hasFocus())
        return false;
    // Not for this widget: the turn goes on to its parents, up to the scroll area that shows
    // it. The toolkit passes a user's turn on once the widget leaves it; one sent by the
    // program is passed on here, and then counts as taken.
    if (event->spontaneous()) {
        event->ignore();
        return true;
    }
    passToParents(widget, *static_cast<QWheelEvent *>(event));
    event->accept();
    return true;
}
