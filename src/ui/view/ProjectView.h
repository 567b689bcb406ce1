#pragma once

// The open project's view: the client area of the main window while a project is open. It owns
// what belongs to the project on the windowed side (the project's rules, the stop signal of its
// background work, the server session with its pool and time record, the loaded trees, the
// comparison tree and its rows, the session log) and shows the two directory panels side by
// side in a pane splitter. It enables and runs the project's commands of the router.
//
// Threads. Everything here belongs to the UI thread, except while a command's task runs on the
// worker of a progress or wait dialog: the task may then make the session's pool and time record
// (EnsureSessionPool), while the UI thread runs the dialog's loop and reads neither. The panels
// go on painting the trees meanwhile, so a task only reads them: it lists, makes and uploads
// into nodes of its own and leaves its results in its own variables; the command puts them into
// the trees after the dialog has ended. What the pool and the time record report from other
// threads reaches the UI thread as queued notices, each carrying a copy of what the main window
// shows and naming the opening it came from; a notice of a pool or record that was dropped since
// is ignored.

#include "ui/model/commands/CommandRouter.h"
#include "ui/model/panels/TreeRowModel.h"
#include "ui/model/view/ItemCommands.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/view/ProjectViewInterface.h"

#include "base/StopSignal.h"
#include "engine/session/ServerSession.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirsand {

class DirectoryRow;
class FTPLogStore;
class FileRules;
class ProgressObserver;
class ProjectViewWindow;
class RowListController;
class ServerNoticeSender;
class TaskFTPException;
struct DirectoryModelNode;
struct FileModelNode;
struct LocalDirectoryNode;
struct PlanItem;
struct ServerDirectoryNode;

