#ifndef KEL_KELMAINWINDOW_H
#define KEL_KELMAINWINDOW_H

#include "frame/navpanelitem.h"
#include "frame/outputdockwidget.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QString>

class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressDialog;
class QTimer;

namespace kel {

class NavPanelModel;
class NavPanelView;
class ThreadRunner;

// A reusable multiple-document main window. It owns the MDI area, the navigation and
// output docks, a progress dialog wired to one background runner, and the File, View,
// Window and Help menus. Applications extend it by registering menus, actions,
// sub-windows and navigation items under small integer ids and by overriding the
// virtual slots.
class KelMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Menus built by the frame. Applications use other ids for their own menus.
    enum MenuId
    {
        MENU_FILE = 0,
        MENU_HELP = 1,
        MENU_VIEW = 2,
        MENU_WINDOW = 3
    };
    // Actions built by the frame.
    enum ActionId
    {
        ACTION_EXIT = 0,
        ACTION_ABOUT = 1,
        ACTION_PRINT = 3,
        ACTION_SAVE = 4,
        ACTION_CASCADE = 5,
        ACTION_CLOSE_ALL = 6,
        ACTION_TILE = 7
    };
    // Docks built by the frame.
    enum DockId
    {
        DOCK_NAV = 0,
        DOCK_OUTPUT = 1
    };

    explicit KelMainWindow(QWidget *parent = nullptr, const char *name = nullptr,
                           Qt::WindowFlags flags = {});
    ~KelMainWindow() override;

    // Registry. Every lookup returns null for an id that is not registered.
    QMenu *addMenu(int menuId, const QString &title, int beforeMenuId);
    QAction *addMenuAction(int menuId, int actionId, const QString &text);
    // Files an action made elsewhere under the id, for getAction(); it joins no menu.
    void registerAction(int actionId, QAction *action);
    QAction *insertMenuAction(QMenu *menu, QAction *action);
    // Puts the menu's entries in the order given, each once; a null entry is a separator.
    // Entries of the menu that are not in the list leave it (they are not deleted), so a
    // menu's whole order can be written down in one place. The menu's own separators are
    // reused before new ones are made. The entries get their access keys
    // (assignAccessKeys()).
    void arrangeMenu(int menuId, const QList<QAction *> &entries);
    // Gives every entry of the menu without an access key one that no other entry of the
    // menu has: the first free letter that starts a word of its text, else the first free
    // letter or digit. Keys the entries have already are kept. Every registered menu does
    // this again each time it opens, for entries added or renamed since.
    static void assignAccessKeys(QMenu *menu);
    // A text as a menu shows it: without its access key's marker ("&Save" is "Save", "&&" a
    // single "&").
    static QString withoutAccessKey(const QString &text);
    NavPanelItem *addNavItem(int navId, int kind, const QString &text, NavPanelItem *parentItem,
                             QMenu *menu, QObject *receiver, const char *slot);
    QMdiSubWindow *addSubWindow(int subWindowId, QWidget *widget);
    void showSubWindow(int subWindowId);

    QMenu *getMenu(int menuId) const;
    QAction *getAction(int actionId) const;
    QDockWidget *getDockWidget(int dockId) const;
    QMdiSubWindow *getSubWindow(int subWindowId) const;
    NavPanelItem *getNavItem(int navId) const;
    QMdiSubWindow *getActiveSubWindow() const;
    int getSubWindowId(QMdiSubWindow *subWindow) const;

    // Id of the last activated registered sub-window; -1 until one is activated.
    int activeSubWindowId() const { return activeSubWindowId_; }
    // The name given at construction.
    QString name() const { return name_; }

    QMdiArea *mdiArea() const { return mdiArea_; }
    OutputDockWidget *outputDock() const { return outputDock_; }
    QProgressDialog *progressDialog() const { return progressDialog_; }
    QTimer *progressShowTimer() const { return showTimer_; }
    ThreadRunner *runner() const { return runner_; }

    // An optional widget, not owned, hidden on any mouse-button release, key release or
    // resize of the window. Null by default.
    QWidget *transientWidget() const { return transientWidget_; }
    void setTransientWidget(QWidget *widget) { transientWidget_ = widget; }

    // The action in front of which the Window menu's separator is placed on first use;
    // null puts the separator at the end of the Window menu.
    QAction *windowMenuAnchor() const { return windowAnchor_; }
    void setWindowMenuAnchor(QAction *anchor) { windowAnchor_ = anchor; }

public slots:
    NavPanelView *getNavPanelView() const;
    NavPanelModel *getNavPanelModel() const;
    void cascadeSubWindows();
    // Lists the shown sub-windows at the end of the Window menu, the active one checked.
    // Called each time the menu opens.
    void updateWindowList();

    // Starts the runner's thread for the tasks it holds. The progress dialog is prepared
    // and shown by the show timer once the run has lasted its show delay.
    void startRun();

signals:
    void navItemClicked(const QModelIndex &index);
    void navItemDoubleClicked(const QModelIndex &index);
    void navContextMenuRequested(const QPoint &pos);

protected slots:
    virtual void onRunComplete();
    virtual void onRunTerminated();
    virtual void onProgressCanceled();
    virtual void setRunProgress(int percentComplete);
    virtual void onRunStatus(const QString &msg);
    virtual void onRunError(const QString &msg);
    virtual void onRunWarning(const QString &msg);
    virtual void onRunBusy();
    virtual void onSubWindowActivated(QMdiSubWindow *subWin);
    virtual void onHelpAbout();
    virtual void doActionPrint();
    virtual void doActionSave();
    virtual void out(const QString &msg);
    virtual void out(const QString &msg, kel::OutputDockWidget::OutputType type);
    virtual void heading(const QString &msg);
    virtual void err(const QString &msg);
    virtual void warn(const QString &msg);
    virtual void updateNav();
    // A click or Enter on an entry of the navigation panel: an enabled entry with a handler
    // is triggered.
    virtual void onNavItemChosen(const QModelIndex &index);
    // A double click does no more than its first click, which chose the entry already.
    virtual void onNavItemDoubleClicked(const QModelIndex &index);
    virtual void onNavItemClicked(const QModelIndex &index);
    virtual void onNavContextMenuRequested(const QPoint &pos);

protected:
    // A mouse press anywhere in a sub-window, on its frame or on any widget inside it,
    // activates and raises that sub-window.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildMenus();
    void hideTransientWidget();
    void stopProgress();

    QMap<int, QDockWidget *> docks_;
    QMap<int, QMdiSubWindow *> subWindows_;
    QMdiArea *mdiArea_ = nullptr;
    QPointer<QWidget> transientWidget_;
    QString name_;
    int activeSubWindowId_ = -1;
    QMap<int, QMenu *> menus_;
    QMap<int, QAction *> actions_;
    QMap<int, NavPanelItem *> navItems_;
    NavPanelModel *navModel_ = nullptr;
    NavPanelView *navView_ = nullptr;
    NavPanelItem *navRoot_ = nullptr;
    QAction *fileSeparator_ = nullptr;
    QAction *windowAnchor_ = nullptr;
    QAction *windowSeparator_ = nullptr;
    // The separator and the entries of the Window menu's list of sub-windows.
    QList<QAction *> windowListActions_;
    QProgressDialog *progressDialog_ = nullptr;
    QTimer *showTimer_ = nullptr;
    int showDelayMs_ = 1000;
    ThreadRunner *runner_ = nullptr;
    OutputDockWidget *outputDock_ = nullptr;
};

} // namespace kel

#endif // KEL_KELMAINWINDOW_H
