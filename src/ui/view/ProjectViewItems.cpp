// The project view's commands on single items: create a directory, rename and delete on either
// side, and move single items between the sides. Each asks the user first, runs the operation
// (behind the wait dialog, the progress dialog or directly), rebuilds the comparison and selects
// the row of the item it made or renamed.

#include "ui/view/ProjectView.h"

#include "engine/common/PathHelpers.h"
#include "engine/compare/ModelNode.h"
#include "engine/operations/Downloads.h"
#include "engine/operations/LocalOperations.h"
#include "engine/operations/ServerDeleteJob.h"
#include "engine/operations/ServerItemOperations.h"
#include "engine/project/Project.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPSessionPool.h"
#include "ui/app/QtTrash.h"
#include "ui/app/Seams.h"
#include "ui/dialogs/common/FileDialogs.h"
#include "ui/dialogs/items/NameDialogs.h"
#include "ui/dialogs/progress/WaitDialog.h"
#include "ui/model/panels/NameExistsChecker.h"

#include <QDialog>

namespace mirsand {
namespace T = ItemCommandText;
namespace {

// Unchecked cast: callers pass only rows known to hold a directory node, such as a row that
// answered IsDirectory(), a resolved target or a parent row.
std::shared_ptr<DirectoryModelNode> DirectoryNodeOf(const TreeRow &row)
{
    return std::static_pointer_cast<DirectoryModelNode>(row.GetNode());
}

// Unchecked cast, used only on rows whose IsDirectory() is false.
std::shared_ptr<FileModelNode> FileNodeOf(const TreeRow &row)
{
    return std::static_pointer_cast<FileModelNode>(row.GetNode());
}

QString Text(const std::string &text)
{
    return QString::fromStdString(text);
}

// One session of the pool for a task that needs a single connection; it goes back to the pool
// when the returned object is destroyed.
std::unique_ptr<FTPConnection> BorrowConnection(FTPSessionPool &pool)
{
    // A null result from the pool becomes a task error with kTaskErrorInternal. The calling task
    // then fails through the same TaskFTPException handlers as any other server error.
    std::unique_ptr<FTPConnection> connection = pool.AcquireAfterClosing();
    if (!connection) {
        TaskFTPException failure(kTaskErrorInternal);
        failure.cause = "no free connection";
        throw failure;
    }
    return connection;
}

// Fills the item's name into pattern and asks with OK and Cancel. Callers go on only on
// MessageAnswer::Ok, so any other answer cancels the command.
MessageAnswer Confirm(QWidget *owner, const char *pattern, const std::string &name,
                      MessageIcon icon)
{
    return ShowMessageBox(owner, Text(FillName(pattern, name)), T::kConfirmationCaption, icon,
                          MessageButtons::OkCancel);
}

} // namespace

// Chooses the directory that a create or upload command works in. When listFirst is false the
// choice is returned as it stands. Otherwise the server directory is loaded first, and the row is
// looked up again by its index afterwards rather than kept from before. An index out of range or a
// row that is not a directory ends the command with no target.
std::optional<TargetDirectory> ProjectView::ResolveTargetDirectory()
{
    TargetChoice choice = ChooseTargetDirectory(*m_rowModel);
    if (!choice.listFirst)
        return choice.target;
    // The directory is collapsed with something to show: list its server directory when that
    // was never read, and expand it. One that cannot be entered ends the command.
    if (!LoadServerDirectory())
        return std::nullopt;
    const int index = choice.target.index;
    if (index < 0 || index >= m_rowModel->RowCount() || !m_rowModel->RowAt(index)->IsDirectory())
        return std::nullopt;
    choice.target.row = std::static_pointer_cast<DirectoryRow>(m_rowModel->RowAt(index));
    return choice.target;
}

// The namespace qualifier is needed: inside the member, an unqualified SelectChildRow would find
// this member itself, not the free function.
void ProjectView::SelectChildRow(int targetIndex, bool expand, const ChildRowWanted &wanted)
{
    mirsand::SelectChildRow(*m_rowModel, targetIndex, expand, wanted);
}

// Both overloads show the same kind of box. The main text and the detail text come from the
// TaskErrorBoxText and TaskErrorBoxDetail overload for each exception type.
void ProjectView::ShowTaskErrorBox(const TaskFTPException &failure)
{
    ShowMessageBox(Widget(), Text(TaskErrorBoxText(failure)), T::kErrorCaption, MessageIcon::Error,
                   MessageButtons::Ok, Text(TaskErrorBoxDetail(failure)));
}

void ProjectView::ShowTaskErrorBox(const TaskLocalMessageException &failure)
{
    ShowMessageBox(Widget(), Text(TaskErrorBoxText(failure)), T::kErrorCaption, MessageIcon::Error,
                   MessageButtons::Ok, Text(TaskErrorBoxDetail(failure)));
}

// Asks for a new name under the target directory and creates the directory on disk behind the wait
// dialog. It then attaches the nodes that were made, rebuilds the comparison and selects the new
// row with the target expanded.
void ProjectView::CreateLocalDirectory()
{
    const std::optional<TargetDirectory> target = ResolveTargetDirectory();
    if (!target)
        return;
    const std::shared_ptr<DirectoryModelNode> node = DirectoryNodeOf(*target->row);
    const std::string localRoot = m_project->settings.localRoot;
    const LocalNameExistsChecker checker(node);
    // The checker tests the typed name against the target node's local children. The dialog shows
    // the target's full local path: the local root joined with the node's relative path.
    const QString name =
        AskNewDirectoryName(Widget(), T::kCreateLocalDirectory, &checker,
                            Text(JoinPath(localRoot, LocalPathOfModelNode(*node))));
    // An empty name means the dialog was cancelled.
    if (name.isEmpty())
        return;
    const std::string newName = name.toStdString();
    LocalDirectoryChain chain;
    try {
        // The task copies what it needs; only chain is captured by reference. Chain is assigned
        // when the work succeeds and is read only after RunShortTask returns.
        RunShortTask(kWaitCreatingLocalDirectory, [localRoot, node, newName, &chain] {
            chain = CreateLocalDirectoryChain(localRoot, node, newName);
        });
    } catch (const TaskLocalMessageException &failure) {
        // A chain may have stopped half-way: the disk is read again.
        ShowTaskErrorBox(failure);
        ReloadLocalTree();
        return;
    }
    // The made nodes join the model only after success, and RebuildSyncModel then gives them rows.
    AttachDirectoryChain(chain);
    RebuildSyncModel();
    // The first field marks a directory, as in the rename calls that pass IsDirectory(). Expanding
    // is needed because the target may have been collapsed.
    SelectChildRow(target->index, true, {true, ChildName::Local, newName});
}

// Renames the selected row's local file or directory. The checker holds the parent's directory
// node, so a name that clashes with a sibling is refused inside the dialog. A false return from
// RunNameDialog means cancel.
void ProjectView::RenameLocalItem()
{
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row || !row->GetNode()->LocalItem())
        return;
    const TargetDirectory parent = ParentTarget(*m_rowModel, *row);
    const LocalNameExistsChecker checker(DirectoryNodeOf(*parent.row));
    const std::string current = row->GetNode()->LocalItem()->name;
    std::string newName = current;
    if (!RunNameDialog(Widget(),
                       row->IsDirectory() ? T::kRenameLocalDirectory : T::kRenameLocalFile, newName,
                       &checker)) {
        return;
    }
    // An unchanged name leaves both the disk and the model untouched.
    if (newName == current)
        return;
    const std::string localRoot = m_project->settings.localRoot;
    try {
        // Renames run directly, with no wait dialog. A failure only shows the box and, unlike the
        // directory create and delete, does not reload the local tree.
        if (row->IsDirectory())
            RenameLocalDirectory(localRoot, DirectoryNodeOf(*row)->localDirectory, newName);
        else
            RenameLocalFile(localRoot, FileNodeOf(*row)->localFile, newName);
    } catch (const TaskLocalMessageException &failure) {
        ShowTaskErrorBox(failure);
        return;
    }
    RebuildSyncModel();
    // Selects the row by its new name under the parent without expanding it, since the renamed row
    // was already shown there.
    SelectChildRow(parent.index, false, {row->IsDirectory(), ChildName::LocalItemName, newName});
}

