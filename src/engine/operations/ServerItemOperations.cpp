/*
 * Runs the manual server operations, each under a progress step whose text is the path. A
 * directory chain is made outermost-first on one connection, and every new node is marked listed.
 * Renames and deletes send one command and leave the loaded tree unchanged. An upload takes a pool
 * connection and sends the file again while the local file changes during sending. It copies the
 * file time when asked, then lists the directory to build the new file node with its times.
 * PutUploadedFile later places that node into the tree.
 */
#include "engine/operations/ServerItemOperations.h"

#include "engine/compare/SyncActions.h"

#include "engine/common/PathHelpers.h"
#include "engine/server/ListDirectoryTask.h"
#include "engine/server/ServerTime.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodePaths.h"
#include "engine/upload/StoredNames.h"
#include "engine/upload/UploadTasks.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPException.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/LocalFileReader.h"
#include "ftp/ProgressObserver.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>

namespace mirsand {

namespace {

std::string FullServerPath(const std::string &serverRoot, const ServerTreeItem &item)
{
    return JoinServerPath(serverRoot, ServerPathOfTreeNode(item));
}

// Runs the command under one progress step whose text is the path; an FTPException becomes a
// TaskFTPException with the path as its server detail. A failed step is not ended.
template<typename Command>
void RunStep(ProgressObserver *observer, ProgressStepKind kind, const std::string &path,
             Command &&command)
{
    ProgressStep step;
    step.kind = kind;
    step.text = path;
    // The observer may be null, in which case only the error conversion remains.
    if (observer)
        observer->OnStepBegin(step);
    try {
        command();
    } catch (const FTPException &failure) {
        throw TaskFTPException::FromSessionError(failure, path, {});
    }
    if (observer)
        observer->OnStepEnd(step);
}

// The first directory made is the chain's outermost and stays out of its (shown) parent's list;
// the others join their new parents.
std::shared_ptr<ServerDirectoryNode>
MakeChainDirectory(FTPConnection &connection, const std::string &serverRoot,
                   const DirectoryModelNode &node, const std::string &name,
                   ProgressObserver *observer, ServerDirectoryChain &chain)
{
    std::shared_ptr<ServerDirectoryNode> parent = node.serverDirectory;
    // True when the parent is made by this same chain. The new node then joins the parent's list
    // at once; otherwise it becomes the chain's outermost.
    const bool parentMade = !parent;
    if (!parent) {
        const std::shared_ptr<DirectoryModelNode> parentNode = node.parent.lock();
        if (!parentNode)
            throw TaskFTPException(kTaskErrorDirectoryNotAccessed, serverRoot);
        // Parents are named by their comparison node's server name. Example: with only A on the
        // server, asking for A/B/new makes B first, then new.
        parent = MakeChainDirectory(connection, serverRoot, *parentNode, node.serverName, observer,
                                    chain);
    }
    const std::string path = JoinServerPath(FullServerPath(serverRoot, *parent), name);
    // Only IsUsableItemName applies here, to names from the comparison tree as well. The check
    // comes before any command, so a refused name sends nothing.
    if (!IsUsableItemName(name))
        throw TaskFTPException(kTaskErrorFileNameNotAllowed, path);
    // A failure ends the chain here. Directories made earlier stay on the server, and no chain is
    // returned.
    RunStep(observer, ProgressStepKind::MakeDirectory, path,
            [&] { connection.MakeDirectory(path); });
    std::shared_ptr<ServerDirectoryNode> made;
    if (parentMade) {
        made = AddSubdirectory(parent, name);
    } else {
        made = MakeServerDirectoryNode();
        made->parent = parent;
        made->name = name;
        chain.outermost = made;
    }
    made->listed = true; // known to be empty
    return made;
}

template<typename Node>
void RenameItem(FTPConnection &connection, const std::string &serverRoot, const Node &node,
                const std::string &newName, ProgressStepKind kind, ProgressObserver *observer)
{
    const std::shared_ptr<ServerDirectoryNode> parent = node.parent.lock();
    // Without a live parent the node is the root or detached, and it is refused with the root's
    // path.
    if (!parent)
        throw TaskFTPException(kTaskErrorDirectoryNotAccessed, serverRoot);
    const std::string parentPath = FullServerPath(serverRoot, *parent);
    const std::string itemPath = JoinServerPath(parentPath, node.name);
    if (!IsUsableItemName(newName))
        throw TaskFTPException(kTaskErrorFileNameNotAllowed, itemPath);
    // The command receives the parent path and both names. The node keeps its old name here.
    RunStep(observer, kind, itemPath, [&] { connection.Rename(parentPath, node.name, newName); });
}

FileTime ShiftedByMinutes(FileTime time, int64_t minutes)
{
    // The shift is computed in signed 64 bits, so a negative offset cannot wrap, and a result
    // before zero is clamped to 0.
    const int64_t shifted =
        static_cast<int64_t>(time) + minutes * static_cast<int64_t>(kFileTimeUnitsPerMinute);
    return shifted < 0 ? 0 : static_cast<FileTime>(shifted);
}

} // namespace

ServerDirectoryChain CreateServerDirectoryChain(FTPConnection &connection,
                                                const std::string &serverRoot,
                                                const std::shared_ptr<DirectoryModelNode> &node,
                                                const std::string &name, ProgressObserver *observer)
{
    // A null node fails with the root's path before any command is sent.
    if (!node)
        throw TaskFTPException(kTaskErrorDirectoryNotAccessed, serverRoot);
    ServerDirectoryChain chain;
    // The chain is passed by reference so that the recursion can set outermost, while made
    // receives the requested directory.
    chain.made = MakeChainDirectory(connection, serverRoot, *node, name, observer, chain);
    return chain;
}

void AttachDirectoryChain(const ServerDirectoryChain &chain)
{
    if (!chain.outermost)
        return;
    // Only the outermost node is linked, because the inner ones joined their parents when they
    // were made. If the parent is gone, the chain stays unattached.
    if (const std::shared_ptr<ServerDirectoryNode> parent = chain.outermost->parent.lock())
        parent->subdirectories.push_back(chain.outermost);
}

void RunDeleteServerFileTask(FTPConnection &connection, const std::string &serverRoot,
                             const std::shared_ptr<ServerFileNode> &file,
                             ProgressObserver *observer)
{
    const std::string path = FullServerPath(serverRoot, *file);
    // The file node stays in the loaded tree here.
    RunStep(observer, ProgressStepKind::DeleteFile, path, [&] { connection.DeleteFile(path); });
}

void RunRenameServerDirectoryTask(FTPConnection &connection, const std::string &serverRoot,
                                  const std::shared_ptr<ServerDirectoryNode> &directory,
                                  const std::string &newName, ProgressObserver *observer)
{
    RenameItem(connection, serverRoot, *directory, newName, ProgressStepKind::RenameDirectory,
               observer);
}

void RunRenameServerFileTask(FTPConnection &connection, const std::string &serverRoot,
                             const std::shared_ptr<ServerFileNode> &file,
                             const std::string &newName, ProgressObserver *observer)
{
    RenameItem(connection, serverRoot, *file, newName, ProgressStepKind::RenameFile, observer);
}

std::shared_ptr<ServerFileNode> MakeUploadedFileNode(const ListEntry &entry,
                                                     ServerTimeInfo &timeInfo,
                                                     const std::function<FileTime()> &getExactTime)
{
    std::shared_ptr<ServerFileNode> node = MakeServerFileNode();
    node->name = entry.name;
    SetFileFromListEntry(*node, entry, timeInfo.timeSource);
    bool exactRead = false;
    // For an MLSD listing the listed time is used as it is. Other sources ask the server for the
    // exact time when the entry's precision is above that source's threshold.
    if (timeInfo.timeSource != kTimeSourceMlsd &&
        entry.precision > TimeQueryThreshold(timeInfo.timeSource)) {
        node->exactTime = getExactTime();
        exactRead = true;
    }
    // A zone still unknown is detected from this file when its listing shows the time of day.
    // A date-only entry cannot show the zone; its exact time, when MDTM gave it above, is all
    // the node needs, so only a node left without any usable time fails.
    if (!timeInfo.zoneKnown) {
        // In this branch the zone is the clamped difference between the listing time and the exact
        // time. The exact time is read now if the check above has not already read it.
        if (entry.precision <= 1) {
            if (!exactRead)
                node->exactTime = getExactTime();
            timeInfo.SetDetectedZone(
                ClampOffsetMinutes(ProbeDifferenceMinutes(node->listingTime, node->exactTime)));
        } else if (!exactRead) {
            throw TaskFTPException(kTaskErrorServerContentChanged);
        }
    }
    // A nonzero exact time is used as it is; otherwise the listing time is moved back by the zone
    // offset. Example: a listing time of 14:00 with a zone offset of 60 and a correction of 0
    // gives base 13:00 and effective time 13:00.
    const FileTime base = node->exactTime != 0
                              ? node->exactTime
                              : ShiftedByMinutes(node->listingTime, -int64_t{timeInfo.zoneOffset});
    // The time correction is added last, in both cases.
    node->effectiveTime = ShiftedByMinutes(base, timeInfo.timeCorrection);
    return node;
}

std::shared_ptr<ServerFileNode>
RunUploadFileTask(const std::shared_ptr<FTPSessionPool> &pool, ServerTimeInfo &timeInfo,
                  const std::string &serverRoot, const std::string &localPath,
                  const std::shared_ptr<ServerDirectoryNode> &target, const std::string &fileName,
                  ProgressObserver *observer)
{
    const std::string directoryPath = FullServerPath(serverRoot, *target);
    const std::string remotePath = JoinServerPath(directoryPath, fileName);
    // The name is checked before a connection is taken, so a refused name costs no connection.
    if (!IsUsableItemName(fileName))
        throw TaskFTPException(kTaskErrorFileNameNotAllowed, remotePath);
    // The connection is owned here and released when the function returns or throws.
    std::unique_ptr<FTPConnection> connection = pool->AcquireAfterClosing();
    if (!connection) {
        TaskFTPException failure(kTaskErrorInternal);
        failure.cause = "no free connection for the upload";
        throw failure;
    }

    ProgressStep step;
    step.kind = ProgressStepKind::UploadFile;
    step.text = remotePath;
    if (observer)
        observer->OnStepBegin(step);
    try {
        // As in an upload run: a copy of a file saved while it was sent does not count.
        for (int attempt = 1;; ++attempt) {
            // Each attempt reopens the file with a new reader and sends it again, and progress
            // reaches the step through the reader.
            LocalFileReader reader(localPath, &step, observer);
            reader.Open();
            connection->UploadFile(remotePath, reader);
            // Only a copy whose source did not change during the send is kept. Its time is copied
            // only when that is enabled and CanCopyFileTime accepts it.
            if (reader.StillCurrent()) {
                if (timeInfo.copyFileTimes && CanCopyFileTime(reader.LastWriteTime()))
                    connection->SetFileTime(
                        CopiedFileTime(reader.LastWriteTime(), timeInfo.timeCorrection),
                        remotePath);
                break;
            }
            // After kUploadAttemptsOfAChangingFile changed copies, the upload fails as a local
            // read error carrying the changed-file cause.
            if (attempt == kUploadAttemptsOfAChangingFile)
                throw FTPException(kSessionLocalFileReadError, kLocalFileChangedCause);
        }
    } catch (const FTPException &failure) {
        // Each FTPException from the send or the time copy becomes a TaskFTPException that names
        // both paths.
        throw TaskFTPException::FromSessionError(failure, remotePath, localPath);
    }
    if (observer)
        observer->OnStepEnd(step);

    std::shared_ptr<ServerFileNode> node;
    // The directory is listed on the same connection to learn how the server stored the file and
    // with which time.
    RunStep(observer, ProgressStepKind::ListDirectory, directoryPath, [&] {
        FTPConnectionOperations server(*connection);
        const SharedListEntryList entries =
            ListForTimeSource(server, directoryPath, timeInfo.timeSource);
        const auto found = std::find_if(entries->begin(), entries->end(), [&](const ListEntry &e) {
            // Only a file entry with exactly the sent name counts; a directory of that name is
            // ignored.
            return !e.directory && e.name == fileName;
        });
        if (found == entries->end()) {
            // When the server is not expected to change this name, a missing entry is reported as
            // changed content. Otherwise the failure carries every listed name.
            if (!ServerMayChangeName(fileName))
                throw TaskFTPException(kTaskErrorServerContentChanged);
            std::vector<std::string> listed;
            for (const ListEntry &entry : *entries)
                listed.push_back(entry.name);
            throw NameNotStoredFailure(remotePath, fileName, listed);
        }
        // The exact time is fetched only when MakeUploadedFileNode asks for it.
        node = MakeUploadedFileNode(*found, timeInfo,
                                    [&] { return connection->GetFileTime(remotePath); });
    });
    // The node points to its directory but is not yet in its list.
    node->parent = target;
    return node;
}

void PutUploadedFile(const std::shared_ptr<ServerFileNode> &file)
{
    const std::shared_ptr<ServerDirectoryNode> target = file->parent.lock();
    // If the target directory has been freed, nothing is placed.
    if (!target)
        return;
    // Only the first node with the same name is removed. The new node goes to the end of the list,
    // so a replaced file changes position.
    const auto old = std::find_if(target->files.begin(), target->files.end(),
                                  [&](const auto &known) { return known->name == file->name; });
    if (old != target->files.end())
        target->files.erase(old);
    target->files.push_back(file);
}

} // namespace mirsand
