#ifndef KEL_NAVPANELMODEL_H
#define KEL_NAVPANELMODEL_H

#include <QAbstractItemModel>

namespace kel {

class NavPanelItem;

// The one-column item model over the navigation tree. The root item is never shown: its
// children are the top-level rows. The model owns the tree through its root.
class NavPanelModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit NavPanelModel(QObject *parent = nullptr);
    ~NavPanelModel() override;

    // Creates an item under parentItem and announces the new row. With a null parent
    // the item becomes the root of the tree.
    NavPanelItem *addItem(const QString &text, NavPanelItem *parentItem);

    NavPanelItem *rootItem() const { return root_; }
    // The item behind an index, or null for an invalid index.
    NavPanelItem *itemFromIndex(const QModelIndex &index) const;
    // The index of an item; invalid for the root, null or an item of another tree.
    QModelIndex indexFromItem(NavPanelItem *item) const;

    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    using QObject::parent; // the owning object, hidden by the overload above
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

public slots:
    void setItemSelected(kel::NavPanelItem *item, bool rhs);
    void setItemActive(kel::NavPanelItem *item, bool rhs);

signals:
    void currentItemChanged(kel::NavPanelItem *item);

private:
    NavPanelItem *itemOrRoot(const QModelIndex &index) const;
    void notifyChanged(NavPanelItem *item);

    NavPanelItem *root_ = nullptr;
};

} // namespace kel

#endif // KEL_NAVPANELMODEL_H
