/*
 * Exercises the program's main window frame through a subclass that opens its protected slots and
 * counts calls to its overridable hooks. Each test gets a fresh window from init(), built after a
 * message-box handler is installed, so every box the window raises is recorded in boxes_ and
 * answered Ok instead of blocking; cleanup() deletes the window and then removes the handler.
 * Tests drive menus, docks, sub-windows, the navigation tree, the output dock and the threaded
 * runner. They trigger actions, emit the widgets' signals directly or send mouse and key events to
 * shown windows, then compare entry texts, geometry, visibility and the output document's
 * paragraphs.
 */
#include "frame/dialogseam.h"
#include "frame/kelmainwindow.h"
#include "frame/navpanelitem.h"
#include "frame/navpanelmodel.h"
#include "frame/navpanelview.h"
#include "frame/outputdockwidget.h"
#include "frame/threadrunner.h"

#include "freshhome.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

using kel::KelMainWindow;
using kel::NavPanelItem;
using kel::OutputDockWidget;

namespace {

// Opens the frame's protected slots to the test and records what the overridable ones
// are asked to do.
class TestWindow : public KelMainWindow
{
public:
    using KelMainWindow::err;
    using KelMainWindow::heading;
    using KelMainWindow::KelMainWindow;
    using KelMainWindow::onNavContextMenuRequested;
    using KelMainWindow::onNavItemClicked;
    using KelMainWindow::onNavItemDoubleClicked;
    using KelMainWindow::onSubWindowActivated;
    using KelMainWindow::out;
    using KelMainWindow::updateNav;
    using KelMainWindow::warn;

    // Records each message and its type as an int, then hands it to the frame. Tests can compare
    // the sequence of calls while the base still writes into the output dock.
    void out(const QString &msg, OutputDockWidget::OutputType type) override
    {
        outputs.append({msg, int(type)});
        KelMainWindow::out(msg, type);
    }

    // Counters bumped by the hook overrides below; they start at zero in each fresh window from
    // init().
    int printCalls = 0;
    int saveCalls = 0;
    int aboutCalls = 0;
    // Every message that reached out(), in call order, as (text, type) pairs; heading, err and
    // warn also arrive here (outputSlotsPassThroughOut).
    QList<QPair<QString, int>> outputs;

protected:
    // The overrides replace the frame's handlers outright, so triggering Print, Save or About only
    // increments a counter and never opens anything.
    void doActionPrint() override { ++printCalls; }
    void doActionSave() override { ++saveCalls; }
    void onHelpAbout() override { ++aboutCalls; }
};

// The entries as shown: a menu's without the access keys' markers the frame adds, the menu
// bar's titles as they were given.
QStringList entryTexts(const QWidget *menu)
{
    // The menu bar's actions are its menus, whose titles keep their '&' markers, so only a QMenu's
    // entries are stripped.
    const bool plain = qobject_cast<const QMenu *>(menu) != nullptr;
    QStringList texts;
    // A separator becomes "--", so an expected list also shows where separators sit, e.g.
    // {"Print", "Save", "--", "Exit"}.
    for (const QAction *action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("--")
                     : plain               ? KelMainWindow::withoutAccessKey(action->text())
                                           : action->text());
    return texts;
}

// Walks every block of the output dock's document, empty ones included, so the tests also see the
// empty paragraphs the dock holds.
QStringList paragraphs(const KelMainWindow &window)
{
    QStringList texts;
    const QTextDocument *doc = window.outputDock()->textEdit()->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        texts.append(b.text());
    return texts;
}

// A message box as the window configured it, captured instead of being shown.
struct ShownBox
{
    // Fields copied from the box before it would have been shown; the handler answers Ok in its
    // place.
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Compared as a flag set, so an Ok-only box must equal StandardButtons(QMessageBox::Ok)
    // exactly.
    QMessageBox::StandardButtons buttons;
};

// Turns a lambda into a RunTask so a test can give the runner work that captures its locals by
// reference. The object and everything it captures must outlive the run, which the tests ensure by
// waiting on the runner or deleting the window before leaving scope.
class RunTaskFn : public kel::RunTask
{
public:
    explicit RunTaskFn(std::function<void()> fn) : fn_(std::move(fn)) {}
    void run() override { fn_(); }

private:
    std::function<void()> fn_;
};

} // namespace

// Receives the triggering of navigation entries.
class NavReceiver : public QObject
{
    Q_OBJECT
public:
    // Number of times the slot ran; a test compares it to check that an entry was triggered
    // exactly once.
    int calls = 0;
public slots:
    // Named through SLOT("onEntry()"), so it has to be a declared slot of a Q_OBJECT class that
    // moc processes.
    void onEntry() { ++calls; }
};

class TestKelMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identityAndBackground();
    void menusAsBuilt();
    void menuEntriesReachTheirSlots();
    void exitClosesAndDeletesTheWindow();
    void docksAndViewMenu();
    void navigationRoot();

    void secondSubWindowUnderUsedId();
    void addMenuBeforeId_data();
    void addMenuBeforeId();
    void addMenuActionForUnknownMenu();
    void arrangeMenuPutsEntriesInTheListedOrder();
    void actionsPlacedIntoFileGatherAbovePrint();
    void actionsPlacedIntoWindowMenu_data();
    void actionsPlacedIntoWindowMenu();
    void actionPlacedIntoOtherMenuIsAppended();
    void laterRegistrationReplacesEntry();
    void getSubWindowId();
    void activeSubWindowIdFollowsActivation();
    void showSubWindow();

    void outputSlotsPassThroughOut();
    void progressDialogHiddenAfterConstructionAndShow();
    void runSignalsDriveDialogAndOutput();
    void runErrorShowsCriticalBoxAndRedLine();
    void progressCancelSetsRunnerFlag();
    void runOnWorkerThreadReportsAndLeavesDialogHidden();
    void runWithoutTasksDisarmsShowTimer();
    void destroyingWindowDuringRunCancelsIt();

    void addNavItemPlacesEntryInTreeAndMenu();
    void navDoubleClickTriggersOnlyHandledEnabledEntries();
    void navClickAndContextMenuDoNothing();
    void navClickOrEnterTriggersOnce_data();
    void navClickOrEnterTriggersOnce();
    void accessKeysOfMenuEntries_data();
    void accessKeysOfMenuEntries();
    void everyMenuEntryHasAnAccessKey();
    void clickInSubWindowActivatesIt_data();
    void clickInSubWindowActivatesIt();
    void updateNavRelaysLayout();
    void transientWidgetHiddenOnEvents_data();
    void transientWidgetHiddenOnEvents();

