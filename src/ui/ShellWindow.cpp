/*
 * Hosts the program's main window and routes its menu, accelerators and toolbar through one
 * command router, with the window itself registered as the handler for the program-level actions.
 * Create must run once after construction; it builds the UI, hooks the instance broadcast and the
 * recent list's saved callback, restores the placement and schedules the first state update. A
 * recent list saved by this process travels through the broadcast and returns here like a message
 * from any other instance, while a refused save only rebuilds the local submenu. The destructor
 * undoes the callback and the handler registration, so neither outlives the window.
 */
#include "ui/ShellWindow.h"

#include "ui/InstanceBroadcast.h"
#include "ui/UpdateCheck.h"
#include "ui/WindowPlacement.h"
#include "ui/model/RecentProjects.h"

#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace mirsand {
namespace {

constexpr std::string_view kMainPlacementKey = "win-main";
constexpr uint32_t kMainPlacementMask =
    kPlaceWidth | kPlaceHeight | kPlaceZoom | kPlaceLeft | kPlaceTop;

} // namespace

// Clearing first makes repeated rebuilds replace the entries instead of adding to them; each item
// is bound to its command through the router.
void BuildRecentMenu(QMenu *menu, const std::shared_ptr<CommandRouter> &router)
{
    menu->clear();
    for (const RecentMenuItem &item : ProcessRecentProjects().MenuItems()) {
        AddCommandItem(menu, QString::fromStdString(item.text), item.command, router);
    }
}

ShellWindow::ShellWindow(const QString &projectPath, QWidget *parent)
    : QMainWindow(parent)
    , m_projectPath(projectPath)
    , m_router(MakeCommandRouter(MainCommandIds()))
{
    setObjectName("mainWindow");
    setWindowIcon(QIcon(":/pictures/mirsand.svg"));
    setWindowTitle("Corvame Mirsand");
    setMinimumSize(400, 300);
    resize(800, 560);
}

ShellWindow::~ShellWindow()
{
    // The saved callback captures this, so it is cleared before the window goes away and a later
    // save cannot call into it.
    ProcessRecentProjects().SetSavedCallback(nullptr);
    // Only a window that went through Create was added to the router, so one destroyed earlier
    // leaves the router untouched.
    if (m_handlerAdded) {
        m_router->RemoveHandler(this);
    }
}

void ShellWindow::Create()
{
    BuildMenuBar(menuBar(), MainMenu(), m_router);
    m_menuListener.Attach(m_router, menuBar());
    // This can find nothing; m_recentMenu then stays null and RebuildRecentMenu does nothing.
    m_recentMenu = FindSubMenuWithCommand(kFirstRecentCommand, menuBar());
    RebuildRecentMenu();
    InstallAccelerators(this, MainWindowAccelerators(), m_router);

    m_toolbar.Create(m_router, this);
    m_toolbar.AddMainButtons();

    // Both are children of the window and die with it; the broadcast must exist before the saved
    // callback below, which dereferences it.
    m_updateCheck = new UpdateCheck(this);
    m_broadcast = new InstanceBroadcast(this);
    connect(m_broadcast, &InstanceBroadcast::RecentProjectsChanged, this,
            &ShellWindow::OnRecentProjectsChanged);
    connect(m_broadcast, &InstanceBroadcast::ProgramSettingsChanged, this,
            &ShellWindow::OnProgramSettingsChanged);
    // A list this instance saved reaches every instance, itself included, through the
    // broadcast; one the store refused stays here only.
    ProcessRecentProjects().SetSavedCallback([this](bool stored) {
        if (stored) {
            m_broadcast->Send(BroadcastMessage::RecentProjectsChanged);
        } else {
            RebuildRecentMenu();
        }
    });

    // Uses the same key and mask as closeEvent, so the width, height, zoom, left and top saved on
    // close come back here.
    RestoreWindowPlacement(ProgramRegistryKey().SubKey(kMainPlacementKey), kMainPlacementMask,
                           this);
    m_router->AddHandler(this);
    m_handlerAdded = true;
    // A zero timer defers the first state computation until the event loop runs, after everything
    // in Create is in place.
    QTimer::singleShot(0, this, &ShellWindow::OnPostCreate);
}

void ShellWindow::OnPostCreate()
{
    m_router->UpdateStates();
}

void ShellWindow::QueryActionState(ActionFlags &flags)
{
    // Both program-level actions are always enabled; the other flags are left as the router set
    // them.
    flags[ActionNumber(ActionId::Exit)] = 1;
    flags[ActionNumber(ActionId::CheckForUpdates)] = 1;
}

void ShellWindow::ExecuteAction(int action)
{
    switch (static_cast<ActionId>(action)) {
    case ActionId::Exit:
        close();
        break;
    case ActionId::CheckForUpdates:
        m_updateCheck->Start(); // does nothing while a check runs
        break;
    default:
        break;
    }
}

void ShellWindow::closeEvent(QCloseEvent *event)
{
    if (m_updateCheck) {
        // This is null when the window closes before Create; otherwise a running check is stopped
        // before the placement is written.
        m_updateCheck->Cancel(); // silently
    }
    SaveWindowPlacement(ProgramRegistryKey().SubKey(kMainPlacementKey), kMainPlacementMask, this);
    event->accept();
}

void ShellWindow::OnRecentProjectsChanged()
{
    // The broadcast carries no data, only the fact of a change, so the list is reloaded from the
    // store before the menu is rebuilt.
    ProcessRecentProjects().Load();
    RebuildRecentMenu();
}

void ShellWindow::OnProgramSettingsChanged()
{
    LoadProgramSettings();
}

void ShellWindow::RebuildRecentMenu()
{
    if (m_recentMenu) {
        BuildRecentMenu(m_recentMenu, m_router);
        m_menuListener.UpdateEnabled(); // the new items take the flags of their actions
    }
}

} // namespace mirsand
