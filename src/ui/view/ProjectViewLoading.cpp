// The project view's commands that load the trees, save the project and change its settings.

#include "ui/view/ProjectView.h"

#include "ui/app/Seams.h"
#include "ui/dialogs/common/FileDialogs.h"
#include "ui/dialogs/log/FTPLogWindow.h"
#include "ui/dialogs/project/FileRulesDialog.h"
#include "ui/dialogs/project/MinuteCombo.h"
#include "ui/dialogs/project/ServerSettingsDialog.h"
#include "ui/mainwindow/MainFrame.h"
#include "ui/model/app/RecentProjects.h"
#include "ui/model/controls/DisplayTexts.h"
#include "ui/model/panels/RowListController.h"
#include "ui/model/view/ProjectViewState.h"
#include "ui/model/view/SyncModeChange.h"
#include "ui/panels/DirectoryPanels.h"
#include "ui/panels/PaneSplitter.h"

#include "engine/common/PathHelpers.h"
#include "engine/compare/ModelNode.h"
#include "engine/compare/UnmatchedSyncPaths.h"
#include "engine/project/FileRules.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/server/ServerTreeLoadJob.h"
#include "engine/server/SyncScope.h"
#include "engine/settings/RegistryKey.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/LocalTreeLoader.h"
#include "engine/trees/ProjectFileInTree.h"
#include "engine/upload/ServerNameEncoding.h"

#include <QDialog>