private:
    // A QPointer, so tests that delete the window themselves (Exit, destruction during a run)
    // leave it null, and cleanup's delete of a null pointer does nothing.
    QPointer<TestWindow> window_;
    // Boxes the handler captured during the current test, cleared in init().
    QList<ShownBox> boxes_;
};

void TestKelMainWindow::init()
{
    boxes_.clear();
    // Every box raised during a test is recorded and answered Ok at once, so no test waits on a
    // modal dialog.
    kel::DialogSeam::setMessageBoxHandler([this](QMessageBox &box) {
        boxes_.append({box.windowTitle(), box.text(), box.icon(), box.standardButtons()});
        return int(QMessageBox::Ok);
    });
    // The name "Frame Test" becomes the window title and also the title of the critical box an
    // error raises (runErrorShowsCriticalBoxAndRedLine).
    window_ = new TestWindow(nullptr, "Frame Test");
}

void TestKelMainWindow::cleanup()
{
    // Deleting first, while the capturing handler is still installed, means any box raised during
    // destruction is still captured rather than shown.
    delete window_;
    kel::DialogSeam::clearHandlers();
}

void TestKelMainWindow::identityAndBackground()
{
    // A plain KelMainWindow on the stack, apart from the fixture; WA_DeleteOnClose is set but it
    // is never closed, so leaving scope is its only deletion.
    KelMainWindow plain(nullptr, "Plain");
    QCOMPARE(plain.metaObject()->className(), "kel::KelMainWindow");
    QCOMPARE(plain.name(), QString("Plain"));
    QCOMPARE(plain.windowTitle(), QString("Plain"));
    QCOMPARE(plain.objectName(), QString("Plain"));
    QVERIFY(plain.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(plain.centralWidget(), plain.mdiArea());
    QCOMPARE(plain.activeSubWindowId(), -1);
    QCOMPARE(plain.transientWidget(), nullptr);

    // Vertical gradient from the top to 800 px, grey 206 to white; at y = 400 each channel is
    // about 206 + 0.5 × 49 ≈ 230.
    const QBrush background = plain.mdiArea()->background();
    QCOMPARE(background.style(), Qt::LinearGradientPattern);
    const auto *gradient = static_cast<const QLinearGradient *>(background.gradient());
    QCOMPARE(gradient->start(), QPointF(0, 0));
    QCOMPARE(gradient->finalStop(), QPointF(0, 800));
    QCOMPARE(gradient->spread(), QGradient::PadSpread); // white below 800 px
    const QGradientStops stops = gradient->stops();
    QCOMPARE(stops.size(), 2);
    QCOMPARE(stops.at(0), QGradientStop(0.0, QColor(206, 206, 206)));
    QCOMPARE(stops.at(1), QGradientStop(1.0, QColor(255, 255, 255)));

    // Default construction gives an empty name, and with it an empty window title.
    KelMainWindow unnamed;
    QCOMPARE(unnamed.name(), QString());
    QCOMPARE(unnamed.windowTitle(), QString());
}

void TestKelMainWindow::menusAsBuilt()
{
    KelMainWindow *w = window_;
    QCOMPARE(entryTexts(w->menuBar()), QStringList({"&File", "&View", "&Window", "&Help"}));
    QCOMPARE(w->getMenu(KelMainWindow::MENU_FILE)->title(), QString("&File"));
    QCOMPARE(w->getMenu(KelMainWindow::MENU_VIEW)->title(), QString("&View"));
    QCOMPARE(w->getMenu(KelMainWindow::MENU_WINDOW)->title(), QString("&Window"));
    QCOMPARE(w->getMenu(KelMainWindow::MENU_HELP)->title(), QString("&Help"));
    // The four built-in menus take ids 0 to 3; id 4 has no menu, which is why later tests can
    // register menus under 5, 6 and 7.
    QCOMPARE(w->getMenu(4), nullptr);

    QCOMPARE(entryTexts(w->getMenu(KelMainWindow::MENU_FILE)),
             QStringList({"Print", "Save", "--", "Exit"}));
    QCOMPARE(entryTexts(w->getMenu(KelMainWindow::MENU_VIEW)),
             QStringList({"Navigation Panel", "Output"}));
    QCOMPARE(entryTexts(w->getMenu(KelMainWindow::MENU_WINDOW)),
             QStringList({"Tile Windows", "Cascade Windows", "Close All"}));
    QCOMPARE(entryTexts(w->getMenu(KelMainWindow::MENU_HELP)), QStringList({"About"}));

    const QList<QPair<int, QString>> actions = {{KelMainWindow::ACTION_EXIT, "Exit"},
                                                {KelMainWindow::ACTION_ABOUT, "About"},
                                                {KelMainWindow::ACTION_PRINT, "Print"},
                                                {KelMainWindow::ACTION_SAVE, "Save"},
                                                {KelMainWindow::ACTION_CASCADE, "Cascade Windows"},
                                                {KelMainWindow::ACTION_CLOSE_ALL, "Close All"},
                                                {KelMainWindow::ACTION_TILE, "Tile Windows"}};
    // Texts are compared without access keys because the frame may add its own markers; none of
    // the built-in actions has a keyboard shortcut.
    for (const auto &[id, text] : actions) {
        QAction *action = w->getAction(id);
        QVERIFY2(action, qPrintable(text));
        QCOMPARE(KelMainWindow::withoutAccessKey(action->text()), text);
        QVERIFY(action->isEnabled());
        QVERIFY(action->shortcut().isEmpty());
    }
    // Id 2 belongs to no built-in action, so the lookup gives null.
    QCOMPARE(w->getAction(2), nullptr);
}

void TestKelMainWindow::menuEntriesReachTheirSlots()
{
    TestWindow *w = window_;
    w->getAction(KelMainWindow::ACTION_PRINT)->trigger();
    w->getAction(KelMainWindow::ACTION_SAVE)->trigger();
    // Save is triggered twice to show each trigger calls the hook exactly once, with no
    // coalescing.
    w->getAction(KelMainWindow::ACTION_SAVE)->trigger();
    w->getAction(KelMainWindow::ACTION_ABOUT)->trigger();
    QCOMPARE(w->printCalls, 1);
    QCOMPARE(w->saveCalls, 2);
    QCOMPARE(w->aboutCalls, 1);

    // Tile and Cascade only lay out sub-windows that are shown, in a window that is exposed.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->addSubWindow(0, new QLabel("zero"));
    w->addSubWindow(1, new QLabel("one"));
    w->showSubWindow(0);
    w->showSubWindow(1);
    const QRect before = w->getSubWindow(0)->geometry();
    w->getAction(KelMainWindow::ACTION_TILE)->trigger();
    QVERIFY(w->getSubWindow(0)->geometry() != before);
    w->getAction(KelMainWindow::ACTION_CASCADE)->trigger();
    // Cascading offsets the windows from one another, so their top-left corners differ.
    QVERIFY(w->getSubWindow(0)->geometry().topLeft() != w->getSubWindow(1)->geometry().topLeft());

    w->getAction(KelMainWindow::ACTION_CLOSE_ALL)->trigger();
    // Flushing deferred deletions proves Close All did not delete the sub-windows; they are made
    // without WA_DeleteOnClose (secondSubWindowUnderUsedId).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing only hides them: they stay registered and can be shown again.
    QVERIFY(w->getSubWindow(0));
    QVERIFY(w->getSubWindow(0)->isHidden());
    QVERIFY(w->getSubWindow(1)->isHidden());
    w->showSubWindow(1);
    QVERIFY(w->getSubWindow(1)->isVisible());
}

void TestKelMainWindow::exitClosesAndDeletesTheWindow()
{
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // Exit closes the window; with WA_DeleteOnClose its deletion is posted, not immediate.
    window_->getAction(KelMainWindow::ACTION_EXIT)->trigger();
    QVERIFY(!window_->isVisible());
    // Delivering the posted deletion destroys the window, the QPointer turns null, and cleanup
    // then has nothing to delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(window_.isNull());
}

void TestKelMainWindow::docksAndViewMenu()
{
    KelMainWindow *w = window_;
    QDockWidget *nav = w->getDockWidget(KelMainWindow::DOCK_NAV);
    QDockWidget *output = w->getDockWidget(KelMainWindow::DOCK_OUTPUT);
    QVERIFY(nav);
    QCOMPARE(nav->windowTitle(), QString("Navigation Panel"));
    QCOMPARE(nav->widget(), w->getNavPanelView());
    QCOMPARE(w->dockWidgetArea(nav), Qt::LeftDockWidgetArea);
    QCOMPARE(output, w->outputDock());
    QCOMPARE(output->windowTitle(), QString("Output"));
    QCOMPARE(w->dockWidgetArea(output), Qt::BottomDockWidgetArea);
    QCOMPARE(w->getDockWidget(2), nullptr);

    const QList<QAction *> view = w->getMenu(KelMainWindow::MENU_VIEW)->actions();
    // The View menu holds exactly the docks' own toggle actions, navigation first, so triggering
    // one shows or hides its dock.
    QCOMPARE(view, QList<QAction *>({nav->toggleViewAction(), output->toggleViewAction()}));

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // A dock only counts as visible once its window has been shown and exposed.
    QVERIFY(output->isVisible());
    view.at(1)->trigger();
    QVERIFY(!output->isVisible());
    view.at(1)->trigger();
    QVERIFY(output->isVisible());
}

void TestKelMainWindow::navigationRoot()
{
    KelMainWindow *w = window_;
    kel::NavPanelModel *model = w->getNavPanelModel();
    QVERIFY(model);
    // The window owns the model as its QObject parent.
    QCOMPARE(model->parent(), w);
    QCOMPARE(w->getNavPanelView()->model(), model);
    // With CustomContextMenu the view emits customContextMenuRequested instead of showing a menu;
    // navClickAndContextMenuDoNothing relies on this.
    QCOMPARE(w->getNavPanelView()->contextMenuPolicy(), Qt::CustomContextMenu);

    // The root is the model's hidden parent item; a row count of zero means nothing hangs below it
    // yet.
    NavPanelItem *root = model->rootItem();
    QVERIFY(root);
    QCOMPARE(root->itemText(), QString("root"));
    QCOMPARE(root->kind(), int(kel::NAV_CONFIG));
    QVERIFY(!root->isAvailable());
    QVERIFY(!root->isEnabled());
    QCOMPARE(model->rowCount(), 0);
}

void TestKelMainWindow::secondSubWindowUnderUsedId()
{
    KelMainWindow *w = window_;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    auto *firstContent = new QLabel("first");
    QMdiSubWindow *first = w->addSubWindow(4, firstContent);
    QVERIFY(first);
    QCOMPARE(first->widget(), firstContent);
    // A new sub-window stays hidden until showSubWindow is called with its id.
    QVERIFY(first->isHidden()); // starts hidden
    QVERIFY(!first->testAttribute(Qt::WA_DeleteOnClose));

    // Reusing id 4 still makes and returns a sub-window, but the area and the id keep only the
    // first one.
    QMdiSubWindow *second = w->addSubWindow(4, new QLabel("second"));
    QVERIFY(second);
    QVERIFY(second != first);
    QVERIFY(second->isHidden());
    QCOMPARE(w->mdiArea()->subWindowList(), QList<QMdiSubWindow *>({first}));
    QCOMPARE(w->getSubWindow(4), first);
    QCOMPARE(w->getSubWindow(5), nullptr);
}

void TestKelMainWindow::addMenuBeforeId_data()
{
    QTest::addColumn<int>("beforeId");
    QTest::addColumn<QStringList>("expected");
    // A new menu goes before the menu with the given id; an id with no menu, such as 42, appends
    // it after Help.
    QTest::newRow("before View") << int(KelMainWindow::MENU_VIEW)
                                 << QStringList({"&File", "&Edit", "&View", "&Window", "&Help"});
    QTest::newRow("before File") << int(KelMainWindow::MENU_FILE)
                                 << QStringList({"&Edit", "&File", "&View", "&Window", "&Help"});
    QTest::newRow("unknown before-id")
        << 42 << QStringList({"&File", "&View", "&Window", "&Help", "&Edit"});
}

void TestKelMainWindow::addMenuBeforeId()
{
    QFETCH(int, beforeId);
    QFETCH(QStringList, expected);

    // Id 5 is free, since the built-in menus take 0 to 3.
    QMenu *edit = window_->addMenu(5, "&Edit", beforeId);
    QVERIFY(edit);
    QCOMPARE(window_->getMenu(5), edit);
    QCOMPARE(entryTexts(window_->menuBar()), expected);
}

void TestKelMainWindow::addMenuActionForUnknownMenu()
{
    // Menu 8 does not exist, so nothing is made and action id 9 stays unregistered.
    QCOMPARE(window_->addMenuAction(8, 9, "Delete rows"), nullptr);
    QCOMPARE(window_->getAction(9), nullptr);

    // An action added to an existing menu by id is appended after the entries it already has.
    QAction *action = window_->addMenuAction(KelMainWindow::MENU_HELP, 9, "Delete rows");
    QVERIFY(action);
    QCOMPARE(window_->getAction(9), action);
    QCOMPARE(entryTexts(window_->getMenu(KelMainWindow::MENU_HELP)),
             QStringList({"About", "Delete rows"}));
}

// A menu's whole order written as one list: entries move, separators are reused and made as
// needed, an entry left out leaves the menu but lives on (its id still finds it).
void TestKelMainWindow::arrangeMenuPutsEntriesInTheListedOrder()
{
    QMenu *file = window_->getMenu(KelMainWindow::MENU_FILE);
    QAction *print = window_->getAction(KelMainWindow::ACTION_PRINT);
    QAction *save = window_->getAction(KelMainWindow::ACTION_SAVE);
    QAction *exit = window_->getAction(KelMainWindow::ACTION_EXIT);
    QCOMPARE(entryTexts(file), QStringList({"Print", "Save", "--", "Exit"}));
    const QList<QAction *> before = file->actions();
    // The existing separator is kept to show that arrangeMenu reuses it before making new ones.
    QAction *separator = before.at(2);

    auto *run = new QAction("Run Analysis", window_);
    // Each nullptr stands for a separator: three are asked for, one exists, so two are made.
    window_->arrangeMenu(KelMainWindow::MENU_FILE,
                         {run, nullptr, save, print, nullptr, nullptr, exit});
    QCOMPARE(entryTexts(file),
             QStringList({"Run Analysis", "--", "Save", "Print", "--", "--", "Exit"}));
    // The reused separator fills the first separator slot.
    QCOMPARE(file->actions().at(1), separator);

    // Print is left out: it leaves the menu but stays registered and is not made a separator.
    window_->arrangeMenu(KelMainWindow::MENU_FILE, {exit, save});
    QCOMPARE(entryTexts(file), QStringList({"Exit", "Save"}));
    QCOMPARE(window_->getAction(KelMainWindow::ACTION_PRINT), print);
    QVERIFY(!print->isSeparator());

    // An unknown menu is left alone.
    window_->arrangeMenu(99, {print});
    QCOMPARE(entryTexts(file), QStringList({"Exit", "Save"}));
}

void TestKelMainWindow::actionsPlacedIntoFileGatherAbovePrint()
{
    QMenu *file = window_->getMenu(KelMainWindow::MENU_FILE);
    auto *run = new QAction("Run Analysis", window_);
    auto *check = new QAction("Check Inputs", window_);
    // insertMenuAction returns the action it was given.
    QCOMPARE(window_->insertMenuAction(file, run), run);
    QCOMPARE(window_->insertMenuAction(file, check), check);

    // In File, inserted actions gather in insertion order above Print, with one separator between
    // them and Print: after Run it reads Run, --, Print…, and Check then goes after Run.
    QCOMPARE(entryTexts(file),
             QStringList({"Run Analysis", "Check Inputs", "--", "Print", "Save", "--", "Exit"}));
    QCOMPARE(file->actions().at(3), window_->getAction(KelMainWindow::ACTION_PRINT));
}

void TestKelMainWindow::actionsPlacedIntoWindowMenu_data()
{
    QTest::addColumn<bool>("anchorOnTile");
    QTest::addColumn<QStringList>("expected");
    // With no anchor the Window menu's insertions are appended after Close All and followed by a
    // separator.
    QTest::newRow("no anchor") << false
                               << QStringList({"Tile Windows", "Cascade Windows", "Close All",
                                               "Input", "Results", "--"});
    // With Tile as the anchor the same insertions go before it, and the separator follows them,
    // ahead of Tile.
    QTest::newRow("anchor on Tile")
        << true
        << QStringList({"Input", "Results", "--", "Tile Windows", "Cascade Windows", "Close All"});
}

void TestKelMainWindow::actionsPlacedIntoWindowMenu()
{
    QFETCH(bool, anchorOnTile);
    QFETCH(QStringList, expected);

    if (anchorOnTile)
        window_->setWindowMenuAnchor(window_->getAction(KelMainWindow::ACTION_TILE));
    QMenu *menu = window_->getMenu(KelMainWindow::MENU_WINDOW);
    window_->insertMenuAction(menu, new QAction("Input", window_));
    window_->insertMenuAction(menu, new QAction("Results", window_));
    QCOMPARE(entryTexts(menu), expected);
}

void TestKelMainWindow::actionPlacedIntoOtherMenuIsAppended()
{
    QMenu *help = window_->getMenu(KelMainWindow::MENU_HELP);
    // Help has no special placement, so an insertion there is appended.
    window_->insertMenuAction(help, new QAction("Licence", window_));
    QCOMPARE(entryTexts(help), QStringList({"About", "Licence"}));

    // Nothing to place, or nowhere to place it: no effect.
    QCOMPARE(window_->insertMenuAction(nullptr, window_->getAction(0)), window_->getAction(0));
    // A null action gives null and leaves the menu as it was.
    QCOMPARE(window_->insertMenuAction(help, nullptr), nullptr);
    QCOMPARE(entryTexts(help), QStringList({"About", "Licence"}));
}

void TestKelMainWindow::laterRegistrationReplacesEntry()
{
    // Both registrations make a menu and 42 names no menu, so both are appended; the id then finds
    // the later one.
    QMenu *first = window_->addMenu(6, "&Input", 42);
    QMenu *second = window_->addMenu(6, "&Results", 42);
    QVERIFY(first != second);
    QCOMPARE(window_->getMenu(6), second);

    // An action id registered twice finds the later action; the first is still created.
    QAction *a = window_->addMenuAction(6, 11, "One");
    QAction *b = window_->addMenuAction(6, 11, "Two");
    QVERIFY(a != b);
    QCOMPARE(window_->getAction(11), b);
}

void TestKelMainWindow::getSubWindowId()
{
    KelMainWindow *w = window_;
    QMdiSubWindow *seven = w->addSubWindow(7, new QLabel("seven"));
    QMdiSubWindow *two = w->addSubWindow(2, new QLabel("two"));
    // Id 7 is already taken, so this sub-window is created but not registered, and its id lookup
    // gives -1.
    QMdiSubWindow *unregistered = w->addSubWindow(7, new QLabel("again"));

    QCOMPARE(w->getSubWindowId(seven), 7);
    QCOMPARE(w->getSubWindowId(two), 2);
    QCOMPARE(w->getSubWindowId(unregistered), -1);
    // A null sub-window also gives -1.
    QCOMPARE(w->getSubWindowId(nullptr), -1);
}

void TestKelMainWindow::activeSubWindowIdFollowsActivation()
{
    TestWindow *w = window_;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QMdiSubWindow *input = w->addSubWindow(0, new QLabel("input"));
    QMdiSubWindow *results = w->addSubWindow(1, new QLabel("results"));
    w->showSubWindow(0);
    w->showSubWindow(1);

    // Activation reaches onSubWindowActivated, which looks up the registered id of the activated
    // sub-window.
    w->mdiArea()->setActiveSubWindow(input);
    QCOMPARE(w->getActiveSubWindow(), input);
    QCOMPARE(w->activeSubWindowId(), 0);
    w->mdiArea()->setActiveSubWindow(results);
    QCOMPARE(w->activeSubWindowId(), 1);

    // Closing every sub-window leaves the id at its last value.
    w->getAction(KelMainWindow::ACTION_CLOSE_ALL)->trigger();
    QCOMPARE(w->getActiveSubWindow(), nullptr);
    QCOMPARE(w->activeSubWindowId(), 1);

    // A null activation changes nothing; an unregistered sub-window gives -1.
    w->onSubWindowActivated(nullptr);
    QCOMPARE(w->activeSubWindowId(), 1);
    // Id 1 is already taken, so addSubWindow returns an unregistered sub-window; activating it
    // gives -1, unlike the null activation above.
    w->onSubWindowActivated(w->addSubWindow(1, new QLabel("stray")));
    QCOMPARE(w->activeSubWindowId(), -1);
}

void TestKelMainWindow::showSubWindow()
{
    KelMainWindow *w = window_;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *content = new QLabel("input");
    QMdiSubWindow *sub = w->addSubWindow(3, content);
    // Hiding the contents shows that showSubWindow makes both the frame and its widget visible.
    content->hide();
    QVERIFY(sub->isHidden());

    w->showSubWindow(3);
    QVERIFY(sub->isVisible());
    QVERIFY(content->isVisible());

    w->showSubWindow(8); // not registered: nothing happens
    // The unregistered id creates no sub-window, so the area still lists one.
    QCOMPARE(w->mdiArea()->subWindowList().size(), 1);
}

void TestKelMainWindow::outputSlotsPassThroughOut()
{
    TestWindow *w = window_;
    // heading, out, err and warn map to types 3, 0, 2 and 1; an out-of-range type 7 is passed
    // through unchanged.
    w->heading("Blast 1");
    w->out("plain");
    w->err("bad");
    w->warn("careful");
    w->out("odd", OutputDockWidget::OutputType(7));

    const QList<QPair<QString, int>> expected = {
        {"Blast 1", 3}, {"plain", 0}, {"bad", 2}, {"careful", 1}, {"odd", 7}};
    QCOMPARE(w->outputs, expected);
    // The document holds an empty paragraph after the heading and one at the end, besides one
    // paragraph per message.
    QCOMPARE(paragraphs(*w), QStringList({"Blast 1", "", "plain", "bad", "careful", "odd", ""}));
}

void TestKelMainWindow::progressDialogHiddenAfterConstructionAndShow()
{
    KelMainWindow *w = window_;
    QProgressDialog *dialog = w->progressDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->parent(), w);
    QVERIFY(!dialog->isVisible());
    // The show timer is single-shot and stays idle until a run starts it.
    QVERIFY(w->progressShowTimer()->isSingleShot());
    QVERIFY(!w->progressShowTimer()->isActive());
    // No timer of the dialog is armed to bring it up by itself later.
    for (const QTimer *timer : dialog->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());

    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Processing events gives any deferred show a chance to happen before visibility is checked
    // again.
    QCoreApplication::processEvents();
    QVERIFY(!dialog->isVisible());
    QVERIFY(!w->progressShowTimer()->isActive());
    for (const QTimer *timer : dialog->findChildren<QTimer *>())
        QVERIFY(!timer->isActive());
}

