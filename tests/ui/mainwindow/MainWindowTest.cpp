/*
 * Tests the main window from outside. Each test starts from reset UI state and a freshly loaded
 * process-wide recent-projects list. Most tests create a `MainFrame`, call `Create`, wait until it
 * is exposed, and then drive its router with `AddHandler`, `PostAction`, `UpdateStates` and
 * `RemoveHandler`. They check the enabled state of menu items and toolbar buttons, the placement
 * values under the window's registry subkey, and the recent menu. Posted actions only run once the
 * event loop delivers them, so results are polled with the `QTRY_` macros or forced with
 * `FlushPostedEvents`, and screenshots are written with `SaveGrab`.
 */
#include "support/qt/QtTestSupport.h"
#include "support/qt/TestSeams.h"

#include "support/UiModelDoubles.h"

#include "ui/app/Startup.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/model/app/RecentProjects.h"
#include "ui/model/commands/BusyMark.h"

#include "engine/settings/RegistryKey.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <set>

namespace mirsand::test {
namespace {

// Flattens a menu tree depth-first in menu order. An action that has a submenu is recursed into
// rather than added, and separators are dropped, so `items` ends up holding only the leaf actions
// a user can trigger.
void CollectItems(const QList<QAction *> &actions, std::vector<QAction *> &items)
{
    for (QAction *action : actions) {
        if (action->menu()) {
            CollectItems(action->menu()->actions(), items);
        } else if (!action->isSeparator()) {
            items.push_back(action);
        }
    }
}

// Subkey that holds the main window's placement. The tests read and write its width, height, left,
// top and zoom values.
RegistryKey MainPlacementKey()
{
    return ProgramRegistryKey().SubKey("win-main");
}

// Grabs a menu as it shows when opened.
bool GrabMenu(QMenu *menu, const QString &name)
{
    // Pops the menu up at a fixed point and grabs it once it is exposed. It is hidden again so
    // that the next grab starts with no menu open; the result is false if the menu never becomes
    // exposed.
    menu->popup(QPoint(20, 20));
    if (!QTest::qWaitForWindowExposed(menu)) {
        return false;
    }
    const bool grabbed = SaveGrab(menu, name);
    menu->hide();
    return grabbed;
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        ResetUiTestState();
        ProcessRecentProjects().Load();
    }