// Deletes the selected local item after a confirmation. Directories go through the wait dialog,
// with the QtTrash made inside the task. Files are deleted directly.
void ProjectView::DeleteLocalItem()
{
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row || !row->GetNode()->LocalItem())
        return;
    const std::string localRoot = m_project->settings.localRoot;
    const std::string &name = row->GetNode()->localName;
    if (row->IsDirectory()) {
        if (Confirm(Widget(), T::kDeleteLocalDirectory, name, MessageIcon::None) !=
            MessageAnswer::Ok) {
            return;
        }
        const std::shared_ptr<LocalDirectoryNode> directory = DirectoryNodeOf(*row)->localDirectory;
        try {
            RunShortTask(kWaitDeletingLocalDirectory, [localRoot, directory] {
                QtTrash trash;
                DeleteLocalDirectory(trash, localRoot, directory);
            });
        } catch (const TaskLocalMessageException &failure) {
            ShowTaskErrorBox(failure);
            // A failed directory delete reloads the local tree from disk instead of patching the
            // model.
            ReloadLocalTree();
            return;
        }
        // Only the directory branch detaches its node here, and only after the task succeeded.
        RemoveFromParent(directory);
    } else {
        // A file is confirmed with a warning icon; a directory is confirmed with no icon.
        if (Confirm(Widget(), T::kDeleteLocalFile, name, MessageIcon::Warning) !=
            MessageAnswer::Ok) {
            return;
        }
        try {
            QtTrash trash;
            DeleteLocalFile(trash, localRoot, FileNodeOf(*row)->localFile);
        } catch (const TaskLocalMessageException &failure) {
            // A failed file delete only shows the error and leaves the model as it was.
            ShowTaskErrorBox(failure);
            return;
        }
    }
    RebuildSyncModel();
}

