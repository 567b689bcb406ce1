#pragma once

// The main window: title, menus, keys, toolbar and status bar, and the open project's view
// between toolbar and status bar. It runs the program-level actions (new, open, close, recent
// projects, exit, program setup, help, web page, update check, about), asks whether to save a
// modified project before anything replaces or closes it, opens project files with their
// error boxes, keeps the recent-projects menu current, hears the other instances' broadcasts
// and is the view's ProjectObserver.

#include "ui/commands/CommandRouting.h"
#include "ui/mainwindow/MainToolbar.h"
#include "ui/view/ProjectViewInterface.h"

#include "engine/project/ProjectFile.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <string>

class QMenu;

namespace mirsand {

class InstanceBroadcast;
class StatusBar;
class UpdateCheck;

// The windowed answer to a project file of a newer, still readable format: asks the user.
class ProjectReadPrompt final : public ProjectReadCallback
{
public:
    explicit ProjectReadPrompt(QWidget *owner)
        : m_owner(owner)
    {}
    bool ConfirmNewerVersion(uint32_t programVersion) override;

private:
    QWidget *m_owner;
};

class MainFrame : public QMainWindow, public ActionHandler, public ProjectObserver
{
    Q_OBJECT

public:
    // projectPath: the project file named on the command line (empty: none), opened once the
    // window shows.
    explicit MainFrame(const QString &projectPath, QWidget *parent = nullptr);
    ~MainFrame() override;

    // Builds menu, keys, toolbar and status bar, restores the placement (which shows the
    // window), registers as handler and, once the event loop runs, computes the action states
    // and opens the command line's project.
    void Create();

    void OpenProjectFile(const QString &path);
    void SetProject(std::shared_ptr<Project> project);
    void NewProject();
    void OpenProject();
    // False when the user cancelled or saving failed: the project stays open.
    bool CloseProject();
    void ShowHelp();

    void QueryActionState(ActionFlags &flags) override;
    void ExecuteAction(int action) override;

    void OnProjectChanged() override;
    void OnSelectionChanged() override;
    void OnSessionsChanged() override;
    void OnServerInfoChanged() override;

    const QString &ProjectPath() const { return m_projectPath; }
    const std::shared_ptr<CommandRouter> &Router() const { return m_router; }
    QMenu *RecentMenu() const { return m_recentMenu; }
    const MainToolbar &Toolbar() const { return m_toolbar; }
    InstanceBroadcast &Broadcast() const { return *m_broadcast; }
    UpdateCheck &Updates() const { return *m_updateCheck; }
    StatusBar &Status() const { return *m_statusBar; }
    ProjectViewInterface *View() const { return m_view.get(); }
    QWidget *HelpWindow() const { return m_helpWindow; }

    // How project files are read: LoadProject, unless a test injects a fault.
    using ProjectLoader =
        std::function<std::shared_ptr<Project>(ProjectReadCallback *, const std::string &)>;
    static void SetProjectLoader(ProjectLoader loader); // empty: LoadProject

    // Where the help pages are looked for: share/mirsand/help beside the program's folder.
    static QString HelpFolder();
    // Tests point the help elsewhere; an empty folder puts the default back.
    static void SetHelpFolder(const QString &folder);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OnPostCreate();
    void OnRecentProjectsChanged();
    void OnSettingsChanged();
    void RebuildRecentMenu();
    void NotifyAll();
    // Reads the file, or says why it cannot; ipv6Host receives a server host the file gives as
    // an IPv6 address, which the project cannot use (its host stays undefined).
    bool ReadProjectFile(const std::string &path, std::shared_ptr<Project> &project,
                         std::string &ipv6Host);

    QString m_projectPath;
    std::shared_ptr<CommandRouter> m_router;
    MenuStateListener m_menuListener;
    MainToolbar m_toolbar;
    StatusBar *m_statusBar = nullptr; // a child
    QPointer<QMenu> m_recentMenu;
    std::unique_ptr<ProjectViewInterface> m_view;
    InstanceBroadcast *m_broadcast = nullptr; // a child
    UpdateCheck *m_updateCheck = nullptr;     // a child: a running check ends with the window
    QPointer<QWidget> m_helpWindow;
    bool m_handlerAdded = false;
    bool m_settingsPending = false; // a settings broadcast waits for the busy mark's release
};

// Rebuilds the "Recent Projects" submenu from the process's recent list: one item per entry
// of the sorted list, or "None".
void BuildRecentMenu(QMenu *menu, const std::shared_ptr<CommandRouter> &router);

} // namespace mirsand
