/*
 * Qt Test cases for the navigation panel's tree model, its items and its view. SmallTree builds a
 * fixed tree under a root that is never a row itself, and the structure tests walk it by index,
 * parent and row to check counts, bounds, insertion signals and reset. A data-driven case gives
 * one item a kind, availability, enablement, selection and active state, then checks the icon,
 * foreground colour and font that each role returns. Icons are compared as ARGB32 images of the
 * resource pixmaps. Later cases check that state setters emit dataChanged and swap icons, that
 * disabling an item reaches its whole subtree and any menu holding those items as actions, and
 * that the view does not expand rows on double-click.
 */
#include "frame/navpanelitem.h"
#include "frame/navpanelmodel.h"
#include "frame/navpanelview.h"

#include "freshhome.h"

#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

using kel::NavPanelItem;
using kel::NavPanelModel;

namespace {

// root
//  +- group          (row 0)
//  |   +- first      (row 0)
//  |   +- second     (row 1)
//  |       +- deep   (row 0)
//  +- single         (row 1)
struct SmallTree
{
    // Declared first because members are initialised in declaration order, so the model exists
    // before the pointer members below call addItem on it.
    NavPanelModel model;
    // With a null parent the item becomes the model's root; its children, not the root itself, are
    // the top-level rows.
    NavPanelItem *root = model.addItem("root", nullptr);
    NavPanelItem *group = model.addItem("group", root);
    NavPanelItem *first = model.addItem("first", group);
    NavPanelItem *second = model.addItem("second", group);
    NavPanelItem *deep = model.addItem("deep", second);
    NavPanelItem *single = model.addItem("single", root);
};

// Converting to ARGB32 makes pixel comparison independent of the pixmap's native format; a variant
// holding no pixmap gives a null image.
QImage picture(const QVariant &decoration)
{
    return decoration.value<QPixmap>().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Through a pixmap, as the model loads it, so both sides convert alike.
QImage resourcePicture(const QString &path)
{
    return picture(QVariant(QPixmap(path)));
}

} // namespace

// Qt Test runs each private slot as one test, and dataByRole_data feeds dataByRole one row per
// case.
class TestNavPanel : public QObject
{
    Q_OBJECT

private slots:
    void itemDefaults();
    void onlyRootHasNoRows();
    void indexParentAndRowCounts();
    void indexOutOfRangeIsInvalid();
    void itemRowAndChild();
    void addItemAnnouncesRow();
    void headerAndColumns();
    void dataByRole_data();
    void dataByRole();
    void displayKeepsTextGivenAtConstruction();
    void selectedAndActiveNotifyAndSwitchIcon();
    void setItemEnabledReachesDescendantsAndMenus();
    void viewLeavesDoubleClickToTheWindow();
};

// A fresh item is plain, unselected, inactive, available and enabled, and its item text and
// QAction text both start as the given name.
void TestNavPanel::itemDefaults()
{
    NavPanelModel model;
    NavPanelItem *root = model.addItem("root", nullptr);
    QCOMPARE(model.rootItem(), root);
    QCOMPARE(root->kind(), int(kel::NAV_PLAIN));
    QVERIFY(!root->isSelected());
    QVERIFY(!root->isActive());
    QVERIFY(root->isAvailable());
    QVERIFY(root->isEnabled());
    QCOMPARE(root->itemText(), QString("root"));
    QCOMPARE(root->text(), QString("root"));
    QCOMPARE(root->model(), &model);
    QCOMPARE(root->parentItem(), nullptr);
    QCOMPARE(root->parent(), nullptr);
    QCOMPARE(root->metaObject()->className(), "kel::NavPanelItem");
    QCOMPARE(model.metaObject()->className(), "kel::NavPanelModel");
}

void TestNavPanel::onlyRootHasNoRows()
{
    NavPanelModel model;
    QCOMPARE(model.rowCount(), 0); // not even a root yet
    model.addItem("root", nullptr);
    // Adding only a root still leaves zero top-level rows, so index(0, 0) has nothing to point at.
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).isValid());
}