// Creates a server directory the same way as the local one, but inside RunTask with a progress
// observer. The session pool is made inside the task and one connection is borrowed from it.
void ProjectView::CreateServerDirectory()
{
    const std::optional<TargetDirectory> target = ResolveTargetDirectory();
    if (!target)
        return;
    const std::shared_ptr<DirectoryModelNode> node = DirectoryNodeOf(*target->row);
    // The remote root is normalised once and used both for the path shown in the dialog and for
    // the task.
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    const ServerNameExistsChecker checker(node);
    const QString name =
        AskNewDirectoryName(Widget(), T::kCreateServerDirectory, &checker,
                            Text(JoinServerPath(serverRoot, ServerPathOfModelNode(*node))));
    if (name.isEmpty())
        return;
    const std::string newName = name.toStdString();
    ServerDirectoryChain chain;
    try {
        // The count passed to RunTask matches how many connections a task uses: 1 where one
        // connection is borrowed, ConnectionRowCount() where the whole pool is handed over.
        RunTask(T::kCreatingServerDirectory, 1,
                [this, serverRoot, node, newName, &chain](ProgressObserver *observer) {
                    // Runs inside the task, so any connecting happens under the progress dialog
                    // and before the connection is borrowed.
                    EnsureSessionPool(observer);
                    // The connection goes back to the pool when the lambda ends, whether it
                    // returns or throws.
                    const auto connection = BorrowConnection(*m_pool);
                    chain = CreateServerDirectoryChain(*connection, serverRoot, node, newName,
                                                       observer);
                });
    } catch (const TaskFTPException &failure) {
        ShowTaskErrorBox(failure);
        // False tells the reload that no local load was stopped.
        ReloadServerTree(false);
        return;
    }
    AttachDirectoryChain(chain);
    RebuildSyncModel();
    SelectChildRow(target->index, true, {true, ChildName::Server, newName});
}

