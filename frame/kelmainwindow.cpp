#include "kelmainwindow.h"

#include "dialogseam.h"
#include "frameresources.h"
#include "navpanelmodel.h"
#include "navpanelview.h"
#include "threadrunner.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QColor>
#include <QDockWidget>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSet>
#include <QTimer>

namespace kel {

namespace {
// A before-id under which no menu is registered while the frame builds its own menus,
// so each of them is appended to the menu bar.
constexpr int kAppendMenu = 5;
} // namespace

KelMainWindow::KelMainWindow(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), name_(QString::fromLatin1(name))
{
    initFrameResources();

    // The window deletes itself when it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(name_);
    setWindowTitle(name_);

    mdiArea_ = new QMdiArea(this);
    QLinearGradient background(QPointF(0, 0), QPointF(0, 800));
    background.setColorAt(0, QColor(206, 206, 206));
    background.setColorAt(1, QColor(255, 255, 255));
    mdiArea_->setBackground(QBrush(background));
    setCentralWidget(mdiArea_);

    buildMenus();

    navModel_ = new NavPanelModel(this);
    navRoot_ = navModel_->addItem(QStringLiteral("root"), nullptr);
    navRoot_->setKind(NAV_CONFIG);
    navRoot_->setItemEnabled(false);

    navView_ = new NavPanelView(this);
    navView_->setContextMenuPolicy(Qt::CustomContextMenu);
    navView_->setModel(navModel_);

    auto *navDock = new QDockWidget(tr("Navigation Panel"), this);
    navDock->setObjectName(QStringLiteral("navigationDock"));
    navDock->setWidget(navView_);
    docks_.insert(DOCK_NAV, navDock);
    addDockWidget(Qt::LeftDockWidgetArea, navDock);
    insertMenuAction(getMenu(MENU_VIEW), navDock->toggleViewAction());

    outputDock_ = new OutputDockWidget(this);
    outputDock_->setObjectName(QStringLiteral("outputDock"));
    docks_.insert(DOCK_OUTPUT, outputDock_);
    addDockWidget(Qt::BottomDockWidgetArea, outputDock_);
    insertMenuAction(getMenu(MENU_VIEW), outputDock_->toggleViewAction());

    progressDialog_ = new QProgressDialog(this);
    // QProgressDialog shows itself after its minimum duration even when no run ever
    // reports progress. Resetting it stops that timer, so the dialog stays hidden until
    // a run shows it.
    progressDialog_->reset();
    showTimer_ = new QTimer(this);
    showTimer_->setSingleShot(true);
    showTimer_->setInterval(showDelayMs_);
    connect(showTimer_, &QTimer::timeout, progressDialog_, &QProgressDialog::show);
    connect(progressDialog_, &QProgressDialog::canceled, this, &KelMainWindow::onProgressCanceled);

    runner_ = new ThreadRunner(nullptr);
    connect(runner_, &ThreadRunner::runComplete, this, &KelMainWindow::onRunComplete);
    connect(runner_, &ThreadRunner::runCanceled, this, &KelMainWindow::onRunTerminated);
    connect(runner_, &ThreadRunner::percentComplete, this, &KelMainWindow::setRunProgress);
    connect(runner_, &ThreadRunner::status, this, &KelMainWindow::onRunStatus);
    connect(runner_, &ThreadRunner::error, this, &KelMainWindow::onRunError);
    connect(runner_, &ThreadRunner::warning, this, &KelMainWindow::onRunWarning);
    connect(runner_, &ThreadRunner::busy, this, &KelMainWindow::onRunBusy);
    // A run that ends without an end signal (an empty task list) must not leave the show
    // timer armed.
    connect(runner_, &QThread::finished, showTimer_, &QTimer::stop);

    connect(navView_, &NavPanelView::entryChosen, this, &KelMainWindow::onNavItemChosen);
    connect(navView_, &QAbstractItemView::doubleClicked, this,
            &KelMainWindow::onNavItemDoubleClicked);
    connect(navView_, &QAbstractItemView::clicked, this, &KelMainWindow::onNavItemClicked);
    connect(navView_, &QWidget::customContextMenuRequested, this,
            &KelMainWindow::onNavContextMenuRequested);
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, &KelMainWindow::onSubWindowActivated);
    // A click on a widget inside a sub-window that does not take the focus (a label, a
    // chart, the empty part of a form) would leave another sub-window on top of it: the
    // presses are watched on their way to any widget.
    qApp->installEventFilter(this);
}

