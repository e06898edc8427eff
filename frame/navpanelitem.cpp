/*
 * Implements the navigation tree's entries: each item owns the children in its list and finds its
 * row through its parent's list.
 */
#include "navpanelitem.h"

namespace kel {

NavPanelItem::NavPanelItem(const QString &text, NavPanelModel *model, NavPanelItem *parentItem,
                           QObject *parent)
    : QAction(text, parent), itemText_(text), model_(model), parentItem_(parentItem)
{
}

NavPanelItem::~NavPanelItem()
{
    // Each child's destructor frees its own subtree, so the whole branch goes.
    qDeleteAll(childItems_);
}

int NavPanelItem::row() const
{
    if (!parentItem_)
        return 0;
    return int(parentItem_->childItems_.indexOf(const_cast<NavPanelItem *>(this)));
}

NavPanelItem *NavPanelItem::child(int position) const
{
    if (position < 0 || position >= childItems_.size())
        return nullptr;
    return childItems_.at(position);
}

void NavPanelItem::appendChild(NavPanelItem *child)
{
    childItems_.append(child);
}

void NavPanelItem::setItemEnabled(bool enabled)
{
    available_ = enabled;
    setEnabled(enabled);
    // Disabling an entry also disables its whole subtree.
    for (NavPanelItem *item : std::as_const(childItems_))
        item->setItemEnabled(enabled);
}

} // namespace kel