// Downloads the selected server item to a place the user picks: a folder for a directory, a file
// path for a file. It changes no node and no row, and a failure only shows the error box.
void ProjectView::DownloadFromServer()
{
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row || !row->GetNode()->ServerItem())
        return;
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    // The pickers open where the item would be on the local side.
    const std::string startFolder =
        DownloadStartFolder(m_project->settings.localRoot, *row->GetNode());
    try {
        if (row->IsDirectory()) {
            FolderPicker picker(Widget(), T::kSelectLocalDirectory);
            picker.SetInitialFolder(Text(startFolder));
            // A cancelled picker or an empty path ends the command before any session is used.
            if (picker.Run() != QDialog::Accepted || picker.Path().isEmpty())
                return;
            const std::string folder = picker.Path().toStdString();
            const std::shared_ptr<ServerDirectoryNode> directory =
                DirectoryNodeOf(*row)->serverDirectory;
            RunTask(T::kDownload, ConnectionRowCount(),
                    [this, serverRoot, directory, folder](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        // What the sync modes left unlisted is listed first: a download
                        // never leaves files behind in a folder it calls done.
                        const std::shared_ptr<ServerDirectoryNode> tree = ListDownloadTree(
                            m_pool, m_serverTimeInfo, m_project, serverRoot, directory, observer);
                        // Downloads the listed tree, not the original node, so the complete
                        // listing is what gets fetched.
                        RunDownloadDirectoryTask(m_pool, serverRoot, tree, folder, observer);
                    });
        } else {
            const std::shared_ptr<ServerFileNode> file = FileNodeOf(*row)->serverFile;
            // A server name that could not stand as a local name is not proposed.
            const DownloadProposal proposal = ProposeDownloadFile(file->name);
            // The filter list puts the proposed extension's filter first when there is one, then
            // all files.
            std::vector<FileFilter> filters;
            if (!proposal.extension.empty())
                filters.push_back({Text(proposal.extension), QString()});
            filters.push_back({"*", T::kAllFiles});
            // No question about an existing file: the download never replaces one.
            QString path;
            // Adds a slash only when the start folder lacks one. For example, "/home/u/site"
            // becomes "/home/u/site/" and then gets the proposed name. An empty start folder
            // leaves just the name.
            if (!startFolder.empty())
                path = Text(startFolder.back() == '/' ? startFolder : startFolder + "/");
            path += Text(proposal.name);
            // The chosen path is written back into path; false means cancel.
            if (!SaveFileDialog(Widget(), T::kSelectLocalFile, filters, Text(proposal.extension),
                                path, OverwritePrompt::DoNotAsk)) {
                return;
            }
            const std::string localPath = path.toStdString();
            RunTask(T::kDownload, 1,
                    [this, serverRoot, file, localPath](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        RunDownloadFileTask(m_pool, serverRoot, file, localPath, observer);
                    });
        }
    } catch (const TaskFTPException &failure) {
        ShowTaskErrorBox(failure);
    }
    // Nothing in memory changed: a download into the local root shows after the next reload.
}

// Uploads one local file into the resolved server directory. A same-named subdirectory refuses the
// upload, and a same-named file asks first. On success the returned file node is put into the
// model and its row is selected.
void ProjectView::UploadToServer()
{
    const std::optional<TargetDirectory> target = ResolveTargetDirectory();
    if (!target)
        return;
    const std::shared_ptr<ServerDirectoryNode> directory =
        DirectoryNodeOf(*target->row)->serverDirectory;
    // A target with no server directory, such as one that exists only locally, cannot take an
    // upload.
    if (!directory)
        return;
    QString path;
    if (!OpenFileDialog(Widget(), T::kSelectFileForUploading, {{"*", T::kAllFiles}}, QString(),
                        path)) {
        return;
    }
    const std::string localPath = path.toStdString();
    const std::string name = StripPath(localPath);
    const auto &subdirectories = directory->subdirectories;
    // A subdirectory with the file's name is an error. A file with that name is only a question,
    // where OK goes on and uploads over it.
    if (FindChildByName(subdirectories.begin(), subdirectories.end(), name) !=
        subdirectories.end()) {
        ShowMessageBox(Widget(), Text(FillName(T::kServerDirectoryExists, name)), T::kErrorCaption,
                       MessageIcon::Error);
        return;
    }
    const auto &files = directory->files;
    if (FindChildByName(files.begin(), files.end(), name) != files.end() &&
        ShowMessageBox(Widget(), Text(FillName(T::kServerFileExists, name)), T::kErrorCaption,
                       MessageIcon::Question, MessageButtons::OkCancel) != MessageAnswer::Ok) {
        return;
    }
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    std::shared_ptr<ServerFileNode> uploaded;
    try {
        // uploaded is set only when the task succeeds. On failure the server tree is reloaded
        // instead.
        RunTask(
            T::kUploadingFile, 1,
            [this, serverRoot, localPath, directory, name, &uploaded](ProgressObserver *observer) {
                EnsureSessionPool(observer);
                uploaded = RunUploadFileTask(m_pool, *m_serverTimeInfo, serverRoot, localPath,
                                             directory, name, observer);
            });
    } catch (const TaskFTPException &failure) {
        ShowTaskErrorBox(failure);
        ReloadServerTree(false);
        return;
    }
    PutUploadedFile(uploaded);
    RebuildSyncModel();
    // False selects a file row, matched by its server name under the expanded target.
    SelectChildRow(target->index, true, {false, ChildName::Server, name});
}