KelMainWindow::~KelMainWindow()
{
    // The MDI area reports a change of the active sub-window while Qt deletes it after
    // this destructor; by then the slot's members are gone.
    disconnect(mdiArea_, nullptr, this, nullptr);
    qApp->removeEventFilter(this);

    // Deleting the runner cancels a running run and waits for its thread.
    delete runner_;
    runner_ = nullptr;
    delete progressDialog_;
    progressDialog_ = nullptr;
    delete showTimer_;
    showTimer_ = nullptr;
}

void KelMainWindow::buildMenus()
{
    addMenu(MENU_FILE, tr("&File"), kAppendMenu);
    connect(addMenuAction(MENU_FILE, ACTION_PRINT, tr("Print")), &QAction::triggered, this,
            &KelMainWindow::doActionPrint);
    connect(addMenuAction(MENU_FILE, ACTION_SAVE, tr("Save")), &QAction::triggered, this,
            &KelMainWindow::doActionSave);
    getMenu(MENU_FILE)->addSeparator();
    connect(addMenuAction(MENU_FILE, ACTION_EXIT, tr("Exit")), &QAction::triggered, this,
            &QWidget::close);

    addMenu(MENU_VIEW, tr("&View"), kAppendMenu);

    addMenu(MENU_WINDOW, tr("&Window"), kAppendMenu);
    connect(addMenuAction(MENU_WINDOW, ACTION_TILE, tr("Tile Windows")), &QAction::triggered,
            mdiArea_, &QMdiArea::tileSubWindows);
    connect(addMenuAction(MENU_WINDOW, ACTION_CASCADE, tr("Cascade Windows")), &QAction::triggered,
            mdiArea_, &QMdiArea::cascadeSubWindows);
    connect(addMenuAction(MENU_WINDOW, ACTION_CLOSE_ALL, tr("Close All")), &QAction::triggered,
            mdiArea_, &QMdiArea::closeAllSubWindows);
    // The open sub-windows are listed at the end of the menu each time it opens.
    connect(getMenu(MENU_WINDOW), &QMenu::aboutToShow, this, &KelMainWindow::updateWindowList);

    addMenu(MENU_HELP, tr("&Help"), kAppendMenu);
    connect(addMenuAction(MENU_HELP, ACTION_ABOUT, tr("About")), &QAction::triggered, this,
            &KelMainWindow::onHelpAbout);
}

// ---------------------------------------------------------------------------------------
// Registry

QMenu *KelMainWindow::addMenu(int menuId, const QString &title, int beforeMenuId)
{
    QMenu *menu = nullptr;
    if (QMenu *before = getMenu(beforeMenuId)) {
        menu = new QMenu(title, menuBar());
        menuBar()->insertMenu(before->menuAction(), menu);
    } else {
        menu = menuBar()->addMenu(title);
    }
    menus_.insert(menuId, menu);
    // Entries added or renamed since the menu was arranged get their access keys.
    connect(menu, &QMenu::aboutToShow, menu, [menu] { assignAccessKeys(menu); });
    return menu;
}

QAction *KelMainWindow::addMenuAction(int menuId, int actionId, const QString &text)
{
    QMenu *menu = getMenu(menuId);
    if (!menu)
        return nullptr;
    QAction *action = menu->addAction(text);
    actions_.insert(actionId, action);
    assignAccessKeys(menu);
    return action;
}

void KelMainWindow::registerAction(int actionId, QAction *action)
{
    if (action)
        actions_.insert(actionId, action);
}