void TestKelMainWindow::runSignalsDriveDialogAndOutput()
{
    TestWindow *w = window_;
    kel::ThreadRunner *runner = w->runner();
    QProgressDialog *dialog = w->progressDialog();
    QVERIFY(runner);
    // The runner has no QObject parent.
    QCOMPARE(runner->parent(), nullptr);

    // Emitted from the test's own thread, so the connected slots run before emit returns and can
    // be checked at once.
    emit runner->status("Reading bins");
    QCOMPARE(dialog->labelText(), QString("Reading bins"));

    // A 0..0 range makes QProgressDialog show a busy indicator with no percentage.
    emit runner->busy();
    QCOMPARE(dialog->minimum(), 0);
    QCOMPARE(dialog->maximum(), 0);
    // A percentage puts the range back to 0..100 and sets the value.
    emit runner->percentComplete(40);
    QCOMPARE(dialog->minimum(), 0);
    QCOMPARE(dialog->maximum(), 100);
    QCOMPARE(dialog->value(), 40);

    // A warning only writes a line of type 1; it raises no box.
    emit runner->warning("Slow strata");
    QVERIFY(boxes_.isEmpty());

    // Status text is also written to the output, as plain type 0.
    const QList<QPair<QString, int>> expected = {{"Reading bins", 0}, {"Slow strata", 1}};
    QCOMPARE(w->outputs, expected);

    // The dialog is shown by hand so that hiding it on completion, and then on cancel, can be
    // seen.
    dialog->show();
    emit runner->runComplete();
    QVERIFY(!dialog->isVisible());

    dialog->show();
    emit runner->runCanceled();
    QVERIFY(!dialog->isVisible());
}

