/*
 * Presents a tree of NavPanelItem objects as a one-column Qt item model whose every index carries
 * its item as the internal pointer. index() walks down from the parent item, or from the hidden
 * root for an invalid parent, and parent() walks up through indexFromItem(). addItem() builds the
 * tree, wrapping a root replacement in a model reset and a child append in a row insertion. data()
 * turns an item's kind and its selected, active, available and enabled states into text, icon,
 * font and colour, and the two slots change a flag and then report that single cell as changed.
 */
#include "navpanelmodel.h"

#include "frameresources.h"
#include "navpanelitem.h"

#include <QColor>
#include <QFont>
#include <QPixmap>

namespace kel {

namespace {

// The picture of a kind when the item is neither selected nor active; empty for kinds
// shown without an icon.
QString kindIconPath(int kind)
{
    // A kind not listed here gets an empty path, which decoration() turns into no icon.
    switch (kind) {
    case NAV_ACTION:
        return QStringLiteral(":/kelui/npm_action.png");
    case NAV_CONFIG:
        return QStringLiteral(":/kelui/npm_config.png");
    case NAV_REPORT:
        return QStringLiteral(":/kelui/npm_report.png");
    case NAV_PLOT:
        return QStringLiteral(":/kelui/npm_plot.png");
    default:
        return QString();
    }
}

// Selected outranks active, and both outrank the kind's own picture: a selected NAV_PLOT item
// shows the selected picture, not the plot one.
QVariant decoration(const NavPanelItem *item)
{
    QString path;
    if (item->isSelected())
        path = QStringLiteral(":/kelui/npm_selected.png");
    else if (item->isActive())
        path = QStringLiteral(":/kelui/npm_active.png");
    else
        path = kindIconPath(item->kind());
    if (path.isEmpty())
        return QVariant();
    // QPixmap keeps loaded files in the pixmap cache, so repeated reads are cheap.
    return QPixmap(path);
}

QVariant font(const NavPanelItem *item)
{
    // Starts from the item's own font, so the NAV_ITALIC and NAV_GROUP kinds only add italic or
    // bold to it.
    QFont f = item->font();
    if (item->kind() == NAV_ITALIC)
        f.setItalic(true);
    else if (item->kind() == NAV_GROUP)
        f.setWeight(QFont::Bold);
    return f;
}

QVariant foreground(const NavPanelItem *item)
{
    // Group and plain items are black whatever their state. For other kinds unavailability is
    // checked first: an unavailable enabled item is light gray, an available enabled one blue, and
    // an available disabled one black.
    if (item->kind() == NAV_GROUP || item->kind() == NAV_PLAIN)
        return QColor(Qt::black);
    if (!item->isAvailable())
        return QColor(Qt::lightGray);
    return QColor(item->isEnabled() ? Qt::blue : Qt::black);
}

} // namespace

NavPanelModel::NavPanelModel(QObject *parent) : QAbstractItemModel(parent)
{
    // Runs in the constructor, before any view can ask data() for a decoration.
    initFrameResources();
}

NavPanelModel::~NavPanelModel()
{
    // The tree goes with its root.
    delete root_;
}

NavPanelItem *NavPanelModel::addItem(const QString &text, NavPanelItem *parentItem)
{
    auto *item = new NavPanelItem(text, this, parentItem, nullptr);
    if (!parentItem) {
        // The first root needs no reset, since the model has no rows yet.
        if (!root_) {
            root_ = item;
        } else {
            // A new root replaces the whole tree; views must drop every old index.
            beginResetModel();
            delete root_;
            root_ = item;
            endResetModel();
        }
        return item;
    }

    Q_ASSERT(parentItem->model() == this);
    // The new child goes after the existing ones: a parent with 3 children gets the new item at
    // row 3.
    const int position = parentItem->childCount();
    // For a child of the root this parent index is invalid, which is how top-level rows are
    // addressed.
    beginInsertRows(indexFromItem(parentItem), position, position);
    parentItem->appendChild(item);
    endInsertRows();
    return item;
}

NavPanelItem *NavPanelModel::itemFromIndex(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return static_cast<NavPanelItem *>(index.internalPointer());
}

QModelIndex NavPanelModel::indexFromItem(NavPanelItem *item) const
{
    // The root and items without a parent have no row of their own; a negative row also gives an
    // invalid index.
    if (!item || item == root_ || !item->parentItem())
        return QModelIndex();
    const int row = item->row();
    if (row < 0)
        return QModelIndex();
    return createIndex(row, 0, item);
}

NavPanelItem *NavPanelModel::itemOrRoot(const QModelIndex &index) const
{
    // An invalid index stands for the hidden root, so top-level queries take the same path as
    // nested ones.
    return index.isValid() ? itemFromIndex(index) : root_;
}

QModelIndex NavPanelModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 exists, so any other column gives an invalid index.
    if (column < 0 || column >= columnCount(parent))
        return QModelIndex();
    NavPanelItem *parentItem = itemOrRoot(parent);
    if (!parentItem)
        return QModelIndex();
    NavPanelItem *child = parentItem->child(row);
    // A null child for this row gives an invalid index.
    if (!child)
        return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex NavPanelModel::parent(const QModelIndex &index) const
{
    NavPanelItem *item = itemFromIndex(index);
    if (!item)
        return QModelIndex();
    // For a top-level item the parent is the root, which maps to the invalid index.
    return indexFromItem(item->parentItem());
}

int NavPanelModel::rowCount(const QModelIndex &parent) const
{
    // Only the first column has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    NavPanelItem *parentItem = itemOrRoot(parent);
    // Before the first addItem() there is no root and so no rows.
    return parentItem ? parentItem->childCount() : 0;
}

int NavPanelModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant NavPanelModel::data(const QModelIndex &index, int role) const
{
    const NavPanelItem *item = itemFromIndex(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->itemText();
    case Qt::DecorationRole:
        return decoration(item);
    case Qt::FontRole:
        return font(item);
    case Qt::ForegroundRole:
        return foreground(item);
    default:
        return QVariant();
    }
}

QVariant NavPanelModel::headerData(int, Qt::Orientation, int) const
{
    // Every section, orientation and role gets an empty value.
    return QVariant();
}

void NavPanelModel::setItemSelected(NavPanelItem *item, bool rhs)
{
    if (!item)
        return;
    item->setSelected(rhs);
    // Views repaint the item only after its flag has changed.
    notifyChanged(item);
}

void NavPanelModel::setItemActive(NavPanelItem *item, bool rhs)
{
    if (!item)
        return;
    item->setActive(rhs);
    notifyChanged(item);
}

void NavPanelModel::notifyChanged(NavPanelItem *item)
{
    // The root and items not in the tree give an invalid index, and then no signal is sent.
    const QModelIndex idx = indexFromItem(item);
    if (idx.isValid())
        emit dataChanged(idx, idx);
}

} // namespace kel