QAction *KelMainWindow::insertMenuAction(QMenu *menu, QAction *action)
{
    if (!menu || !action)
        return action;

    if (menu == getMenu(MENU_FILE)) {
        // File: placed actions gather, in the order placed, above a separator that sits
        // above Print.
        if (!fileSeparator_) {
            QAction *print = getAction(ACTION_PRINT);
            if (print && menu->actions().contains(print))
                fileSeparator_ = menu->insertSeparator(print);
            else
                fileSeparator_ = menu->addSeparator();
        }
        menu->insertAction(fileSeparator_, action);
    } else if (menu == getMenu(MENU_WINDOW)) {
        if (!windowSeparator_) {
            if (windowAnchor_ && menu->actions().contains(windowAnchor_))
                windowSeparator_ = menu->insertSeparator(windowAnchor_);
            else
                windowSeparator_ = menu->addSeparator();
        }
        menu->insertAction(windowSeparator_, action);
    } else {
        menu->addAction(action);
    }
    assignAccessKeys(menu);
    return action;
}

void KelMainWindow::arrangeMenu(int menuId, const QList<QAction *> &entries)
{
    QMenu *menu = getMenu(menuId);
    if (!menu)
        return;
    QList<QAction *> separators;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            separators.append(action);
        menu->removeAction(action);
    }
    for (QAction *action : entries) {
        if (action) {
            menu->addAction(action);
        } else if (!separators.isEmpty()) {
            menu->addAction(separators.takeFirst());
        } else {
            menu->addSeparator();
        }
    }
    assignAccessKeys(menu);
}

namespace {

// Where the access key's marker of a text is ('&' before any character but another '&'), or
// -1 without one.
int accessKeyMarker(const QString &text)
{
    for (int i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&'))
            continue;
        if (text.at(i + 1) != QLatin1Char('&'))
            return i;
        ++i;
    }
    return -1;
}

} // namespace

void KelMainWindow::assignAccessKeys(QMenu *menu)
{
    if (!menu)
        return;
    QList<QAction *> entries;
    QSet<QChar> taken;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator() || action->text().isEmpty())
            continue;
        const int marker = accessKeyMarker(action->text());
        if (marker >= 0)
            taken.insert(action->text().at(marker + 1).toLower());
        else
            entries.append(action);
    }
    for (QAction *action : entries) {
        const QString text = action->text();
        // The start of a word first, then any letter or digit; a literal "&&" is skipped.
        int chosen = -1;
        for (int pass = 0; pass < 2 && chosen < 0; ++pass) {
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (c == QLatin1Char('&')) {
                    ++i;
                    continue;
                }
                const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
                if (c.isLetterOrNumber() && (pass == 1 || wordStart) &&
                    !taken.contains(c.toLower())) {
                    chosen = i;
                    break;
                }
            }
        }
        if (chosen < 0)
            continue;
        taken.insert(text.at(chosen).toLower());
        QString marked = text;
        marked.insert(chosen, QLatin1Char('&'));
        action->setText(marked);
    }
}

QString KelMainWindow::withoutAccessKey(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text.at(i);
    }
    return plain;
}

NavPanelItem *KelMainWindow::addNavItem(int navId, int kind, const QString &text,
                                        NavPanelItem *parentItem, QMenu *menu, QObject *receiver,
                                        const char *slot)
{
    NavPanelItem *item = navModel_->addItem(text, parentItem ? parentItem : navRoot_);
    item->setKind(kind);
    if (menu)
        insertMenuAction(menu, item);

    // An entry without a working handler is shown unavailable and cannot be triggered.
    bool handled = false;
    if (slot && receiver)
        handled = bool(connect(item, SIGNAL(triggered()), receiver, slot));
    if (!handled)
        item->setItemEnabled(false);

    navItems_.insert(navId, item);
    return item;
}

QMdiSubWindow *KelMainWindow::addSubWindow(int subWindowId, QWidget *widget)
{
    // The window keeps ownership of a sub-window that could not be registered.
    auto *subWindow = new QMdiSubWindow(this);
    subWindow->setWidget(widget);
    // Closing only hides it, so it can be shown again by id.
    subWindow->setAttribute(Qt::WA_DeleteOnClose, false);

    if (!subWindows_.contains(subWindowId)) {
        mdiArea_->addSubWindow(subWindow);
        subWindows_.insert(subWindowId, subWindow);
    }
    subWindow->hide();
    return subWindow;
}

