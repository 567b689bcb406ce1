#pragma once

// How the main window reaches the open project's view, and how the view reports back.
//
// The main window owns at most one view, made by MakeProjectView when a project is set
// and destroyed when it is closed (after CloseSessions(true, true), so no session outlives the
// view). The view calls its ProjectObserver on the UI thread only.

#include "engine/common/EngineChoices.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKeyEvent;
class QWidget;

namespace mirsand {

class CommandRouter;
struct Project;
struct ServerTimeInfo;

class ProjectObserver
{
public:
    virtual ~ProjectObserver() = default;
    // The project, its path, its modified flag or its root sync mode changed.
    virtual void OnProjectChanged() = 0;
    // The selected row, or its sync mode, changed.
    virtual void OnSelectionChanged() = 0;
    // The session pool's state changed.
    virtual void OnSessionsChanged() = 0;
    // The server information changed.
    virtual void OnServerInfoChanged() = 0;
};

class ProjectViewInterface
{
public:
    virtual ~ProjectViewInterface() = default;

    // Makes the view's window as a child of parent; Widget() is null before.
    virtual void Create(QWidget *parent) = 0;
    virtual QWidget *Widget() const = 0;
    // A key the main window's own keys did not take; true when the view used it.
    virtual bool PreTranslateKey(QKeyEvent *event) = 0;

    virtual std::shared_ptr<Project> GetProject() const = 0;
    // The explicit sync mode of the selected row; none without a selection.
    virtual std::optional<SyncMode> GetSelectedItemMode() const = 0;

    // Loads the local tree; true when the user stopped the load.
    virtual bool ReloadLocalTree() = 0;
    virtual void ReloadServerTree(bool localLoadStopped) = 0;
    // Closes the pool's sessions (may wait for them) and drops the pool and, when asked, the
    // server information.
    virtual void CloseSessions(bool dropPool, bool dropServerInfo) = 0;
    // Both true when saved; false when cancelled or failed (the view has said why).
    virtual bool SaveProjectAs() = 0;
    virtual bool SaveProjectTo(const std::string &path) = 0;

    // The pool's state as last heard (0 no session, 1 connected and idle, 2 in use) and the
    // server information (null when none).
    virtual int PoolState() const = 0;
    virtual std::shared_ptr<const ServerTimeInfo> ServerInformation() const = 0;

    // Sizes the columns of both panels' trees again (the display formats may have changed).
    virtual void MeasureColumns() = 0;
};

using ProjectViewFactory = std::function<std::unique_ptr<ProjectViewInterface>(
    ProjectObserver &observer, const std::shared_ptr<CommandRouter> &router,
    std::shared_ptr<Project> project)>;

// Makes the view of a project through the factory in force.
std::unique_ptr<ProjectViewInterface> MakeProjectView(ProjectObserver &observer,
                                                      const std::shared_ptr<CommandRouter> &router,
                                                      std::shared_ptr<Project> project);
// Replaces the factory (tests); an empty one puts the program's own back.
void SetProjectViewFactory(ProjectViewFactory factory);

// Writes the project to path, then marks it saved there and tells the observer; on failure
// shows the error box over owner and changes nothing. The save every view shares.
bool WriteProjectFile(QWidget *owner, Project &project, const std::string &path,
                      ProjectObserver &observer);

} // namespace mirsand