void TestKelMainWindow::runErrorShowsCriticalBoxAndRedLine()
{
    TestWindow *w = window_;
    // An error both raises a critical box, titled with the window's name and holding only Ok, and
    // writes the message as type 2.
    emit w->runner()->error("Unalbe to open file");

    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_.at(0).title, QString("Frame Test"));
    QCOMPARE(boxes_.at(0).text, QString("Unalbe to open file"));
    QCOMPARE(boxes_.at(0).icon, QMessageBox::Critical);
    QCOMPARE(boxes_.at(0).buttons, QMessageBox::StandardButtons(QMessageBox::Ok));

    const QList<QPair<QString, int>> expected = {{"Unalbe to open file", 2}};
    QCOMPARE(w->outputs, expected);
    const QTextBlock line = w->outputDock()->textEdit()->document()->firstBlock();
    QCOMPARE(line.text(), QString("Unalbe to open file"));
    // The first fragment's foreground shows the error line is drawn in red.
    QCOMPARE(line.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
}

void TestKelMainWindow::progressCancelSetsRunnerFlag()
{
    QVERIFY(!window_->runner()->isCanceled());
    // The dialog's canceled signal sets the runner's flag, which tasks can poll.
    emit window_->progressDialog()->canceled();
    QVERIFY(window_->runner()->isCanceled());
}