void TestNavPanel::indexParentAndRowCounts()
{
    SmallTree t;
    // The two top-level rows are the root's children, group and single.
    QCOMPARE(t.model.rowCount(), 2);

    const QModelIndex group = t.model.index(0, 0);
    const QModelIndex single = t.model.index(1, 0);
    QCOMPARE(t.model.itemFromIndex(group), t.group);
    QCOMPARE(t.model.itemFromIndex(single), t.single);
    QCOMPARE(t.model.rowCount(group), 2);
    QCOMPARE(t.model.rowCount(single), 0);

    const QModelIndex second = t.model.index(1, 0, group);
    QCOMPARE(t.model.itemFromIndex(second), t.second);
    // parent() maps back to the parent item's own index, here group at row 0.
    QCOMPARE(t.model.parent(second), group);
    QCOMPARE(t.model.rowCount(second), 1);

    const QModelIndex deep = t.model.index(0, 0, second);
    QCOMPARE(t.model.itemFromIndex(deep), t.deep);
    QCOMPARE(t.model.parent(deep), second);
    QCOMPARE(t.model.parent(deep).parent(), group);

    // Top-level rows and the invalid index have no parent.
    QVERIFY(!t.model.parent(group).isValid());
    QVERIFY(!t.model.parent(QModelIndex()).isValid());

    QCOMPARE(t.model.indexFromItem(t.deep), deep);
    // The root has no index because it is not a row, and a null item likewise yields an invalid
    // index.
    QVERIFY(!t.model.indexFromItem(t.root).isValid());
    QVERIFY(!t.model.indexFromItem(nullptr).isValid());
}

void TestNavPanel::indexOutOfRangeIsInvalid()
{
    SmallTree t;
    const QModelIndex group = t.model.index(0, 0);
    QVERIFY(!t.model.index(2, 0).isValid()); // row equal to the number of children
    QVERIFY(!t.model.index(-1, 0).isValid());
    // group has two children, so row 2 is out of range beneath it too.
    QVERIFY(!t.model.index(2, 0, group).isValid());
    QVERIFY(!t.model.index(0, 1).isValid()); // the model has one column
    QVERIFY(!t.model.itemFromIndex(QModelIndex()));
}

void TestNavPanel::itemRowAndChild()
{
    SmallTree t;
    // The root reports row 0 even though it has no parent.
    QCOMPARE(t.root->row(), 0);
    QCOMPARE(t.group->row(), 0);
    QCOMPARE(t.single->row(), 1);
    QCOMPARE(t.second->row(), 1);

    QCOMPARE(t.group->childCount(), 2);
    QCOMPARE(t.group->child(0), t.first);
    QCOMPARE(t.group->child(1), t.second);
    // child() is bounds-checked: 2 equals the child count and -1 is negative, so both give null.
    QCOMPARE(t.group->child(2), nullptr);
    QCOMPARE(t.group->child(-1), nullptr);

    // An item whose parent does not list it.
    NavPanelItem orphan("orphan", &t.model, t.group);
    // Built with a parent but not through addItem, so the parent's child list does not hold it and
    // row() returns -1.
    QCOMPARE(orphan.row(), -1);
}

void TestNavPanel::addItemAnnouncesRow()
{
    SmallTree t;
    // Spies are attached after SmallTree is built, so only the inserts below are counted.
    QSignalSpy about(&t.model, &QAbstractItemModel::rowsAboutToBeInserted);
    QSignalSpy inserted(&t.model, &QAbstractItemModel::rowsInserted);

    NavPanelItem *top = t.model.addItem("top", t.root);
    QCOMPARE(inserted.count(), 1);
    // Signal arguments are parent, first and last: appending under the root after group and single
    // gives an invalid parent and rows 2 to 2.
    QVERIFY(!inserted.at(0).at(0).toModelIndex().isValid());
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
    QCOMPARE(t.model.index(2, 0).data().toString(), QString("top"));
    QCOMPARE(top->parentItem(), t.root);

    t.model.addItem("third", t.group);
    // Two inserts give two rowsAboutToBeInserted signals, each paired with its own rowsInserted.
    QCOMPARE(about.count(), 2);
    QCOMPARE(inserted.count(), 2);
    // third is appended under group, which already holds first and second, so the parent is
    // group's index and the new row is 2.
    QCOMPARE(inserted.at(1).at(0).toModelIndex(), t.model.index(0, 0));
    QCOMPARE(inserted.at(1).at(1).toInt(), 2);
    QCOMPARE(t.model.rowCount(t.model.index(0, 0)), 3);

    // A new root replaces the tree as a whole.
    QSignalSpy reset(&t.model, &QAbstractItemModel::modelReset);
    t.model.addItem("new root", nullptr);
    QCOMPARE(reset.count(), 1);
    // The new root has no children yet, so the model shows no rows after the reset.
    QCOMPARE(t.model.rowCount(), 0);
}