class ProjectView final : public ProjectViewInterface,
                          public ActionHandler,
                          public SelectionObserver
{
public:
    ProjectView(ProjectObserver *observer, std::shared_ptr<CommandRouter> router,
                std::shared_ptr<Project> project);
    ~ProjectView() override;
    ProjectView(const ProjectView &) = delete;
    ProjectView &operator=(const ProjectView &) = delete;

    // ProjectViewInterface
    void Create(QWidget *parent) override;
    QWidget *Widget() const override;
    bool PreTranslateKey(QKeyEvent *event) override;
    std::shared_ptr<Project> GetProject() const override { return m_project; }
    std::optional<SyncMode> GetSelectedItemMode() const override;
    bool ReloadLocalTree() override;
    void ReloadServerTree(bool localLoadStopped) override;
    void CloseSessions(bool dropPool, bool dropServerTimeInfo) override;
    bool SaveProjectAs() override;
    bool SaveProjectTo(const std::string &path) override;
    int PoolState() const override { return m_shownPoolState; }
    std::shared_ptr<const ServerTimeInfo> ServerInformation() const override
    {
        return m_shownServerTimeInfo;
    }
    void MeasureColumns() override;

    // ActionHandler
    void QueryActionState(ActionFlags &flags) override;
    void ExecuteAction(int action) override;

    // SelectionObserver: the main window's check marks, then the router's states.
    void OnSelectionChanged() override;

    // The selected row of the row model (the same for both panels); null without one.
    std::shared_ptr<TreeRow> GetSelectedItem() const;

    // The comparison tree again from both trees (either may be missing), merged into the rows
    // so that expanded directories stay expanded; then the router's states.
    void RebuildSyncModel();
    // The two halves of RebuildSyncModel. BuildComparison reads only the project, the rules and
    // the time record and builds the comparison tree and its rows without touching the row
    // model, so a load's task calls it on its worker while the UI thread waits in the progress
    // dialog; ShowComparison then keeps the result and merges the rows into the shown list.
    struct BuiltComparison
    {
        std::shared_ptr<DirectoryModelNode> root;
        std::shared_ptr<DirectoryRow> rows;
    };
    BuiltComparison BuildComparison(const std::shared_ptr<LocalDirectoryNode> &localTree,
                                    const std::shared_ptr<ServerDirectoryNode> &serverTree) const;
    void ShowComparison(BuiltComparison comparison);
    // Makes and opens the pool and reads the server's time handling when there is no pool yet.
    // Called by a task on its worker thread with the dialog's observer (or null). Throws
    // TaskFTPException when the pool cannot be opened or the time handling is refused; then
    // neither the pool nor the time record is kept, and nothing is reported.
    void EnsureSessionPool(ProgressObserver *observer);
    // Gives the active look and the focus to one of the two panels.
    void ActivatePanel(PanelFrame *panel);

    // The command pattern. RunTask resets m_stop, runs the task behind a TaskProgressDialog
    // with the title and the row count over the view's window, and throws again on the UI
    // thread what the task threw. RunShortTask runs short work behind the wait dialog (shown
    // after a moment only), throwing again what it threw.
    void RunTask(const QString &title, size_t rowCount,
                 const std::function<void(ProgressObserver *observer)> &task);
    void RunShortTask(const QString &text, const std::function<void()> &task);
    // The row count of a task over the pool: the project's connection count (at least 1).
    size_t ConnectionRowCount() const;

    // Project, loading and settings commands.
    bool LoadServerDirectory();
    void SaveProject();
    void SelectLocalDirectory();
    void SelectServer();
    void EditFileRules();
    void SetDirectorySyncMode(const std::shared_ptr<DirectoryModelNode> &node, SyncMode mode);
    void SetFileSyncMode(const std::shared_ptr<FileModelNode> &node, SyncMode mode);
    void SetSelectedItemSyncMode(SyncMode mode);
    void SwapPanels();
    void ShowServerLog();
    void UseAutoEncryption();
    void DefineTimeZone();
    void SetTimeZoneGmt();
    void UseAutoTimeZone();

    // Upload and synchronisation commands.
    // Reads the local tree again before a plan is made (behind the progress dialog, as the
    // reload command does); false when there is then nothing to upload from.
    bool ReadLocalTreeForUpload();
    void UploadChanges();
    void SynchronizeSelectedItem();
    void RunUpload(const std::shared_ptr<PlanItem> &plan);
    // Manual item commands, local side and server side.
    void CreateLocalDirectory();
    void RenameLocalItem();
    void DeleteLocalItem();
    void CreateServerDirectory();
    void DownloadFromServer();
    void UploadToServer();
    void RenameServerItem();
    void DeleteServerItem();
    // What the item commands share: the directory a new item goes into (none when the command
    // ends), the selection of the item made or renamed, and the box of a task failure.
    std::optional<TargetDirectory> ResolveTargetDirectory();
    void SelectChildRow(int targetIndex, bool expand, const ChildRowWanted &wanted);
    void ShowTaskErrorBox(const TaskFTPException &failure);
    void ShowTaskErrorBox(const TaskLocalMessageException &failure);

    // For tests and benchmarks.
    LocalDirectoryPanel *LocalPanel() const { return m_localPanel; }
    ServerDirectoryPanel *ServerPanel() const { return m_serverPanel; }
    PanelFrame *ActivePanel() const { return m_activePanel; }
    uint32_t PanelLayoutValue() const { return m_panelLayout; }
    const std::shared_ptr<TreeRowModel> &RowModel() const { return m_rowModel; }
    const std::shared_ptr<RowListController> &RowController() const { return m_rowController; }
    const std::shared_ptr<LocalDirectoryNode> &LocalTree() const { return m_localTree; }
    const std::shared_ptr<ServerDirectoryNode> &ServerTree() const { return m_serverTree; }
    const std::shared_ptr<DirectoryModelNode> &SyncRoot() const { return m_syncRoot; }
    const std::shared_ptr<FTPLogStore> &LogStore() const { return m_logStore; }
    bool HasSessionPool() const { return m_session.HasPool(); }

private:
    friend class ProjectViewWindow;
    friend class ServerNoticeSender;

    // Window events.
    void OnPanelFocus(QWidget *panel);
    void OnMouseWheel(const QPoint &globalPoint, int delta);
    void OnDestroy();
    // The queued notices of the pool and of the time record (UI thread).
    void OnPoolNotice(uint64_t opening, int state);
    void OnServerTimeNotice(uint64_t opening, std::shared_ptr<const ServerTimeInfo> copy);

    // The panes after a change of m_panelLayout.
    void PlacePanels();
    void ShowServerLoadError(const TaskFTPException &error);
    // Step 5 and on of a sync-mode change: modes, actions and marks derived again, the rows
    // repainted, and (directories) the server directories the change brought into scope listed.
    void ApplySyncModeChange(bool listPending);
    // The passes again after a change of mode, and the server directories it brought into the
    // sync scope listed (listPending).
    void ListPendingDirectories(bool listPending);
    // Marks the project modified and tells the observer.
    void MarkModified();
    // After a change of the server settings, the encryption or the time zone.
    void ReconnectWithNewSettings();
    // Once per opened project, when both trees have loaded: a box naming the sync settings
    // whose paths match nothing in either tree.
    void WarnUnmatchedSyncPathsOnce();
    // After a local load that found the project file in the local tree: a box saying that it
    // is left out, once per project file.
    void SayProjectFileLeftOutOnce();
    bool ExactTimes() const;

    ProjectObserver *m_observer;
    std::shared_ptr<CommandRouter> m_router;
    std::shared_ptr<Project> m_project;
    std::shared_ptr<FileRules> m_fileRules;
    StopSignal m_stop;
    std::shared_ptr<LocalDirectoryNode> m_localTree;
    std::shared_ptr<ServerDirectoryNode> m_serverTree;
    std::shared_ptr<DirectoryModelNode> m_syncRoot;
    std::shared_ptr<TreeRowModel> m_rowModel;
    std::shared_ptr<RowListController> m_rowController;
    std::shared_ptr<FTPLogStore> m_logStore;
    // The pool and the time record, on m_stop and m_logStore.
    ServerSession m_session;
    QPointer<LocalDirectoryPanel> m_localPanel;   // a child of the window once created
    QPointer<ServerDirectoryPanel> m_serverPanel; // a child of the window once created
    uint32_t m_panelLayout = 0;                   // 0: local panel left, 1: server panel left
    PanelFrame *m_activePanel = nullptr;          // one of the two panels after Create

    QPointer<ProjectViewWindow> m_window;
    // The session's listener, made with the window; the session is told of it before any pool
    // exists, and forgets it only by being dropped.
    std::unique_ptr<ServerNoticeSender> m_notices;
    // The opening whose names were said to look like UTF-8 (UI thread only).
    uint64_t m_namesNoticePoolId = 0;
    // What the main window shows, as the last notices said (UI thread).
    int m_shownPoolState = 0;
    std::shared_ptr<const ServerTimeInfo> m_shownServerTimeInfo;
    bool m_created = false;
    bool m_syncPathsChecked = false; // WarnUnmatchedSyncPathsOnce has looked
    // The local paths of the project file in m_localTree (empty: not there), found by the local
    // load's task while the UI thread waits; and the project file the box was shown for.
    std::vector<std::string> m_projectFileInTree;
    std::string m_projectFileSaid;
};

} // namespace mirsand