// Renames the selected server item over one borrowed connection. The node's name changes in memory
// only after the task returns.
void ProjectView::RenameServerItem()
{
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row || !row->GetNode()->ServerItem())
        return;
    const TargetDirectory parent = ParentTarget(*m_rowModel, *row);
    const ServerNameExistsChecker checker(DirectoryNodeOf(*parent.row));
    const std::string current = row->GetNode()->serverName;
    std::string newName = current;
    const bool directory = row->IsDirectory();
    if (!RunNameDialog(Widget(), directory ? T::kRenameServerDirectory : T::kRenameServerFile,
                       newName, &checker)) {
        return;
    }
    // The name left as it was sends nothing.
    if (newName == current)
        return;
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    try {
        if (directory) {
            const auto item = DirectoryNodeOf(*row)->serverDirectory;
            RunTask(T::kRenamingServerDirectory, 1,
                    [this, serverRoot, item, newName](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        const auto connection = BorrowConnection(*m_pool);
                        RunRenameServerDirectoryTask(*connection, serverRoot, item, newName,
                                                     observer);
                    });
            // Reached only when RunTask did not throw, so a failed rename keeps the node's old
            // name and nothing is reloaded.
            item->name = newName;
        } else {
            const auto item = FileNodeOf(*row)->serverFile;
            RunTask(T::kRenamingServerFile, 1,
                    [this, serverRoot, item, newName](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        const auto connection = BorrowConnection(*m_pool);
                        RunRenameServerFileTask(*connection, serverRoot, item, newName, observer);
                    });
            item->name = newName;
        }
    } catch (const TaskFTPException &failure) {
        ShowTaskErrorBox(failure);
        return;
    }
    RebuildSyncModel();
    SelectChildRow(parent.index, false, {directory, ChildName::ServerItemName, newName});
}

// Deletes the selected server item after a confirmation. A directory is deleted through the whole
// pool with progress rows for each connection; a file is deleted over one borrowed connection.
void ProjectView::DeleteServerItem()
{
    const std::shared_ptr<TreeRow> row = GetSelectedItem();
    if (!row || !row->GetNode()->ServerItem())
        return;
    const std::string serverRoot = NormalizeServerPath(m_project->settings.remoteRoot);
    const std::string &name = row->GetNode()->serverName;
    if (row->IsDirectory()) {
        const auto directory = DirectoryNodeOf(*row)->serverDirectory;
        // A link or an entry of unknown type is never sent a command: what it stands for is
        // not known, and deleting through it could reach anything.
        if (IsOpaqueEntry(*directory)) {
            ShowMessageBox(Widget(),
                           Text(FillName(directory->isLink ? T::kServerLinkNotDeleted
                                                           : T::kServerUnknownTypeNotDeleted,
                                         name)),
                           T::kErrorCaption, MessageIcon::Error);
            return;
        }
        if (Confirm(Widget(), T::kDeleteServerDirectory, name, MessageIcon::None) !=
            MessageAnswer::Ok) {
            return;
        }
        try {
            // After a failed directory delete, the server tree is reloaded instead of the node
            // being removed.
            RunTask(T::kDeletingServerDirectory, ConnectionRowCount(),
                    [this, serverRoot, directory](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        RunDeleteServerDirectoryTask(m_pool, serverRoot, directory, observer);
                    });
        } catch (const TaskFTPException &failure) {
            ShowTaskErrorBox(failure);
            ReloadServerTree(false);
            return;
        }
        RemoveFromParent(directory);
    } else {
        if (Confirm(Widget(), T::kDeleteServerFile, name, MessageIcon::Warning) !=
            MessageAnswer::Ok) {
            return;
        }
        const auto file = FileNodeOf(*row)->serverFile;
        try {
            RunTask(T::kDeletingServerFile, 1,
                    [this, serverRoot, file](ProgressObserver *observer) {
                        EnsureSessionPool(observer);
                        const auto connection = BorrowConnection(*m_pool);
                        RunDeleteServerFileTask(*connection, serverRoot, file, observer);
                    });
        } catch (const TaskFTPException &failure) {
            ShowTaskErrorBox(failure);
            // A failed file delete shows the error and leaves both the model and the server tree
            // as they were.
            return;
        }
        // The file node is removed from its parent only after the delete succeeded.
        RemoveFromParent(file);
    }
    // Both branches end in a rebuild so that rows of removed nodes disappear.
    RebuildSyncModel();
}

} // namespace mirsand