    void closedWindowSavesItsPlacementAndTheLoopEndsWithZero()
    {
        QRect shown;
        // Zero-delay timer, so the lambda runs once `RunMainWindow`'s event loop is going. It
        // gives the visible frame a known geometry and posts Exit so the loop ends normally. If no
        // visible frame is found, it exits with 7, which fails the comparison with 0 instead of
        // leaving the loop running.
        QTimer::singleShot(0, [&shown] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *window = qobject_cast<MainFrame *>(widget);
                    window && window->isVisible()) {
                    window->setGeometry(40, 30, 640, 420);
                    shown = window->geometry();
                    window->Router()->PostAction(ActionId::Exit);
                    return;
                }
            }
            QApplication::exit(7);
        });
        QCOMPARE(RunMainWindow(QString()), 0);
        QCOMPARE(shown, QRect(40, 30, 640, 420));
        const RegistryKey key = MainPlacementKey();
        QCOMPARE(key.ReadDword("width", 0), 640u);
        QCOMPARE(key.ReadDword("height", 0), 420u);
        QCOMPARE(key.ReadDword("left", 0), 40u);
        QCOMPARE(key.ReadDword("top", 0), 30u);
        // The default of 9 makes a missing value fail the check. A stored 0 is the opposite of the
        // 1 that `maximisedStateComesBack` uses to bring back a maximised window.
        QCOMPARE(key.ReadDword("zoom", 9), 0u);
    }

    void restoredPlacementIsClampedToTheScreen()
    {
        // Worked case: the screen is 800x600 and a 700-wide window at left 400 would reach x=1100.
        // The frame is therefore moved left until its right edge meets the screen's, and a top of
        // -50 is pulled down to the screen top. A stored 2000x1500 cannot fit at all, so the frame
        // takes the whole available geometry.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(screen.size(), QSize(800, 600)); // the offscreen platform's one screen
        const RegistryKey key = MainPlacementKey();
        QVERIFY(key.WriteDword("width", 700));
        QVERIFY(key.WriteDword("height", 500));
        QVERIFY(key.WriteDword("left", 400)); // 300 px past the right edge
        // A dword has no sign, so -50 is stored as its 32-bit wrap, 4294967246.
        QVERIFY(key.WriteDword("top", uint32_t(-50)));
        MainFrame window{QString()};
        window.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Frame and all on the screen, its right edge on the screen's.
        QCOMPARE(window.size(), QSize(700, 500));
        QCOMPARE(window.frameGeometry().right(), screen.right());
        QCOMPARE(window.frameGeometry().top(), screen.top());

        QVERIFY(key.WriteDword("width", 2000));
        QVERIFY(key.WriteDword("height", 1500));
        MainFrame oversize{QString()};
        oversize.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&oversize));
        QCOMPARE(oversize.frameGeometry(), screen);
        QVERIFY(SaveGrab(&oversize, "main-window-oversize-restored"));
    }

    void maximisedStateComesBack()
    {
        QVERIFY(MainPlacementKey().WriteDword("zoom", 1));
        MainFrame window{QString()};
        window.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isMaximized());
    }

    void withoutAProjectOnlyTheProgramActionsAreEnabled()
    {
        MainFrame window{QString()};
        window.Create();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Polled, because the enabled states need not be set yet when `Create` returns.
        QTRY_VERIFY(window.Router()->IsEnabled(ActionId::Exit));

        // New, Open, the recent entries, Exit, Program Setup, Help, web page, updates, About.
        std::set<int> programActions{0, 1, 27, 30, 31, 32, 33};
        // Adds 5 through 15 inclusive, 11 actions, on top of the 7 listed above: 18 in all.
        for (int action = 5; action <= 15; ++action) {
            programActions.insert(action);
        }
        std::vector<QAction *> items;
        CollectItems(window.menuBar()->actions(), items);
        int none = 0;
        for (QAction *item : items) {
            // Each menu item is mapped to its action through its command id; `kNoAction` means the
            // item is bound to no action.
            const int action = window.Router()->ActionOfCommand(CommandOfQAction(item));
            if (action == kNoAction) {
                // "None" belongs to no action: left as it was made.
                QCOMPARE(item->text(), QString("None"));
                QVERIFY(item->isEnabled());
                ++none;
                continue;
            }
            const bool expected = programActions.count(action) > 0;
            QVERIFY2(item->isEnabled() == expected, qPrintable(item->text()));
        }
        // Checks the router's state for every action, so an action that has no menu item must
        // match the set as well.
        for (int action = 0; action < kActionCount; ++action) {
            QVERIFY2(window.Router()->IsEnabled(action) == (programActions.count(action) > 0),
                     qPrintable(QString::number(action)));
        }
        QCOMPARE(none, 1);
        QVERIFY(window.Toolbar().ToolBar());
        int buttons = 0;
        // Toolbar buttons are counted in order, skipping separators: the first two must be
        // enabled, the rest disabled, and there must be exactly four.
        for (QAction *button : window.Toolbar().ToolBar()->actions()) {
            if (!button->isSeparator()) {
                // New and Open only; Save and Upload need a project.
                QVERIFY2(button->isEnabled() == (buttons < 2), qPrintable(button->text()));
                ++buttons;
            }
        }
        QCOMPARE(buttons, 4);

        QVERIFY(SaveGrab(&window, "main-window"));
        QVERIFY(SaveGrab(window.Toolbar().ToolBar(), "toolbar-disabled"));
        for (QAction *top : window.menuBar()->actions()) {
            // The file name comes from the menu title with `&` removed and lowercased, so `&File`
            // gives `menu-file`.
            QVERIFY(GrabMenu(top->menu(), "menu-" + top->text().remove('&').toLower()));
        }
        // Grabbed while the list is empty, just after `init` loaded it.
        QVERIFY(GrabMenu(window.RecentMenu(), "menu-recent-none"));
    }

    void toolbarFollowsTheFlags()
    {
        MainFrame window{QString()};
        window.Create();
        OwnsActions view;
        view.owned = {0, 1, 2, 24};
        // Owning an action makes the router enable it, and the toolbar buttons follow after
        // `UpdateStates`.
        window.Router()->AddHandler(&view);
        window.Router()->UpdateStates();
        for (QAction *button : window.Toolbar().ToolBar()->actions()) {
            if (!button->isSeparator()) {
                QVERIFY2(button->isEnabled(), qPrintable(button->text()));
            }
        }
        QVERIFY(SaveGrab(window.Toolbar().ToolBar(), "toolbar-enabled"));
        // A click posts the action; it runs from the event loop.
        window.Toolbar().ToolBar()->actions().at(1)->trigger();
        QVERIFY(view.executed.empty());
        QTRY_COMPARE(view.executed, (std::vector<int>{1}));
        // Removed before `view` leaves scope, so the router is not left holding its address.
        window.Router()->RemoveHandler(&view);
    }

    void ctrlNReachesTheHandlerOwningNewProject()
    {
        MainFrame window{QString()};
        window.Create();
        OwnsActions handler({ActionNumber(ActionId::NewProject)});
        window.Router()->AddHandler(&handler);
        // The shortcut only reaches the window while it is active. The expected 0 is
        // `NewProject`'s number, the one `handler` owns.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(window.Router()->IsEnabled(ActionId::NewProject));
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(handler.executed, (std::vector<int>{0}));
        window.Router()->RemoveHandler(&handler);
    }

    void actionsArrivingUnderAModalWindowOrTheBusyMarkNeverRun()
    {
        MainFrame window{QString()};
        window.Create();
        OwnsActions handler({ActionNumber(ActionId::NewProject)});
        window.Router()->AddHandler(&handler);
        QTRY_VERIFY(window.Router()->IsEnabled(ActionId::NewProject));

        // Posted, then a modal window opens before the action arrives.
        window.Router()->PostAction(ActionId::NewProject);
        {
            QDialog dialog(&window);
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QApplication::activeModalWidget() == &dialog);
            // The flush happens inside the scope, so the action is delivered before the dialog is
            // destroyed.
            QVERIFY(FlushPostedEvents()); // the action arrives while the dialog is open
        }
        QVERIFY(FlushPostedEvents());
        QVERIFY(handler.executed.empty());

        // Posted, then a task window takes the busy mark.
        window.Router()->PostAction(ActionId::NewProject);
        {
            BusyHold busy;
            QVERIFY(FlushPostedEvents());
        }
        QVERIFY(FlushPostedEvents());
        QVERIFY(handler.executed.empty());

        window.Router()->PostAction(ActionId::NewProject);
        QTRY_COMPARE(handler.executed, (std::vector<int>{0}));
        window.Router()->RemoveHandler(&handler);
    }

    void checkUpdatesRunsTheUpdateCheck()
    {
        MainFrame window{QString()};
        window.Create();
        QTRY_VERIFY(window.Router()->IsEnabled(ActionId::CheckForUpdates));
        // Plain http is refused before anything is sent: the connection error box.
        Seams().updateEndpoint.address = QUrl("http://127.0.0.1:9/check");
        window.Router()->PostAction(ActionId::CheckForUpdates);
        // The check runs asynchronously, so the count of recorded boxes is polled until the error
        // box appears.
        QTRY_COMPARE(Seams().messageBoxes.shown.size(), size_t(1));
        QCOMPARE(Seams().messageBoxes.shown[0].caption, QString("Error"));
        QCOMPARE(Seams().messageBoxes.shown[0].text,
                 QString("Server connection error. Please check your Internet connection."));
    }

    void recentMenuShowsTheSortedListEscapedAndCompacted()
    {
        MainFrame window{QString()};
        window.Create();
        RecentProjects &recent = ProcessRecentProjects();
        // This path is 10 + 140 + 13 = 163 characters, so it must be compacted to fit 128. It
        // contains no `&`, so escaping leaves its length unchanged.
        const std::string deep = "/home/ann/" + std::string(140, 'd') + "/deep.mirsand";
        recent.Add("/home/ann/zeta.mirsand");
        recent.Add("/home/ann/R&D site.mirsand");
        recent.Add(deep);
        // The list reaches the menu through the broadcast, as another instance's would.
        QTRY_COMPARE(window.RecentMenu()->actions().size(), 3);
        const QList<QAction *> items = window.RecentMenu()->actions();
        QCOMPARE(items[0]->text(), QString::fromStdString(EscapeMenuText(CompactPath(deep, 128))));
        QCOMPARE(items[0]->text().size(), 128);
        // The `&` is doubled so the menu shows a literal ampersand instead of turning the next
        // letter into a mnemonic.
        QCOMPARE(items[1]->text(), QString("/home/ann/R&&D site.mirsand"));
        QCOMPARE(items[2]->text(), QString("/home/ann/zeta.mirsand"));
        // The second entry carries `kFirstRecentCommand + 1`: the commands of the recent entries
        // count up by position.
        QCOMPARE(CommandOfQAction(items[1]), kFirstRecentCommand + 1);
        QVERIFY(GrabMenu(window.RecentMenu(), "menu-recent-entries"));
    }
};

} // namespace mirsand::test

using mirsand::test::MainWindowTest;
MIRSAND_QT_TEST(MainWindowTest);

#include "MainWindowTest.moc"