namespace mirsand {

namespace {

// Title of the progress task that reads the local tree; ReloadLocalTree is its only user here.
constexpr const char *kLoadingLocalFiles = "Loading Local Files";
// Title shared by every server listing in this file: the full load, one directory opened from the
// tree, and the directories a sync-mode change brings in.
constexpr const char *kLoadingServerFiles = "Loading FTP Files";

} // namespace

// Returns true only when the user stopped the read. A missing root, a read that failed and a read
// that worked all return false, so a caller can tell "stopped" apart from everything else.
// ReloadServerTree(localLoadStopped) relies on this to skip connecting after a stop.
bool ProjectView::ReloadLocalTree()
{
    const std::string path = m_project->settings.localRoot;
    m_localPanel->SetTitle(path);
    // Both results are cleared before reading, so after a failed or stopped read the view holds no
    // local tree and no stale project-file finding. The upload commands refuse to plan while
    // m_localTree stays null.
    m_localTree.reset();
    m_projectFileInTree.clear();
    bool stopped = false;
    if (path.empty()) {
        m_localPanel->ShowNoDirectory();
    } else {
        // The worker fills these locals. They reach the members only after RunTask returns without
        // throwing, so a failed read never publishes a half-built tree.
        std::shared_ptr<LocalDirectoryNode> tree;
        BuiltComparison comparison;
        // Copied so the worker reads a local value rather than the project itself.
        const std::string projectFilePath = m_project->filePath;
        try {
            // The folders the sync modes leave out are shown as far as they can be read; one
            // that cannot be read stops nothing and shows without contents (a change of mode
            // that takes it in reads the tree again).
            const SyncScope scope(m_project);
            RunTask(kLoadingLocalFiles, 1,
                    [this, &path, &scope, &projectFilePath, &tree,
                     &comparison](ProgressObserver *observer) {
                        LocalTreeLoader loader;
                        // Points the loader at the view's stop flag, so a stop request from the
                        // progress dialog reaches the read while it runs.
                        loader.stopSignal = &m_stop;
                        loader.rootPath = path;
                        loader.observer = observer;
                        loader.scope = &scope;
                        loader.readLeftOut = true;
                        tree = loader.Load();
                        // Written on the worker, and read by SayProjectFileLeftOutOnce only after
                        // RunTask has returned.
                        m_projectFileInTree =
                            FindProjectFileInLocalTree(projectFilePath, path, *tree);
                        // The UI thread only merges the rows built here.
                        comparison = BuildComparison(tree, m_serverTree);
                    });
            // The tree is stored before ShowComparison and the warnings below, because both
            // warnings check m_localTree.
            m_localTree = std::move(tree);
            m_localPanel->ShowTree();
            ShowComparison(std::move(comparison));
            WarnUnmatchedSyncPathsOnce();
            SayProjectFileLeftOutOnce();
            // ShowComparison has already taken the rows built on the worker, so this path skips
            // the RebuildSyncModel at the end. That call is only for the paths that leave no local
            // tree.
            return false;
        } catch (const TaskLocalStopRequestException &stop) {
            // Reported to the caller through the return value, so the server load that normally
            // follows is replaced by a "stopped" message.
            stopped = true;
            m_localPanel->ShowMessage(stop.message, stop.path);
        } catch (const TaskLocalMessageException &failure) {
            m_localPanel->ShowMessage(failure.message,
                                      LocalLoadFailureText(failure.path, failure.cause));
        } catch (const TaskFTPException &failure) {
            // Only a fault of the program itself ends a local load this way.
            const ServerLoadMessage message =
                DescribeServerLoadError(failure.code, failure.detail, failure.cause);
            m_localPanel->ShowMessage(message.caption, message.subCaption);
        }
    }
    // Runs with m_localTree null, so the rows show the server side alone, or nothing at all.
    RebuildSyncModel();
    return stopped;
}

// There are three outcomes. With no host name the panel shows that there is no server. After a
// stopped local read it shows the stop message without connecting. Otherwise it lists the whole
// tree from the remote root. m_serverTree is set only on success.
void ProjectView::ReloadServerTree(bool localLoadStopped)
{
    const ProjectSettings &settings = m_project->settings;
    m_serverPanel->SetTitle(settings.hostName, settings.remoteRoot);
    m_serverTree.reset();
    if (settings.hostName.empty()) {
        m_serverPanel->ShowNoServer();
    } else if (localLoadStopped) {
        // Reuses the server error path so a stopped local read shows the same stop message in the
        // server panel.
        ShowServerLoadError(TaskFTPException(kTaskErrorStoppedByUser));
    } else {
        // A fresh node is listed into and stays private until the job has finished. The panels
        // never paint a partly listed server tree.
        const std::shared_ptr<ServerDirectoryNode> root = MakeServerDirectoryNode();
        const auto scope = std::make_shared<const SyncScope>(m_project);
        const std::string serverRoot = NormalizeServerPath(settings.remoteRoot);
        BuiltComparison comparison;
        bool namesLookUtf8 = false;
        try {
            RunTask(kLoadingServerFiles, ConnectionRowCount(),
                    [this, &root, &scope, &serverRoot, &comparison,
                     &namesLookUtf8](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        // The root is both the one directory to list and the root the results
                        // belong to.
                        ServerTreeLoadJob(m_pool, m_serverTimeInfo, {root}, scope, serverRoot, root,
                                          observer)
                            .Run();
                        // Checked only when the pool uses the ANSI encoding: the warning covers
                        // names that look like UTF-8 but would be read as ANSI.
                        namesLookUtf8 = PoolNameEncoding(*m_pool) == kEncodingAnsi &&
                                        ServerNamesLookUtf8(*root);
                        comparison = BuildComparison(m_localTree, root);
                    });
            m_serverTree = root;
            m_serverPanel->ShowTree();
            ShowComparison(std::move(comparison));
            WarnUnmatchedSyncPathsOnce();
            // Once per opened server, after the tree it concerns is shown.
            if (namesLookUtf8 && m_namesNoticePoolId != m_livePoolId) {
                // Records the pool the notice was shown for. The next load over the same pool
                // stays silent; a new pool id shows it again.
                m_namesNoticePoolId = m_livePoolId.load();
                ShowMessageBox(Widget(), QString::fromUtf8(ServerNamesText::kLookUtf8),
                               QString::fromUtf8(ServerNamesText::kCaption), MessageIcon::Warning);
            }
            return;
        } catch (const TaskFTPException &failure) {
            ShowServerLoadError(failure);
        }
    }
    // Reached only after a failure or a short-cut, with m_serverTree still null.
    RebuildSyncModel();
}

// Fires once, and only after both trees exist. Whichever tree loads second triggers the check.
// m_syncPathsChecked is not cleared anywhere in this file.
void ProjectView::WarnUnmatchedSyncPathsOnce()
{
    if (m_syncPathsChecked || !m_localTree || !m_serverTree)
        return;
    m_syncPathsChecked = true;
    // A few walks down the loaded trees, one per stored path: no disk and no network.
    const std::string text = UnmatchedSyncPathsText(
        FindUnmatchedSyncPaths(m_project->syncProperties, m_localTree, m_serverTree));
    // An empty text means every stored path was found on both sides.
    if (!text.empty())
        ShowMessageBox(Widget(), QString::fromStdString(text), UnmatchedSyncPathText::kCaption,
                       MessageIcon::Warning);
}

// Shows its box only when the local read found the project file in the tree. m_projectFileSaid
// remembers the path last reported, so the box appears once per project path and again after a
// Save As to a new path.
void ProjectView::SayProjectFileLeftOutOnce()
{
    if (m_projectFileInTree.empty() || m_projectFileSaid == m_project->filePath)
        return;
    m_projectFileSaid = m_project->filePath;
    ShowMessageBox(Widget(), QString::fromStdString(ProjectFileLeftOutText(m_project->filePath)),
                   ProjectFileText::kCaption, MessageIcon::Information);
}

// Unlike the local panel, the server panel gets the time-zone buttons the message asks for.
void ProjectView::ShowServerLoadError(const TaskFTPException &error)
{
    const ServerLoadMessage message =
        DescribeServerLoadError(error.code, error.detail, error.cause);
    m_serverPanel->ShowMessage(message.caption, message.subCaption, message.timeZoneButtons);
}

// Returns false when no directory row is selected or when listing the directory failed; otherwise
// it toggles the row's expansion and returns true. Only an unlisted server directory is fetched,
// and only while a server tree is loaded.
bool ProjectView::LoadServerDirectory()
{
    const auto row = std::dynamic_pointer_cast<DirectoryRow>(GetSelectedItem());
    if (!row)
        return false;
    // Taken before any listing. It is read again after RebuildSyncModel, because the rebuild can
    // move the selected row.
    int index = m_rowModel->SelectedIndex();
    const std::shared_ptr<ServerDirectoryNode> directory = row->Directory().serverDirectory;
    if (directory && !directory->listed && m_serverTree) {
        // A directory that failed before is tried again from scratch.
        directory->notAccessible = false;
        const auto scope = std::make_shared<const SyncScope>(m_project);
        const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
        const std::shared_ptr<ServerDirectoryNode> resultRoot = m_serverTree;
        // The panels keep painting the shown node: the worker lists into a node of its own.
        const std::shared_ptr<ServerDirectoryNode> standIn = MakeListingStandIn(*directory);
        bool failed = false;
        RunTask(kLoadingServerFiles, 1,
                [this, &standIn, &scope, &serverRoot, &resultRoot,
                 &failed](ProgressObserver *observer) {
                    // No box: a directory that cannot be listed is marked and stays closed.
                    try {
                        EnsureSessionPool(observer);
                        ServerTreeLoadJob(m_pool, m_serverTimeInfo, {standIn}, scope, serverRoot,
                                          resultRoot, observer)
                            .Run();
                    } catch (const TaskFTPException &) {
                        failed = true;
                    }
                });
        if (failed)
            directory->notAccessible = true;
        else
            GraftListing(directory, *standIn);
        // This checks the node's own flag rather than failed, so any path that left it marked
        // closes the row.
        if (directory->notAccessible) {
            // Repaints the row that now shows as not accessible.
            m_rowModel->NotifyRowsChanged(index, 1);
            m_rowModel->NotifyRowsReset();
            return false;
        }
        RebuildSyncModel();
        index = m_rowModel->SelectedIndex();
    }
    // SelectedIndex can be out of range, for example with no selection. A row without visible
    // children is not toggled.
    if (index >= 0 && index < m_rowModel->RowCount() &&
        TreeRowModel::HasVisibleChildren(*m_rowModel->RowAt(index))) {
        m_rowModel->ToggleExpand(index);
    }
    return true;
}

// A project that was never saved has no file path, so it goes through the Save As dialog.
void ProjectView::SaveProject()
{
    if (m_project->filePath.empty())
        SaveProjectAs();
    else
        SaveProjectTo(m_project->filePath);
}

// Returns false when the dialog is cancelled or the write fails. The path joins the recent
// projects only after a successful write.
bool ProjectView::SaveProjectAs()
{
    QString path;
    if (!SaveFileDialog(Widget(), "Save Project", {{ProjectFileExtension, ProjectFileFilterName}},
                        ProjectFileExtension, path)) {
        return false;
    }
    if (!SaveProjectTo(path.toStdString()))
        return false;
    ProcessRecentProjects().Add(path.toStdString());
    return true;
}

bool ProjectView::SaveProjectTo(const std::string &path)
{
    return WriteProjectFile(Widget(), *m_project, path, *m_observer);
}

// Every settings command below calls this before reloading, so the observer sees the change even
// when the reload fails.
void ProjectView::MarkModified()
{
    m_project->modified = true;
    m_observer->OnProjectChanged();
}

void ProjectView::SelectLocalDirectory()
{
    FolderPicker picker(Widget(), "Select Local Directory");
    picker.SetInitialFolder(QString::fromStdString(m_project->settings.localRoot));
    if (picker.Run() != QDialog::Accepted)
        return;
    const std::string path = picker.Path().toStdString();
    // An empty pick or the same folder changes nothing, and does not trigger a reread.
    if (path.empty() || path == m_project->settings.localRoot)
        return;
    m_project->settings.localRoot = path;
    MarkModified();
    ReloadLocalTree();
}

// Closes the sessions before the server tree is read again, so the reload does not continue over
// connections opened with the old settings.
void ProjectView::ReconnectWithNewSettings()
{
    CloseSessions(true, true);
    ReloadServerTree(false);
}

void ProjectView::SelectServer()
{
    // The dialog is given the project. After Accept, the view only marks the project as modified
    // and reconnects.
    ServerSettingsDialog dialog(m_project, Widget());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    MarkModified();
    ReconnectWithNewSettings();
}

void ProjectView::EditFileRules()
{
    FileRulesDialog dialog(m_project, Widget());
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    // Rebuilt from the rules the dialog stored. Only the comparison is rebuilt; neither tree is
    // read again.
    m_fileRules = std::make_shared<FileRules>(m_project->excludePatterns, m_project->renameRules);
    MarkModified();
    RebuildSyncModel();
}

void ProjectView::UseAutoEncryption()
{
    m_project->settings.encryption = Encryption::Auto;
    MarkModified();
    ReconnectWithNewSettings();
}

void ProjectView::DefineTimeZone()
{
    // Starts the dialog from the stored offset. Accepting it fixes the zone and clears any stored
    // correction.
    int minutes = m_project->settings.timeZone;
    if (!ShowTimeZoneDialog(Widget(), minutes))
        return;
    m_project->settings.timeZone = minutes;
    m_project->settings.timeZoneDetect = TimeZoneDetection::Fixed;
    m_project->settings.timeCorrection = 0;
    MarkModified();
    ReconnectWithNewSettings();
}

void ProjectView::SetTimeZoneGmt()
{
    // Same as a fixed zone of 0 minutes chosen in DefineTimeZone.
    m_project->settings.timeZoneDetect = TimeZoneDetection::Fixed;
    m_project->settings.timeZone = 0;
    m_project->settings.timeCorrection = 0;
    MarkModified();
    ReconnectWithNewSettings();
}

void ProjectView::UseAutoTimeZone()
{
    // Leaves the stored zone as it is; only the detection mode changes and the correction is
    // cleared.
    m_project->settings.timeZoneDetect = TimeZoneDetection::AutoFullTime;
    m_project->settings.timeCorrection = 0;
    MarkModified();
    ReconnectWithNewSettings();
}

// The key is empty for the root and for a null node. Setting Inherit on the root is ignored. With
// a null node the mode is still stored, but nothing is rederived.
void ProjectView::SetDirectorySyncMode(const std::shared_ptr<DirectoryModelNode> &node,
                                       SyncMode mode)
{
    // Without any tree there is no comparison root: the root's mode is still stored.
    const std::string key = node ? SyncPropertyPathOfModelNode(*node) : std::string();
    if (key.empty() && mode == SyncMode::Inherit)
        return; // the root always keeps a mode of its own
    m_project->syncProperties.SetDirectoryMode(key, mode);
    MarkModified();
    if (!node)
        return;
    node->ownMode = mode;
    // True because a directory's new mode can take in server directories that were never listed.
    ApplySyncModeChange(true);
}

// A file's mode never brings in new directories, so nothing is listed.
void ProjectView::SetFileSyncMode(const std::shared_ptr<FileModelNode> &node, SyncMode mode)
{
    if (!node)
        return;
    m_project->syncProperties.SetFileMode(SyncPropertyPathOfModelNode(*node), mode);
    MarkModified();
    node->ownMode = mode;
    ApplySyncModeChange(false);
}

void ProjectView::ApplySyncModeChange(bool listPending)
{
    ListPendingDirectories(listPending);
    // A local folder left unread under its old mode is read now, or it would compare as empty.
    if (listPending && m_localTree && LeavesOutWhatScopeReads(*m_localTree, SyncScope(m_project)))
        ReloadLocalTree();
}

// Rederives every row's mode and repaints the rows first. Then, when listing is allowed and a
// server tree exists, it lists every pending server directory in one task and grafts the results.
// If listing fails, the whole server tree is dropped.
void ProjectView::ListPendingDirectories(bool listPending)
{
    RederiveSyncModel(*m_syncRoot, ExactTimes());
    // The range notice is sent only when there are rows.
    if (m_rowModel->RowCount() > 0)
        m_rowModel->NotifyRowsChanged(0, m_rowModel->RowCount());
    m_rowModel->NotifyRowsReset();
    if (!listPending || !m_serverTree)
        return;

    std::vector<std::shared_ptr<ServerDirectoryNode>> pending;
    CollectPendingServerDirectories(*m_syncRoot, pending);
    if (pending.empty())
        return;
    const auto scope = std::make_shared<const SyncScope>(m_project);
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    const std::shared_ptr<ServerDirectoryNode> resultRoot = m_serverTree;
    // The worker lists into nodes of its own, taken over once it has ended.
    std::vector<std::shared_ptr<ServerDirectoryNode>> standIns;
    // standIns[i] belongs to pending[i]; the graft loop below depends on this order.
    for (const std::shared_ptr<ServerDirectoryNode> &directory : pending)
        standIns.push_back(MakeListingStandIn(*directory));
    try {
        RunTask(kLoadingServerFiles, ConnectionRowCount(),
                [this, &standIns, &scope, &serverRoot, &resultRoot](ProgressObserver *observer) {
                    EnsureSessionPool(observer);
                    ServerTreeLoadJob(m_pool, m_serverTimeInfo, standIns, scope, serverRoot,
                                      resultRoot, observer)
                        .Run();
                });
        // Grafting happens only after the whole job has succeeded, so a failure leaves the shown
        // nodes untouched.
        for (size_t i = 0; i < pending.size(); ++i)
            GraftListing(pending[i], *standIns[i]);
        m_serverPanel->ShowTree();
    } catch (const TaskFTPException &failure) {
        // A partly listed tree must not be compared.
        m_serverTree.reset();
        ShowServerLoadError(failure);
    }
    RebuildSyncModel();
}

void ProjectView::SetSelectedItemSyncMode(SyncMode mode)
{
    // The row kind decides which node type the shared node is cast to.
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row)
        return;
    if (row->IsDirectory())
        SetDirectorySyncMode(std::static_pointer_cast<DirectoryModelNode>(row->GetNode()), mode);
    else
        SetFileSyncMode(std::static_pointer_cast<FileModelNode>(row->GetNode()), mode);
    // Sent after the change, so commands that depend on the selected item's mode update.
    m_observer->OnSelectionChanged();
}

void ProjectView::SwapPanels()
{
    // Flips the layout between 0 and 1. The value is saved under the program's registry key so it
    // persists.
    m_panelLayout = 1 - m_panelLayout;
    PlacePanels();
    WritePanelLayout(ProgramRegistryKey(), m_panelLayout);
    m_rowController->RepaintViews();
}

void ProjectView::ShowServerLog()
{
    // Sessions are closed before the log window opens.
    CloseSessions(false, false);
    FTPLogWindow window(m_logStore);
    // Help is wired in only when the observer is the main frame.
    if (auto *frame = dynamic_cast<MainFrame *>(m_observer))
        window.showHelp = [frame] { frame->ShowHelp(); };
    window.Run(Widget());
}

} // namespace mirsand