void TestKelMainWindow::runOnWorkerThreadReportsAndLeavesDialogHidden()
{
    TestWindow *w = window_;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    kel::ThreadRunner *runner = w->runner();
    QThread *uiThread = QThread::currentThread();
    QThread *workerThread = nullptr;
    RunTaskFn first([&] {
        workerThread = QThread::currentThread();
        emit runner->status("step 1");
        emit runner->percentComplete(50);
    });
    RunTaskFn second([&] {
        emit runner->warning("step 2 late");
        emit runner->percentComplete(100);
    });
    // The runner holds pointers to these stack objects, so they must outlive the run; wait() below
    // ensures that.
    runner->setTasks({&first, &second});

    // Starting the run arms the show timer, so the dialog only appears if the run lasts longer
    // than the timer.
    w->startRun();
    QVERIFY(w->progressShowTimer()->isActive());
    // wait() returns once the worker has run both tasks.
    QVERIFY(runner->wait());
    QVERIFY(workerThread && workerThread != uiThread);
    // The slots have not run on the worker: everything waits in this thread's queue.
    QVERIFY(w->outputs.isEmpty());

    // Delivers the window's queued slot calls in order, including the completion that stops the
    // show timer.
    QCoreApplication::sendPostedEvents(w);
    const QList<QPair<QString, int>> expected = {{"step 1", 0}, {"step 2 late", 1}};
    QCOMPARE(w->outputs, expected);
    QVERIFY(!w->progressShowTimer()->isActive());
    QVERIFY(!w->progressDialog()->isVisible());
    // Processing the remaining events shows nothing brings the dialog up later.
    QCoreApplication::processEvents();
    QVERIFY(!w->progressDialog()->isVisible());
}

