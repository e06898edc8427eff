/*
 * Turns a click, or Enter or Return with no modifier on a valid current entry while not editing,
 * into entryChosen; other keys go to QTreeView's usual handling.
 */
#include "navpanelview.h"

#include <QKeyEvent>

namespace kel {

NavPanelView::NavPanelView(QWidget *parent) : QTreeView(parent)
{
    setExpandsOnDoubleClick(false);
    setHeaderHidden(true);
    connect(this, &QAbstractItemView::clicked, this, &NavPanelView::entryChosen);
}

void NavPanelView::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out so keypad Enter counts as unmodified.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        currentIndex().isValid() && state() != EditingState) {
        emit entryChosen(currentIndex());
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace kel
