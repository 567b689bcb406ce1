#pragma once

// The main window until the project frame takes its place: the main menu and toolbar built
// through the command router, the recent-projects submenu, the "win-main" placement, the
// broadcast from the other instances, and a handler for the program-level actions that exist
// so far: Exit (15) and Check Updates (32).

#include "ui/CommandRouting.h"
#include "ui/MainToolbar.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

#include <QMenu>

namespace mirsand {

class InstanceBroadcast;
class UpdateCheck;

class ShellWindow : public QMainWindow, public ActionHandler
{
    Q_OBJECT

public:
    explicit ShellWindow(const QString &projectPath, QWidget *parent = nullptr);
    ~ShellWindow() override;

    // Builds menu and toolbar, restores the placement (which shows the window), registers as
    // handler and, once the event loop runs, computes the action states.
    void Create();

    const QString &ProjectPath() const { return m_projectPath; }
    const std::shared_ptr<CommandRouter> &Router() const { return m_router; }
    QMenu *RecentMenu() const { return m_recentMenu; }
    const MainToolbar &Toolbar() const { return m_toolbar; }
    InstanceBroadcast &Broadcast() const { return *m_broadcast; }

    UpdateCheck &Updates() const { return *m_updateCheck; }

    void QueryActionState(ActionFlags &flags) override;
    void ExecuteAction(int action) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void OnPostCreate();
    void OnRecentProjectsChanged();
    void OnProgramSettingsChanged();
    void RebuildRecentMenu();

    QString m_projectPath;
    std::shared_ptr<CommandRouter> m_router;
    MenuStateListener m_menuListener;
    MainToolbar m_toolbar;
    QPointer<QMenu> m_recentMenu;
    InstanceBroadcast *m_broadcast = nullptr; // a child
    UpdateCheck *m_updateCheck = nullptr;     // a child: a running check ends with the window
    bool m_handlerAdded = false;
};

// Rebuilds the "Recent Projects" submenu from the process's recent list: one item per entry
// of the sorted list, or "None".
void BuildRecentMenu(QMenu *menu, const std::shared_ptr<CommandRouter> &router);

} // namespace mirsand