void KelMainWindow::showSubWindow(int subWindowId)
{
    QMdiSubWindow *subWindow = getSubWindow(subWindowId);
    if (!subWindow)
        return;
    subWindow->show();
    if (QWidget *content = subWindow->widget())
        content->show();
    subWindow->raise();
}

QMenu *KelMainWindow::getMenu(int menuId) const
{
    return menus_.value(menuId, nullptr);
}

QAction *KelMainWindow::getAction(int actionId) const
{
    return actions_.value(actionId, nullptr);
}

QDockWidget *KelMainWindow::getDockWidget(int dockId) const
{
    return docks_.value(dockId, nullptr);
}

QMdiSubWindow *KelMainWindow::getSubWindow(int subWindowId) const
{
    return subWindows_.value(subWindowId, nullptr);
}

NavPanelItem *KelMainWindow::getNavItem(int navId) const
{
    return navItems_.value(navId, nullptr);
}

QMdiSubWindow *KelMainWindow::getActiveSubWindow() const
{
    return mdiArea_ ? mdiArea_->activeSubWindow() : nullptr;
}

int KelMainWindow::getSubWindowId(QMdiSubWindow *subWindow) const
{
    if (!subWindow)
        return -1;
    for (auto it = subWindows_.cbegin(); it != subWindows_.cend(); ++it) {
        if (it.value() == subWindow)
            return it.key();
    }
    return -1;
}

NavPanelView *KelMainWindow::getNavPanelView() const
{
    return navView_;
}

NavPanelModel *KelMainWindow::getNavPanelModel() const
{
    return navModel_;
}

void KelMainWindow::cascadeSubWindows()
{
    if (mdiArea_)
        mdiArea_->cascadeSubWindows();
}

void KelMainWindow::startRun()
{
    if (!runner_ || runner_->isRunning())
        return;
    progressDialog_->reset();
    progressDialog_->setRange(0, 100);
    progressDialog_->setLabelText(QString());
    showTimer_->start(showDelayMs_);
    runner_->start();
}

void KelMainWindow::updateWindowList()
{
    QMenu *menu = getMenu(MENU_WINDOW);
    if (!menu)
        return;
    qDeleteAll(windowListActions_);
    windowListActions_.clear();

    // The shown sub-windows in the order they were added, numbered for the keyboard, the
    // active one checked; choosing one activates it.
    QList<QMdiSubWindow *> shown;
    for (QMdiSubWindow *subWindow : mdiArea_->subWindowList()) {
        if (!subWindow->isHidden())
            shown.append(subWindow);
    }
    if (shown.isEmpty())
        return;
    windowListActions_.append(menu->addSeparator());
    QMdiSubWindow *active = mdiArea_->activeSubWindow();
    for (int i = 0; i < shown.size(); ++i) {
        QMdiSubWindow *subWindow = shown.at(i);
        const QString text = i < 9 ? QStringLiteral("&%1 %2") : QStringLiteral("%1 %2");
        QAction *action = menu->addAction(text.arg(i + 1).arg(subWindow->windowTitle()));
        action->setCheckable(true);
        action->setChecked(subWindow == active);
        const QPointer<QMdiSubWindow> target(subWindow);
        connect(action, &QAction::triggered, this, [this, target] {
            if (target)
                mdiArea_->setActiveSubWindow(target);
        });
        windowListActions_.append(action);
    }
}

// ---------------------------------------------------------------------------------------
// Run slots

void KelMainWindow::stopProgress()
{
    // A run that ends before the show delay must not bring the dialog up afterwards.
    showTimer_->stop();
    progressDialog_->reset();
}

void KelMainWindow::onRunComplete()
{
    stopProgress();
    progressDialog_->hide();
}

void KelMainWindow::onRunTerminated()
{
    stopProgress();
    progressDialog_->close();
}