void TestNavPanel::headerAndColumns()
{
    SmallTree t;
    QCOMPARE(t.model.columnCount(), 1);
    QCOMPARE(t.model.columnCount(t.model.index(0, 0)), 1);
    // No header text is supplied, matching the view's hidden header.
    QVERIFY(!t.model.headerData(0, Qt::Horizontal, Qt::DisplayRole).isValid());
    // A default item is enabled and selectable but not editable.
    QCOMPARE(t.model.flags(t.model.index(0, 0)), Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

void TestNavPanel::dataByRole_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("icon"); // empty: no icon
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");

    // Expected colours: blue for a usable item, black when it is available but disabled, light
    // grey when unavailable.
    const QColor blue(Qt::blue), black(Qt::black), grey(Qt::lightGray);
    const QString action(":/kelui/npm_action.png");
    // clang-format off
    QTest::newRow("action ready")          << 0 << true  << true  << false << false << action                     << blue  << false << false;
    QTest::newRow("action no handler")     << 0 << false << false << false << false << action                     << grey  << false << false;
    QTest::newRow("action disabled")       << 0 << true  << false << false << false << action                     << black << false << false;
    QTest::newRow("config")                << 1 << true  << true  << false << false << ":/kelui/npm_config.png"    << blue  << false << false;
    QTest::newRow("report unavailable")    << 2 << false << true  << false << false << ":/kelui/npm_report.png"    << grey  << false << false;
    // Group rows are bold with no icon, and stay black even when unavailable.
    QTest::newRow("group unavailable")     << 4 << false << false << false << false << QString()                  << black << true  << false;
    QTest::newRow("group ready")           << 4 << true  << true  << false << false << QString()                  << black << true  << false;
    QTest::newRow("plot")                  << 5 << true  << true  << false << false << ":/kelui/npm_plot.png"      << blue  << false << false;
    QTest::newRow("plain unavailable")     << 6 << false << false << false << false << QString()                  << black << false << false;
    QTest::newRow("italic")                << 8 << true  << true  << false << false << QString()                  << blue  << false << true;
    // This kind has no icon of its own but still greys out when unavailable.
    QTest::newRow("unknown kind 3")        << 3 << false << true  << false << false << QString()                  << grey  << false << false;
    QTest::newRow("active")                << 0 << true  << true  << false << true  << ":/kelui/npm_active.png"    << blue  << false << false;
    // The selected icon takes precedence over the active one, and it applies even to a group.
    QTest::newRow("selected and active")   << 0 << true  << true  << true  << true  << ":/kelui/npm_selected.png"  << blue  << false << false;
    QTest::newRow("selected group")        << 4 << true  << true  << true  << false << ":/kelui/npm_selected.png"  << black << true  << false;
    // clang-format on
}

void TestNavPanel::dataByRole()
{
    QFETCH(int, kind);
    QFETCH(bool, available);
    QFETCH(bool, enabled);
    QFETCH(bool, selected);
    QFETCH(bool, active);
    QFETCH(QString, icon);
    QFETCH(QColor, colour);
    QFETCH(bool, bold);
    QFETCH(bool, italic);

    NavPanelModel model;
    NavPanelItem *root = model.addItem("root", nullptr);
    // The only child of the root, so it is top-level row 0.
    NavPanelItem *item = model.addItem("Run Analysis", root);
    item->setKind(kind);
    item->setAvailable(available);
    item->setEnabled(enabled);
    item->setSelected(selected);
    item->setActive(active);
    const QModelIndex index = model.index(0, 0);

    QCOMPARE(index.data(Qt::DisplayRole).toString(), QString("Run Analysis"));

    const QVariant decoration = index.data(Qt::DecorationRole);
    if (icon.isEmpty()) {
        // With no icon expected, DecorationRole must return an invalid variant rather than an
        // empty pixmap.
        QVERIFY(!decoration.isValid());
    } else {
        QVERIFY(decoration.canConvert<QPixmap>());
        QCOMPARE(picture(decoration), resourcePicture(icon));
    }

    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), colour);

    const QFont font = index.data(Qt::FontRole).value<QFont>();
    QCOMPARE(font.bold(), bold);
    if (bold)
        QCOMPARE(font.weight(), QFont::Bold);
    QCOMPARE(font.italic(), italic);
    // The point size follows the item's own font, so only weight and style differ.
    QCOMPARE(font.pointSizeF(), item->font().pointSizeF());

    // Roles the model does not serve return invalid variants.
    for (int role : {int(Qt::EditRole), int(Qt::ToolTipRole), int(Qt::BackgroundRole),
                     int(Qt::CheckStateRole), int(Qt::UserRole)})
        QVERIFY(!index.data(role).isValid());
    // An invalid index yields no data even for DisplayRole.
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestNavPanel::displayKeepsTextGivenAtConstruction()
{
    SmallTree t;
    QMenu menu;
    // The item is itself a QAction, so the menu holds the same object as the model.
    menu.addAction(t.single);
    t.single->setText("Renamed");

    QCOMPARE(menu.actions().at(0)->text(), QString("Renamed"));
    // The display role keeps the text given to addItem; setText changes only the QAction text the
    // menu shows.
    QCOMPARE(t.model.index(1, 0).data().toString(), QString("single"));
}