void TestKelMainWindow::runWithoutTasksDisarmsShowTimer()
{
    KelMainWindow *w = window_;
    // With no tasks the worker finishes at once; delivering the posted completion must still stop
    // the timer.
    w->startRun();
    QVERIFY(w->runner()->wait());
    QCoreApplication::sendPostedEvents();
    QVERIFY(!w->progressShowTimer()->isActive());
    QVERIFY(!w->progressDialog()->isVisible());
}

void TestKelMainWindow::destroyingWindowDuringRunCancelsIt()
{
    TestWindow *w = window_;
    kel::ThreadRunner *runner = w->runner();
    // The semaphore lets the test wait until the long task is really running before it deletes the
    // window.
    QSemaphore started;
    bool laterTaskRan = false;
    RunTaskFn longTask([&] {
        started.release();
        // The task spins until canceled, so deleting the window only returns if destruction
        // cancels the runner.
        while (!runner->isCanceled())
            QThread::yieldCurrentThread();
    });
    RunTaskFn laterTask([&] { laterTaskRan = true; });
    runner->setTasks({&longTask, &laterTask});

    w->startRun();
    started.acquire();
    delete w; // waits for the worker
    QVERIFY(window_.isNull());
    // The second task never ran, so cancelling also stopped the runner from starting the next task
    // in its list.
    QVERIFY(!laterTaskRan);
}

void TestKelMainWindow::addNavItemPlacesEntryInTreeAndMenu()
{
    TestWindow *w = window_;
    NavReceiver receiver;
    QMenu *file = w->getMenu(KelMainWindow::MENU_FILE);

    // A group with no menu, receiver or slot.
    NavPanelItem *group =
        w->addNavItem(0, kel::NAV_GROUP, "Actions", nullptr, nullptr, nullptr, nullptr);
    NavPanelItem *run =
        w->addNavItem(1, kel::NAV_ACTION, "Run Analysis", group, file, &receiver, SLOT(onEntry()));
    // The failed connection makes Qt warn "No such slot"; ignoreMessage expects that warning and
    // keeps it from counting as an error.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such slot .*noSuchSlot"));
    NavPanelItem *broken =
        w->addNavItem(2, kel::NAV_REPORT, "Broken", group, nullptr, &receiver, SLOT(noSuchSlot()));

    QCOMPARE(w->getNavItem(0), group);
    QCOMPARE(w->getNavItem(1), run);
    QCOMPARE(w->getNavItem(3), nullptr);
    QCOMPARE(group->parentItem(), w->getNavPanelModel()->rootItem());
    QCOMPARE(run->parentItem(), group);
    QCOMPARE(group->kind(), int(kel::NAV_GROUP));
    QCOMPARE(run->kind(), int(kel::NAV_ACTION));

    // Without a handler: unavailable and disabled; a handled child keeps working.
    QVERIFY(!group->isAvailable());
    QVERIFY(!group->isEnabled());
    QVERIFY(run->isAvailable());
    QVERIFY(run->isEnabled());
    // A failed connection counts as having no handler.
    QVERIFY(!broken->isAvailable());
    QVERIFY(!broken->isEnabled());

    // One object in the tree and in the File menu.
    QCOMPARE(entryTexts(file), QStringList({"Run Analysis", "--", "Print", "Save", "--", "Exit"}));
    // The navigation item is itself the QAction in the File menu, placed above Print with a
    // separator, as insertMenuAction does.
    QCOMPARE(file->actions().at(0), run);
    // Row 0 under the root is the group, and row 0 under the group is the run entry.
    const QModelIndex groupIndex = w->getNavPanelModel()->index(0, 0);
    QCOMPARE(w->getNavPanelModel()->itemFromIndex(w->getNavPanelModel()->index(0, 0, groupIndex)),
             run);

    file->actions().at(0)->trigger();
    QCOMPARE(receiver.calls, 1);
}

