/*
 * The main window builds the menus, toolbar and status bar, takes commands from the router as a
 * handler, and holds at most one project view at a time. Opening, creating and closing projects
 * all go through CloseProject, which asks to save a modified project first. After each change
 * NotifyAll refreshes the title, the menu checks and the status bar. The recent-projects menu and
 * the program settings follow broadcasts shared with other instances, and settings wait while the
 * program is busy.
 */
#include "ui/mainwindow/MainFrame.h"

#include "ui/app/InstanceBroadcast.h"
#include "ui/app/WindowPlacement.h"
#include "ui/dialogs/common/FileDialogs.h"
#include "ui/dialogs/program/AboutDialog.h"
#include "ui/dialogs/program/SetupDialog.h"
#include "ui/help/HelpViewer.h"
#include "ui/mainwindow/StatusBar.h"
#include "ui/mainwindow/UpdateCheck.h"
#include "ui/model/app/RecentProjects.h"
#include "ui/model/commands/BusyMark.h"

#include "base/TextHelpers.h"
#include "engine/common/PathHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectTexts.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/settings/RegistryKey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

namespace mirsand {
namespace {

constexpr std::string_view kMainPlacementKey = "win-main";
// Size, zoom and position are all restored and saved.
constexpr uint32_t kMainPlacementMask =
    kPlaceWidth | kPlaceHeight | kPlaceZoom | kPlaceLeft | kPlaceTop;
constexpr const char *kProgramTitle = "Corvame Mirsand";

// The root sync-mode items (Full, Merge, No Sync) and the selected item's (Inherit, Full,
// Merge, No Sync), in mode order.
constexpr CommandId kRootModeCommands[] = {32857, 32858, 32859};
constexpr CommandId kItemModeCommands[] = {32868, 32869, 32870, 32871};

// When set, it replaces LoadProject; it gets no warnings list, so the IPv6 host note never appears
// with it.
MainFrame::ProjectLoader &LoaderOverride()
{
    static MainFrame::ProjectLoader loader;
    return loader;
}

// Empty means the default folder beside the program.
QString &HelpFolderOverride()
{
    static QString folder;
    return folder;
}

// Checks the items of the command ids in the menu bar: item i when i == checked.
template<size_t N>
void CheckModeItems(QMenuBar *bar, const CommandId (&commands)[N], int checked)
{
    // The menu is found by the first command; a menu bar without it is left unchanged.
    QMenu *menu = FindSubMenuWithCommand(commands[0], bar);
    if (!menu) {
        return;
    }
    for (QAction *item : menu->actions()) {
        for (size_t i = 0; i < N; ++i) {
            if (CommandOfQAction(item) == commands[i]) {
                item->setCheckable(true);
                // A checked value of -1, or any other out of range, leaves every item unchecked.
                item->setChecked(int(i) == checked);
            }
        }
    }
}

} // namespace

bool ProjectReadPrompt::ConfirmNewerVersion(uint32_t programVersion)
{
    const QString text = QString("The project file is created in %1 version of the application. "
                                 "Not all data can be parsed. Continue?")
                             .arg(QString::fromStdString(FormatVersion(programVersion)));
    // Only Yes continues; No or closing the box refuses the file.
    return ShowMessageBox(m_owner, text, "Warning", MessageIcon::Warning, MessageButtons::YesNo) ==
           MessageAnswer::Yes;
}

void BuildRecentMenu(QMenu *menu, const std::shared_ptr<CommandRouter> &router)
{
    // The old items go first, so repeated calls don't add duplicates.
    menu->clear();
    for (const RecentMenuItem &item : ProcessRecentProjects().MenuItems()) {
        AddCommandItem(menu, QString::fromStdString(item.text), item.command, router);
    }
}

MainFrame::MainFrame(const QString &projectPath, QWidget *parent)
    : QMainWindow(parent)
    , m_projectPath(projectPath)
    , m_router(MakeCommandRouter(MainCommandIds()))
{
    setObjectName("mainWindow");
    setWindowIcon(QIcon(":/pictures/mirsand.svg"));
    // The client area without a project shows the darker grey of a button's shadow.
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
    setMinimumSize(400, 300);
    resize(800, 560);
}

MainFrame::~MainFrame()
{
    // Removed first, so no key reaches the view while it goes.
    qApp->removeEventFilter(this);
    // The callback captures this and must not outlive the window.
    ProcessRecentProjects().SetSavedCallback(nullptr);
    if (m_view) {
        // The window goes without a close (the program ends): no session may outlive it.
        m_view->CloseSessions(true, true);
        m_view.reset();
    }
    // Only when Create added the handler.
    if (m_handlerAdded) {
        m_router->RemoveHandler(this);
    }
    // The help window has no parent, so it is deleted here.
    delete m_helpWindow.data();
}

void MainFrame::Create()
{
    BuildMenuBar(menuBar(), MainMenu(), m_router);
    m_menuListener.Attach(m_router, menuBar());
    // Looked up after the menu bar is built; it stays null if no menu holds the first recent
    // command.
    m_recentMenu = FindSubMenuWithCommand(kFirstRecentCommand, menuBar());
    RebuildRecentMenu();
    InstallAccelerators(this, MainWindowAccelerators(), m_router);

    m_toolbar.Create(m_router, this);
    m_toolbar.AddMainButtons();

    m_statusBar = new StatusBar(this);
    setStatusBar(m_statusBar);
    m_statusBar->Create(m_router);

    m_updateCheck = new UpdateCheck(this);
    m_broadcast = new InstanceBroadcast(this);
    connect(m_broadcast, &InstanceBroadcast::RecentProjectsChanged, this,
            &MainFrame::OnRecentProjectsChanged);
    connect(m_broadcast, &InstanceBroadcast::ProgramSettingsChanged, this,
            &MainFrame::OnSettingsChanged);
    // A list this instance saved reaches every instance, itself included, through the
    // broadcast; one the store refused stays here only.
    ProcessRecentProjects().SetSavedCallback([this](bool stored) {
        if (stored) {
            m_broadcast->Send(BroadcastMessage::RecentProjectsChanged);
        } else {
            RebuildRecentMenu();
        }
    });

    RestoreWindowPlacement(ProgramRegistryKey().SubKey(kMainPlacementKey), kMainPlacementMask,
                           this);
    // The filter sees every key of the application; eventFilter keeps only those meant for this
    // window.
    qApp->installEventFilter(this);
    m_router->AddHandler(this);
    m_handlerAdded = true;
    // Sets the title, the menu checks and the status bar for the state without a project.
    NotifyAll();
    // Runs once control is back in the event loop, after Create returns.
    QTimer::singleShot(0, this, &MainFrame::OnPostCreate);
}

void MainFrame::OnPostCreate()
{
    m_router->UpdateStates();
    // A path given on the command line opens now, with the commands' states already set.
    if (!m_projectPath.isEmpty()) {
        OpenProjectFile(m_projectPath);
    }
}

bool MainFrame::eventFilter(QObject *watched, QEvent *event)
{
    // Keys the window's own shortcuts left (they are taken before the key press is sent)
    // are offered to the view when they are meant for this window.
    if (event->type() == QEvent::KeyPress && m_view && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this &&
        m_view->PreTranslateKey(static_cast<QKeyEvent *>(event))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainFrame::QueryActionState(ActionFlags &flags)
{
    for (ActionId action : {ActionId::NewProject, ActionId::OpenProject, ActionId::Exit,
                            ActionId::ProgramSetup, ActionId::ShowHelp, ActionId::OpenWebPage,
                            ActionId::CheckForUpdates, ActionId::ShowAbout}) {
        // These are always available.
        flags[ActionNumber(action)] = 1;
    }
    for (int action = ActionNumber(ActionId::OpenRecent0);
         action <= ActionNumber(ActionId::OpenRecent9); ++action) {
        // All ten recent entries are enabled whatever the list holds; ExecuteAction ignores those
        // past its end.
        flags[action] = 1;
    }
    flags[ActionNumber(ActionId::CloseProject)] = m_view ? 1 : 0;
}

void MainFrame::ExecuteAction(int action)
{
    if (action >= ActionNumber(ActionId::OpenRecent0) &&
        action <= ActionNumber(ActionId::OpenRecent9)) {
        const std::vector<std::string> &list = ProcessRecentProjects().MenuList();
        // Example: OpenRecent3 gives index 3, the fourth entry.
        const size_t index = size_t(action - ActionNumber(ActionId::OpenRecent0));
        if (index < list.size()) {
            const std::string path = list[index]; // the list changes while it opens
            OpenProjectFile(QString::fromStdString(path));
        }
        return;
    }
    switch (static_cast<ActionId>(action)) {
    case ActionId::NewProject:
        NewProject();
        break;
    case ActionId::OpenProject:
        OpenProject();
        break;
    case ActionId::CloseProject:
        CloseProject();
        break;
    case ActionId::Exit:
        close();
        break;
    case ActionId::ProgramSetup:
        ShowSetupDialog(this, *m_broadcast);
        break;
    case ActionId::ShowHelp:
        ShowHelp();
        break;
    case ActionId::OpenWebPage:
        OpenUrl(QUrl(HomePageAddress()));
        break;
    case ActionId::CheckForUpdates:
        m_updateCheck->Start(); // does nothing while a check runs
        break;
    case ActionId::ShowAbout:
        ShowAboutDialog(this);
        break;
    default:
        break;
    }
}

bool MainFrame::CloseProject()
{
    if (!m_view) {
        return true;
    }
    const std::shared_ptr<Project> project = m_view->GetProject();
    // False means the project stays: Cancel, closing the box, or a save that fails or is
    // cancelled.
    if (project && project->modified) {
        switch (ShowMessageBox(this, "The current project has been modified. Save?", "Warning",
                               MessageIcon::Warning, MessageButtons::YesNoCancel)) {
        case MessageAnswer::Yes: {
            // A project with no file yet goes through Save As.
            const bool saved = project->filePath.empty() ? m_view->SaveProjectAs()
                                                         : m_view->SaveProjectTo(project->filePath);
            if (!saved) {
                return false;
            }
            break;
        }
        case MessageAnswer::No:
            break;
        default:
            return false;
        }
    }
    // Sessions close before the view is dropped.
    m_view->CloseSessions(true, true);
    m_view.reset(); // its window goes with it
    NotifyAll();
    return true;
}

void MainFrame::SetProject(std::shared_ptr<Project> project)
{
    // The old view goes before the new one is built.
    m_view.reset();
    m_view = MakeProjectView(*this, m_router, std::move(project));
    m_view->Create(this);
    setCentralWidget(m_view->Widget());
    NotifyAll();
    const bool localStopped = m_view->ReloadLocalTree();
    // Checked again after the local reload, since the view may be gone by then.
    if (!m_view) {
        return;
    }
    m_view->CloseSessions(true, true);
    // The server tree reloads after the sessions are closed and is told whether the local reload
    // stopped.
    m_view->ReloadServerTree(localStopped);
}

void MainFrame::NewProject()
{
    if (CloseProject()) {
        // Only when the current project was closed or there was none.
        SetProject(MakeNewWindowProject());
    }
}

void MainFrame::OpenProject()
{
    // The file is chosen first: cancelling the dialog leaves the open project alone.
    QString path;
    if (OpenFileDialog(this, "Open Project", {{ProjectFileExtension, ProjectFileFilterName}},
                       ProjectFileExtension, path)) {
        OpenProjectFile(path);
    }
}

bool MainFrame::ReadProjectFile(const std::string &path, std::shared_ptr<Project> &project,
                                std::string &ipv6Host)
{
    QString message;
    try {
        ProjectReadPrompt prompt(this);
        ProjectReadWarnings warnings;
        // The result can be null; OpenProjectFile treats that as nothing opened.
        project = LoaderOverride() ? LoaderOverride()(&prompt, path)
                                   : LoadProject(&prompt, path, &warnings);
        for (const ProjectReadWarning &warning : warnings) {
            // If more than one such warning comes, the last one's host is kept.
            if (warning.kind == ProjectReadWarning::Kind::Ipv6ServerHost)
                ipv6Host = warning.value;
        }
        return true;
    } catch (const ProjectReadMSXMLParserErrorException &) {
        message = ProjectText::kParserError;
    } catch (const ProjectReadFileReadErrorException &) {
        message = QString::fromStdString(FormatString(ProjectText::kFileReadError, path.c_str()));
    } catch (const ProjectReadFileParseErrorException &error) {
        message = QString::fromStdString(FileParseErrorText(path, error));
    } catch (const ProjectReadVersionErrorException &e) {
        message = QString("The project file was created in a newer version (%1) of the program "
                          "and cannot be opened")
                      .arg(QString::fromStdString(FormatVersion(e.version)));
    }
    // Every listed read error ends here: the message, then the path leaves the recent list.
    ShowMessageBox(this, message, "Error", MessageIcon::Error);
    ProcessRecentProjects().Remove(path);
    return false;
}

void MainFrame::OpenProjectFile(const QString &path)
{
    // Full paths, so a relative and an absolute name of the same file compare equal.
    const std::string fullPath = GetFullPath(path.toStdString());
    std::shared_ptr<Project> project;
    std::string ipv6Host;
    const std::shared_ptr<Project> current = m_view ? m_view->GetProject() : nullptr;
    if (current && !current->filePath.empty() && GetFullPath(current->filePath) == fullPath) {
        // The open project's own file: the save prompt comes first, so what it saved is what
        // is read.
        if (!CloseProject() || !ReadProjectFile(fullPath, project, ipv6Host) || !project) {
            return;
        }
    } else {
        // Read first: a file that cannot be read, or that the user declines, leaves the open
        // project as it is.
        if (!ReadProjectFile(fullPath, project, ipv6Host) || !project || !CloseProject()) {
            return;
        }
    }
    SetProject(project);
    // Added with the full path, only after the project is in place.
    ProcessRecentProjects().Add(fullPath);
    // The panel would only say that no server is defined.
    if (!ipv6Host.empty()) {
        const std::string text = FormatString(ProjectText::kHostIsIpv6, ipv6Host.c_str());
        ShowMessageBox(this, QString::fromStdString(text), "Warning", MessageIcon::Warning);
    }
}

void MainFrame::closeEvent(QCloseEvent *event)
{
    // A refused close keeps the window and everything in it.
    if (!CloseProject()) {
        event->ignore();
        return;
    }
    if (m_updateCheck) {
        m_updateCheck->Cancel(); // silently
    }
    if (m_helpWindow) {
        m_helpWindow->close();
    }
    // Saved only when the window really closes.
    SaveWindowPlacement(ProgramRegistryKey().SubKey(kMainPlacementKey), kMainPlacementMask, this);
    event->accept();
}

void MainFrame::OnRecentProjectsChanged()
{
    // The list is read again from the store before the menu is rebuilt.
    ProcessRecentProjects().Load();
    RebuildRecentMenu();
}

void MainFrame::OnSettingsChanged()
{
    // Under a task window the pool is in use: the new settings wait until it is done, and
    // broadcasts heard meanwhile are applied once.
    if (IsProgramBusy()) {
        // The flag lets only one wait be queued however many broadcasts arrive.
        if (!m_settingsPending) {
            m_settingsPending = true;
            QPointer<MainFrame> self(this);
            WhenNotBusy([self] {
                // The QPointer skips everything if the window went meanwhile; the single-shot
                // timer then runs the call from the event loop.
                if (self) {
                    QTimer::singleShot(0, self, [self] {
                        // Cleared first so the repeated call can queue a new wait if the program
                        // is still busy.
                        self->m_settingsPending = false;
                        self->OnSettingsChanged();
                    });
                }
            });
        }
        return;
    }
    // Without a view only the settings are loaded.
    LoadProgramSettings();
    if (m_view) {
        m_view->CloseSessions(true, false);
        m_view->MeasureColumns();
    }
}

void MainFrame::RebuildRecentMenu()
{
    // Null before Create, so a call then does nothing.
    if (m_recentMenu) {
        BuildRecentMenu(m_recentMenu, m_router);
        m_menuListener.UpdateEnabled(); // the new items take the flags of their actions
    }
}

void MainFrame::NotifyAll()
{
    OnProjectChanged();
    OnSelectionChanged();
    OnSessionsChanged();
    OnServerInfoChanged();
}

void MainFrame::OnProjectChanged()
{
    const std::shared_ptr<Project> project = m_view ? m_view->GetProject() : nullptr;
    if (!project) {
        setWindowTitle(kProgramTitle);
    } else {
        const QString name =
            project->filePath.empty()
                ? QString("Untitled Project")
                : QString::fromStdString(RemoveExtension(StripPath(project->filePath)));
        setWindowTitle(name + " - " + kProgramTitle);
    }
    // Root mode value 1 checks the first item (mode - 1); mode 0, also used without a project,
    // gives -1 and checks none.
    const int rootMode = project ? int(project->syncProperties.DirectoryMode("")) : 0;
    CheckModeItems(menuBar(), kRootModeCommands, rootMode - 1);
    m_router->UpdateStates();
}

void MainFrame::OnSelectionChanged()
{
    const std::optional<SyncMode> mode = m_view ? m_view->GetSelectedItemMode() : std::nullopt;
    // Here the mode value is the item index itself, Inherit included, and no selection gives -1.
    CheckModeItems(menuBar(), kItemModeCommands, mode ? int(*mode) : -1);
}

void MainFrame::OnSessionsChanged()
{
    const int state = m_view ? m_view->PoolState() : 0;
    // The status bar is set only when the state changes.
    if (m_statusBar && state != m_statusBar->SessionState()) {
        m_statusBar->SetSessionState(state);
    }
}

void MainFrame::OnServerInfoChanged()
{
    if (m_statusBar) {
        const std::shared_ptr<const ServerTimeInfo> info =
            m_view ? m_view->ServerInformation() : nullptr;
        // Null information, as without a view, is passed on as null.
        m_statusBar->ShowServerInfo(info.get());
    }
}

QString MainFrame::HelpFolder()
{
    if (!HelpFolderOverride().isEmpty()) {
        return HelpFolderOverride();
    }
    // Example: a program in /opt/app/bin looks in /opt/app/share/mirsand/help.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/mirsand/help");
}

void MainFrame::SetProjectLoader(ProjectLoader loader)
{
    LoaderOverride() = std::move(loader);
}

void MainFrame::SetHelpFolder(const QString &folder)
{
    HelpFolderOverride() = folder;
}

void MainFrame::ShowHelp()
{
    const QString page = HelpFolder() + "/index.html";
    // One window is reused; closing it only hid it, so the next call shows it again where it was.
    if (!m_helpWindow) {
        HelpViewer *viewer = OpenHelpViewer(page);
        if (!viewer) {
            ShowMessageBox(this, QString("File \"%1\" read error").arg(page), "Error",
                           MessageIcon::Error);
            // The pointer stays empty, so the next call tries again.
            return;
        }
        m_helpWindow = viewer;
    }
    m_helpWindow->show();
    m_helpWindow->raise();
    m_helpWindow->activateWindow();
}

} // namespace mirsand