void TestNavPanel::selectedAndActiveNotifyAndSwitchIcon()
{
    SmallTree t;
    t.first->setKind(kel::NAV_REPORT);
    const QModelIndex first = t.model.indexFromItem(t.first);
    // Attached after setKind so that change is not counted.
    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);

    t.model.setItemActive(t.first, true);
    QCOMPARE(changed.count(), 1);
    // Top-left and bottom-right are both the item's own index, so each change covers one cell.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), first);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), first);
    QCOMPARE(picture(first.data(Qt::DecorationRole)), resourcePicture(":/kelui/npm_active.png"));

    t.model.setItemSelected(t.first, true);
    QCOMPARE(changed.count(), 2);
    QVERIFY(t.first->isSelected());
    QCOMPARE(picture(first.data(Qt::DecorationRole)), resourcePicture(":/kelui/npm_selected.png"));

    t.model.setItemSelected(t.first, false);
    // Once selection is cleared the icon falls back to the active one.
    QCOMPARE(picture(first.data(Qt::DecorationRole)), resourcePicture(":/kelui/npm_active.png"));
    t.model.setItemActive(t.first, false);
    // Four setter calls, four dataChanged signals; with both flags off the icon returns to the
    // report icon.
    QCOMPARE(changed.count(), 4);
    QCOMPARE(picture(first.data(Qt::DecorationRole)), resourcePicture(":/kelui/npm_report.png"));

    // A null item is ignored.
    t.model.setItemSelected(nullptr, true);
    t.model.setItemActive(nullptr, true);
    // Null items emit nothing.
    QCOMPARE(changed.count(), 4);
}

void TestNavPanel::setItemEnabledReachesDescendantsAndMenus()
{
    SmallTree t;
    QMenu menu;
    menu.addAction(t.first);
    menu.addAction(t.deep);

    // Disabling the group clears both availability and enablement on it and every descendant,
    // including deep two levels down.
    t.group->setItemEnabled(false);
    for (NavPanelItem *item : {t.group, t.first, t.second, t.deep}) {
        QVERIFY2(!item->isAvailable(), qPrintable(item->itemText()));
        QVERIFY2(!item->isEnabled(), qPrintable(item->itemText()));
    }
    // The menu entries are the same item objects, so they are disabled too.
    for (QAction *entry : menu.actions())
        QVERIFY(!entry->isEnabled());
    // A sibling of the group is untouched.
    QVERIFY(t.single->isAvailable());
    QVERIFY(t.single->isEnabled());

    // Re-enabling restores both flags across the same subtree.
    t.group->setItemEnabled(true);
    for (NavPanelItem *item : {t.group, t.first, t.second, t.deep}) {
        QVERIFY(item->isAvailable());
        QVERIFY(item->isEnabled());
    }
    for (QAction *entry : menu.actions())
        QVERIFY(entry->isEnabled());
}

void TestNavPanel::viewLeavesDoubleClickToTheWindow()
{
    kel::NavPanelView view;
    // Both settings hold before any model is set.
    QVERIFY(!view.expandsOnDoubleClick());
    QVERIFY(view.isHeaderHidden());
    QCOMPARE(view.metaObject()->className(), "kel::NavPanelView");

    SmallTree t;
    view.setModel(&t.model);
    view.show();
    // Waiting for exposure ensures the rows are laid out, so visualRect and the mouse events hit
    // group.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QModelIndex group = t.model.index(0, 0);
    // group starts collapsed.
    QVERIFY(!view.isExpanded(group));
    const QPoint centre = view.visualRect(group).center();
    QSignalSpy doubleClicked(&view, &QAbstractItemView::doubleClicked);
    // A real double-click: the first click, then the second that the system reports as
    // a double-click.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, centre);
    // The view still emits doubleClicked once, so the window can react, while group stays
    // collapsed.
    QCOMPARE(doubleClicked.count(), 1);
    QVERIFY(!view.isExpanded(group));
}

// The included .moc file is needed because TestNavPanel declares Q_OBJECT inside this .cpp file.
SKR_TEST_MAIN(TestNavPanel)
#include "tst_navpanel.moc"