void TestKelMainWindow::navDoubleClickTriggersOnlyHandledEnabledEntries()
{
    TestWindow *w = window_;
    NavReceiver receiver;
    NavPanelItem *handled = w->addNavItem(1, kel::NAV_ACTION, "Run Analysis", nullptr, nullptr,
                                          &receiver, SLOT(onEntry()));
    NavPanelItem *unhandled =
        w->addNavItem(2, kel::NAV_ACTION, "Nothing", nullptr, nullptr, nullptr, nullptr);
    int unhandledTriggers = 0;
    // Counts any trigger of the entry that has no handler.
    connect(unhandled, &QAction::triggered, this, [&] { ++unhandledTriggers; });
    kel::NavPanelModel *model = w->getNavPanelModel();
    kel::NavPanelView *view = w->getNavPanelView();
    // An entry is chosen by a click or Enter (navClickOrEnterTriggersOnce).

    emit view->entryChosen(model->indexFromItem(handled));
    QCOMPARE(receiver.calls, 1);

    emit view->entryChosen(model->indexFromItem(unhandled));
    QCOMPARE(unhandledTriggers, 0);

    // A handled entry whose action was disabled later does nothing either.
    handled->setEnabled(false);
    emit view->entryChosen(model->indexFromItem(handled));
    QCOMPARE(receiver.calls, 1);
    handled->setEnabled(true);

    // Enabled but unavailable.
    handled->setAvailable(false);
    emit view->entryChosen(model->indexFromItem(handled));
    QCOMPARE(receiver.calls, 1);

    // An invalid index triggers nothing.
    emit view->entryChosen(QModelIndex());
    QCOMPARE(receiver.calls, 1);
}

void TestKelMainWindow::navClickAndContextMenuDoNothing()
{
    TestWindow *w = window_;
    NavReceiver receiver;
    NavPanelItem *handled = w->addNavItem(1, kel::NAV_ACTION, "Run Analysis", nullptr, nullptr,
                                          &receiver, SLOT(onEntry()));
    // Spies on the window's signals; neither should fire for a plain click or a context-menu
    // request.
    QSignalSpy clicked(w, &KelMainWindow::navItemClicked);
    QSignalSpy contextRequested(w, &KelMainWindow::navContextMenuRequested);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    kel::NavPanelView *view = w->getNavPanelView();
    const QModelIndex index = w->getNavPanelModel()->indexFromItem(handled);
    // Emitted directly, so the click reaches the window without real mouse events.
    emit view->clicked(index);
    emit view->customContextMenuRequested(view->visualRect(index).center());

    // The click chose the entry; the context menu did nothing.
    QCOMPARE(receiver.calls, 1);
    // No popup opened for the context-menu request.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(contextRequested.count(), 0);
}

void TestKelMainWindow::updateNavRelaysLayout()
{
    // updateNav must make the model emit layoutChanged exactly once.
    QSignalSpy layout(window_->getNavPanelModel(), &QAbstractItemModel::layoutChanged);
    window_->updateNav();
    QCOMPARE(layout.count(), 1);
}

void TestKelMainWindow::transientWidgetHiddenOnEvents_data()
{
    // 0, 1 and 2 select the event sent below: mouse release, key release or resize.
    QTest::addColumn<int>("event");
    QTest::newRow("mouse release") << 0;
    QTest::newRow("key release") << 1;
    QTest::newRow("resize") << 2;
}

void TestKelMainWindow::transientWidgetHiddenOnEvents()
{
    QFETCH(int, event);
    KelMainWindow *w = window_;
    w->resize(640, 480);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *popup = new QLabel("hint", w);
    popup->show();
    // The popup is already shown when registered, so hiding it on the event can be seen.
    w->setTransientWidget(popup);
    QCOMPARE(w->transientWidget(), popup);

    switch (event) {
    case 0:
        // (5, 5) lies inside the window.
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(5, 5));
        break;
    case 1:
        QTest::keyRelease(w, Qt::Key_A);
        break;
    default:
        w->resize(700, 500);
        // A shown top-level window's resize arrives through the event loop, so events are
        // processed before checking.
        QCoreApplication::processEvents();
        break;
    }
    QVERIFY(popup->isHidden());

    // A transient widget that is gone is forgotten.
    delete popup;
    // The deleted popup is forgotten; the resize after it checks the frame no longer touches it.
    QCOMPARE(w->transientWidget(), nullptr);
    w->resize(720, 520);
    QCoreApplication::processEvents();
}

void TestKelMainWindow::navClickOrEnterTriggersOnce_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("double click") << "double click";
    QTest::newRow("Return") << "Return";
    QTest::newRow("Enter") << "Enter";
}

// One click on an entry, or Enter on the current one, triggers it once; a double click does
// no more than its first click.
void TestKelMainWindow::navClickOrEnterTriggersOnce()
{
    QFETCH(QString, how);
    TestWindow *w = window_;
    NavReceiver receiver;
    NavPanelItem *handled = w->addNavItem(1, kel::NAV_ACTION, "Run Analysis", nullptr, nullptr,
                                          &receiver, SLOT(onEntry()));
    w->resize(640, 480);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    kel::NavPanelView *view = w->getNavPanelView();
    const QModelIndex index = w->getNavPanelModel()->indexFromItem(handled);
    const QPoint middle = view->visualRect(index).center();
    // The centre has to fall inside the viewport, or the synthetic click would hit nothing.
    QVERIFY(view->viewport()->rect().contains(middle));
    if (how == QLatin1String("click")) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, middle);
    } else if (how == QLatin1String("double click")) {
        // A real double click begins with a single click, so one click precedes the double-click
        // event; the total must still be one.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, middle);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, middle);
    } else {
        // Focus and the current index are set so the key reaches the view and acts on the handled
        // entry.
        view->setFocus(Qt::OtherFocusReason);
        view->setCurrentIndex(index);
        // Enter is the keypad key, so it carries KeypadModifier; Return carries none.
        QTest::keyClick(view, how == QLatin1String("Enter") ? Qt::Key_Enter : Qt::Key_Return,
                        how == QLatin1String("Enter") ? Qt::KeypadModifier : Qt::NoModifier);
    }
    QCOMPARE(receiver.calls, 1);
}

