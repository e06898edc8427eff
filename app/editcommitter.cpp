#include "app/editcommitter.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QShortcut>
#include <QWidget>

#include <utility>

EditCommitter::EditCommitter(QWidget *window, std::function<void()> commit)
    : QObject(window), window_(window), commit_(std::move(commit))
{
    qApp->installEventFilter(this);
}

EditCommitter::~EditCommitter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool EditCommitter::belongsToWindow(QObject *object) const
{
    for (QObject *owner = object; owner; owner = owner->parent()) {
        if (owner == window_)
            return true;
    }
    // An action without an owner (an entry of the navigation panel) is the window's when it
    // is in one of the window's menus.
    if (const auto *action = qobject_cast<const QAction *>(object)) {
        const QList<QObject *> places = action->associatedObjects();
        for (QObject *place : places) {
            if (place != object && belongsToWindow(place))
                return true;
        }
    }
    return false;
}

bool EditCommitter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut:
        // The key of a command (Run Analysis's F5, Save, Undo...), sent to its action.
        if ((qobject_cast<QAction *>(watched) || qobject_cast<QShortcut *>(watched)) &&
            belongsToWindow(watched))
            commit_();
        break;
    case QEvent::Show:
        if (auto *menu = qobject_cast<QMenu *>(watched)) {
            // The context menu of the field being edited acts on its text (undo, paste):
            // the edit goes on.
            const QWidget *focus = QApplication::focusWidget();
            bool ofFocus = false;
            for (const QWidget *owner = menu->parentWidget(); owner && focus && !ofFocus;
                 owner = owner->parentWidget())
                ofFocus = owner == focus;
            if (!ofFocus && belongsToWindow(menu))
                commit_();
        }
        break;
    default:
        break;
    }
    return false;
}