void KelMainWindow::onProgressCanceled()
{
    if (runner_)
        runner_->setCanceled(true);
}

void KelMainWindow::setRunProgress(int percentComplete)
{
    if (progressDialog_->maximum() != 100)
        progressDialog_->setMaximum(100);
    progressDialog_->setValue(percentComplete);
}

void KelMainWindow::onRunStatus(const QString &msg)
{
    progressDialog_->setLabelText(msg);
    out(msg);
}

void KelMainWindow::onRunError(const QString &msg)
{
    DialogSeam::critical(this, name_, msg);
    err(msg);
}

void KelMainWindow::onRunWarning(const QString &msg)
{
    warn(msg);
}

void KelMainWindow::onRunBusy()
{
    progressDialog_->setMinimum(0);
    progressDialog_->setMaximum(0);
}

void KelMainWindow::onSubWindowActivated(QMdiSubWindow *subWin)
{
    if (subWin)
        activeSubWindowId_ = getSubWindowId(subWin);
}

void KelMainWindow::onHelpAbout() {}

void KelMainWindow::doActionPrint() {}

void KelMainWindow::doActionSave() {}

// ---------------------------------------------------------------------------------------
// Output

void KelMainWindow::out(const QString &msg)
{
    out(msg, OutputDockWidget::OUTPUT_NORMAL);
}

void KelMainWindow::out(const QString &msg, OutputDockWidget::OutputType type)
{
    if (outputDock_)
        outputDock_->out(msg, type);
}

void KelMainWindow::heading(const QString &msg)
{
    out(msg, OutputDockWidget::OUTPUT_HEADING);
}

void KelMainWindow::err(const QString &msg)
{
    out(msg, OutputDockWidget::OUTPUT_ERROR);
}

void KelMainWindow::warn(const QString &msg)
{
    out(msg, OutputDockWidget::OUTPUT_WARNING);
}

// ---------------------------------------------------------------------------------------
// Navigation

void KelMainWindow::updateNav()
{
    if (!navModel_)
        return;
    // Makes the view re-read the whole tree. No row moves, so no persistent index needs
    // updating between the two signals.
    emit navModel_->layoutAboutToBeChanged();
    emit navModel_->layoutChanged();
}

void KelMainWindow::onNavItemChosen(const QModelIndex &index)
{
    if (!navModel_ || index.model() != navModel_)
        return;
    NavPanelItem *item = navModel_->itemFromIndex(index);
    if (item && item->isEnabled() && item->isAvailable())
        item->trigger();
}

void KelMainWindow::onNavItemDoubleClicked(const QModelIndex &) {}

void KelMainWindow::onNavItemClicked(const QModelIndex &) {}

void KelMainWindow::onNavContextMenuRequested(const QPoint &) {}

// ---------------------------------------------------------------------------------------
// Events

bool KelMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && mdiArea_) {
        auto *widget = static_cast<QWidget *>(watched);
        QWidget *viewport = mdiArea_->viewport();
        if (viewport->isAncestorOf(widget)) {
            // The sub-window of the area that holds the widget (a widget may hold an MDI
            // area of its own).
            QMdiSubWindow *subWindow = nullptr;
            for (QWidget *w = widget; w && w != viewport; w = w->parentWidget()) {
                if (auto *sub = qobject_cast<QMdiSubWindow *>(w); sub && sub->mdiArea() == mdiArea_)
                    subWindow = sub;
            }
            if (subWindow && subWindow != mdiArea_->activeSubWindow())
                mdiArea_->setActiveSubWindow(subWindow);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void KelMainWindow::hideTransientWidget()
{
    if (transientWidget_)
        transientWidget_->hide();
}

void KelMainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    hideTransientWidget();
    QMainWindow::mouseReleaseEvent(event);
}

void KelMainWindow::keyReleaseEvent(QKeyEvent *event)
{
    hideTransientWidget();
    QMainWindow::keyReleaseEvent(event);
}

void KelMainWindow::resizeEvent(QResizeEvent *event)
{
    hideTransientWidget();
    QMainWindow::resizeEvent(event);
}

} // namespace kel