void TestKelMainWindow::accessKeysOfMenuEntries_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("marked");
    QTest::newRow("first letters of words")
        << QStringList({"Run Analysis", "New Ledger", "Open Ledger", "Recent Ledgers"})
        << QStringList({"&Run Analysis", "&New Ledger", "&Open Ledger", "Recent &Ledgers"});
    // Print takes P; both words of Print Preview start with a taken P, so its next letter r is
    // used; Save takes S and Save As falls to A.
    QTest::newRow("any letter once the words' are taken")
        << QStringList({"Print", "Print Preview", "Save", "Save As"})
        << QStringList({"&Print", "P&rint Preview", "&Save", "Save &As"});
    // Given keys are reserved first: &Tile keeps T, so Tile Windows, though earlier, takes W;
    // Cascade then gets C.
    QTest::newRow("keys given are kept")
        << QStringList({"Tile Windows", "&1 Input Dialog", "&Tile", "Cascade"})
        << QStringList({"Tile &Windows", "&1 Input Dialog", "&Tile", "&Cascade"});
    // && is a literal ampersand, not a key, so Save && Close takes S, and Search falls to e.
    QTest::newRow("a literal ampersand")
        << QStringList({"Save && Close", "Search"}) << QStringList({"&Save && Close", "S&earch"});
    // Keys clash regardless of case: about takes a, Apply cannot take A and falls to p, and a b
    // takes b.
    QTest::newRow("case does not matter")
        << QStringList({"about", "Apply", "a b"}) << QStringList({"&about", "A&pply", "a &b"});
}

// Every entry gets a key of its own in the menu, from its text; the text as shown is
// unchanged.
void TestKelMainWindow::accessKeysOfMenuEntries()
{
    QFETCH(QStringList, texts);
    QFETCH(QStringList, marked);
    // Menu 7 goes before Help; its entries get their keys when arrangeMenu places them.
    QMenu *menu = window_->addMenu(7, "&Tools", KelMainWindow::MENU_HELP);
    QList<QAction *> entries;
    for (const QString &text : texts)
        entries.append(new QAction(text, menu));
    // A separator between the second and third entries; keys must still be unique across it, as
    // the Print and Save rows show.
    entries.insert(2, nullptr);
    window_->arrangeMenu(7, entries);
    QStringList got;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            got << action->text();
    }
    QCOMPARE(got, marked);
    // withoutAccessKey removes single markers and turns && into &, so the visible text is
    // unchanged.
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(KelMainWindow::withoutAccessKey(marked[i]),
                 KelMainWindow::withoutAccessKey(texts[i]));
    QCOMPARE(KelMainWindow::withoutAccessKey("Save && Close"), QStringLiteral("Save & Close"));
}

// The frame's menus and entries added or renamed later: each entry of each menu has an
// access key no other entry of that menu has, once the menu opens.
void TestKelMainWindow::everyMenuEntryHasAnAccessKey()
{
    window_->insertMenuAction(window_->getMenu(KelMainWindow::MENU_FILE),
                              new QAction("Run Analysis", window_));
    QAction *renamed = window_->getAction(KelMainWindow::ACTION_SAVE);
    renamed->setText("Save Results");
    for (int id : {KelMainWindow::MENU_FILE, KelMainWindow::MENU_VIEW, KelMainWindow::MENU_WINDOW,
                   KelMainWindow::MENU_HELP}) {
        QMenu *menu = window_->getMenu(id);
        // Each menu title has an access key of its own.
        QVERIFY(QKeySequence::mnemonic(menu->title()) != QKeySequence());
        // Emitting aboutToShow acts like opening the menu, letting the frame give keys to the
        // entry added and the one renamed since.
        emit menu->aboutToShow();
        QSet<QKeySequence> keys;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QKeySequence key = QKeySequence::mnemonic(action->text());
            QVERIFY2(!key.isEmpty(), qPrintable(action->text()));
            QVERIFY2(!keys.contains(key), qPrintable(action->text()));
            keys.insert(key);
        }
    }
    // The renamed Save keeps its new text once its marker is removed.
    QCOMPARE(KelMainWindow::withoutAccessKey(renamed->text()), QStringLiteral("Save Results"));
}

void TestKelMainWindow::clickInSubWindowActivatesIt_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("a label") << "label";
    QTest::newRow("the empty part of its contents") << "contents";
    QTest::newRow("a field") << "field";
}

// A click anywhere in a sub-window that lies behind another activates it and brings it to
// the top, also on a widget that takes no focus.
void TestKelMainWindow::clickInSubWindowActivatesIt()
{
    QFETCH(QString, where);
    TestWindow *w = window_;
    w->resize(800, 600);
    // Each page holds a label at (10, 10) and a line edit at (10, 50), each 120 by 24, named so
    // they can be found below.
    const auto contents = [] {
        auto *page = new QWidget;
        auto *label = new QLabel(QStringLiteral("A label"), page);
        label->setObjectName(QStringLiteral("label"));
        label->setGeometry(10, 10, 120, 24);
        auto *field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("field"));
        field->setGeometry(10, 50, 120, 24);
        return page;
    };
    QMdiSubWindow *back = w->addSubWindow(1, contents());
    QMdiSubWindow *front = w->addSubWindow(2, contents());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->showSubWindow(1);
    w->showSubWindow(2);
    // The windows overlap between x 200 and 300; front is activated and so sits on top.
    back->setGeometry(0, 0, 300, 250);
    front->setGeometry(200, 0, 300, 250);
    w->mdiArea()->setActiveSubWindow(front);
    QCOMPARE(w->getActiveSubWindow(), front);

    QWidget *target = back->widget();
    // (250, 200) on the page lies clear of both the label and the field, so the click lands on the
    // page itself.
    QPoint at(250, 200);
    if (where != QLatin1String("contents")) {
        target = back->widget()->findChild<QWidget *>(where);
        at = QPoint(5, 5);
    }
    QVERIFY(target);
    // The click is sent straight to the target widget, whether or not the front window covers it.
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
    QCOMPARE(w->getActiveSubWindow(), back);
    // The last window in stacking order is the topmost one.
    QCOMPARE(w->mdiArea()->subWindowList(QMdiArea::StackingOrder).last(), back);
}

SKR_TEST_MAIN(TestKelMainWindow)
#include "tst_kelmainwindow.moc"
