#ifndef KEL_NAVPANELITEM_H
#define KEL_NAVPANELITEM_H

#include <QAction>
#include <QList>
#include <QString>

namespace kel {

class NavPanelModel;

// The kind of a navigation entry; it chooses the entry's icon, font and colour.
enum NavItemKind
{
    NAV_ACTION = 0,
    NAV_CONFIG = 1,
    NAV_REPORT = 2,
    NAV_GROUP = 4,
    NAV_PLOT = 5,
    NAV_PLAIN = 6,
    NAV_ITALIC = 8
};

// One entry of the navigation tree. The entry is itself an action, so the same object
// can stand in a menu and in the tree with one enabled state and one handler. An entry
// has no Qt parent object; it owns its child entries and deletes them with itself.
class NavPanelItem : public QAction
{
    Q_OBJECT

public:
    NavPanelItem(const QString &text, NavPanelModel *model, NavPanelItem *parentItem,
                 QObject *parent = nullptr);
    ~NavPanelItem() override;

    NavPanelItem(const NavPanelItem &) = delete;
    NavPanelItem &operator=(const NavPanelItem &) = delete;

    int kind() const { return kind_; }
    void setKind(int kind) { kind_ = kind; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool isActive() const { return active_; }
    void setActive(bool active) { active_ = active; }
    // Cleared for entries without a handler; with the action's enabled state it decides
    // the entry's colour and whether a double-click triggers it.
    bool isAvailable() const { return available_; }
    void setAvailable(bool available) { available_ = available; }

    // The text given at construction. The tree shows this copy, so a later change of the
    // action's text shows in menus only.
    QString itemText() const { return itemText_; }
    NavPanelModel *model() const { return model_; }
    NavPanelItem *parentItem() const { return parentItem_; }

    // Position among the parent's children; 0 without a parent, -1 if the parent does
    // not list this item.
    int row() const;
    // The child at a position, or null when the position is out of range.
    NavPanelItem *child(int position) const;
    int childCount() const { return int(childItems_.size()); }
    const QList<NavPanelItem *> &childItems() const { return childItems_; }
    // Takes ownership of the child. The model calls this while announcing the new row.
    void appendChild(NavPanelItem *child);

    // Sets availability and the action's enabled state on this item and, depth first in
    // child order, on every descendant.
    void setItemEnabled(bool enabled);

private:
    int kind_ = NAV_PLAIN;
    bool selected_ = false;
    bool active_ = false;
    QString itemText_;
    NavPanelModel *model_ = nullptr;
    NavPanelItem *parentItem_ = nullptr;
    QList<NavPanelItem *> childItems_;
    bool available_ = true;
};

} // namespace kel

#endif // KEL_NAVPANELITEM_H
