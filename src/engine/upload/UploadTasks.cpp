/*
 * Implements the upload tasks and the path, local-disk and time helpers they share. Every task
 * enters through UploadTask::Execute, which wraps the lent connection in FTPConnectionOperations
 * and hands it to ExecuteOn. The removal, deletion and creation tasks share one path: ask
 * KeepOnServer, send one command, then mark the item. Uploads and removals read the local disk
 * first: uploads to send the file, removals to decide whether to keep the server item. Each task
 * finishes by setting its plan item's atomic state and bumping the parent directory's
 * finishedChildTasks, except FinishDirectoryTask, which only fills the item's serverListings.
 * Upload tasks of one run may share a ServerClockCheck, which only the first claimant fills.
 */
#include "engine/upload/UploadTasks.h"

#include "engine/common/PathHelpers.h"
#include "engine/compare/SyncActions.h"
#include "engine/server/FileTimeTask.h"
#include "engine/server/ListDirectoryTask.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodes.h"
#include "engine/upload/StoredNames.h"
#include "ftp/FTPException.h"
#include "ftp/LocalFileReader.h"
#include "ftp/ProgressObserver.h"
#include "ftp/SessionErrorTable.h"

#include <sys/stat.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace mirsand {

namespace {

// Every task constructor passes its item through here, because the path helpers dereference
// item.modelNode. A null item or a missing comparison node therefore fails when the task is built,
// with std::invalid_argument, before the task can be queued.
template<typename Item>
std::shared_ptr<Item> Checked(std::shared_ptr<Item> item)
{
    if (!item || !item->modelNode)
        throw std::invalid_argument("an upload task needs a plan item with its comparison node");
    return item;
}

// The item is done; its directory learns that one more of the child tasks it waits for has
// finished (only a directory that waits for its children counts them).
void FinishItem(PlanItem &item, PlanItemState state = PlanItemState::Done)
{
    // The previous state returned by exchange is not used.
    item.state.exchange(state);
    // The parent is held weakly: when it has expired, nothing is counted. A parent whose
    // childTaskCount is 0 does not wait for its children, so its counter is left alone. One with
    // childTaskCount 3 reaches 3 after its third child task finishes, whether that child was done
    // or kept.
    if (const std::shared_ptr<DirectoryPlanItem> parent = item.parent.lock()) {
        if (parent->childTaskCount != 0)
            parent->finishedChildTasks.fetch_add(1);
    }
}

} // namespace

std::string ServerPathOfPlanItem(const std::string &serverRoot, const PlanItem &item)
{
    // Both helpers join a root with the node's root-relative path. The server and local forms of
    // that path come from separate model-node helpers, since the two names of one node may differ.
    return JoinServerPath(serverRoot, ServerPathOfModelNode(*item.modelNode));
}

std::string LocalPathOfPlanItem(const std::string &localRoot, const PlanItem &item)
{
    return JoinPath(localRoot, LocalPathOfModelNode(*item.modelNode));
}

bool LocalCounterpartExists(const std::string &localRoot, const PlanItem &item)
{
    const ModelNode &node = *item.modelNode;
    // With no local name there is nothing to look for. The deletion then goes ahead without
    // touching the disk.
    if (node.nameState == NameState::ServerOnly || node.localName.empty())
        return false;
    struct stat info = {};
    // stat follows links, so a link to a regular file answers as a file. A failure other than the
    // four errno values listed, for example EACCES on a directory along the way, returns true and
    // keeps the deletion.
    if (::stat(LocalPathOfPlanItem(localRoot, item).c_str(), &info) != 0) {
        // Missing, a dangling link or a loop of links: the tree loader reads nothing there
        // either.
        return !(errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == ENAMETOOLONG);
    }
    // The kind must match the item. A local directory standing where a file item was planned
    // counts as no counterpart, so the server file is still deleted.
    return item.IsDirectory() ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
}

// The correction is widened to 64 bits before multiplying, so a large minute count cannot overflow
// int32. For a negative correction the cast to uint64_t wraps, and the unsigned subtraction then
// adds its magnitude: timeCorrection -30 moves the time 30 minutes later.
FileTime CopiedFileTime(FileTime localTime, int32_t timeCorrection)
{
    const int64_t correction = int64_t{timeCorrection} * int64_t(kFileTimeUnitsPerMinute);
    // Only a positive correction can take the time below zero. Such a result is clamped to 0
    // rather than wrapping to a huge time.
    if (correction > 0 && localTime < static_cast<uint64_t>(correction))
        return 0;
    return localTime - static_cast<uint64_t>(correction);
}

void UploadTask::Execute(FTPConnection &connection)
{
    // The task bodies see only the ServerOperations interface, not the connection itself.
    FTPConnectionOperations server(connection);
    ExecuteOn(server);
}

ServerItemCommandTask::ServerItemCommandTask(ProgressObserver *observer, std::string root,
                                             std::shared_ptr<PlanItem> planItem,
                                             ProgressStepKind kind)
    : progressObserver(observer)
    , serverRoot(std::move(root))
    , item(Checked(std::move(planItem)))
    , stepKind(kind)
{}

void ServerItemCommandTask::ExecuteOn(ServerOperations &server)
{
    ProgressStep step;
    step.kind = stepKind;
    // The path is built before the keep check, but a kept item reports no progress step at all.
    step.text = ServerPathOfPlanItem(serverRoot, *item);
    if (KeepOnServer()) {
        // A kept item still counts as finished for its directory through FinishItem, so the
        // directory's completion is not held back.
        FinishItem(*item, PlanItemState::Kept);
        return;
    }
    if (progressObserver)
        progressObserver->OnStepBegin(step);
    try {
        // If the command throws, the item's state is not touched and FinishItem is not called. The
        // FTPException is rethrown as a TaskFTPException carrying the server path and an empty
        // local path.
        SendCommand(server, step.text);
    } catch (const FTPException &failure) {
        throw TaskFTPException::FromSessionError(failure, step.text, {});
    }
    // The item is marked finished before OnStepEnd. An observer that throws there cannot leave a
    // sent command unrecorded.
    FinishItem(*item);
    if (progressObserver)
        progressObserver->OnStepEnd(step);
}

RemoveServerDirectoryTask::RemoveServerDirectoryTask(ProgressObserver *observer, std::string root,
                                                     std::string local,
                                                     std::shared_ptr<DirectoryPlanItem> planItem,
                                                     bool holdsKept)
    : ServerItemCommandTask(observer, std::move(root), std::move(planItem),
                            ProgressStepKind::RemoveDirectory)
    , localRoot(std::move(local))
    , holdsKeptItems(holdsKept)
{}

void RemoveServerDirectoryTask::SendCommand(ServerOperations &server, const std::string &path)
{
    server.RemoveDirectory(path);
}

bool RemoveServerDirectoryTask::KeepOnServer() const
{
    // holdsKeptItems is tested first, so a directory already known to hold kept items needs no
    // stat call.
    return holdsKeptItems || LocalCounterpartExists(localRoot, Item());
}

DeleteServerFileTask::DeleteServerFileTask(ProgressObserver *observer, std::string root,
                                           std::string local,
                                           std::shared_ptr<FilePlanItem> planItem)
    : ServerItemCommandTask(observer, std::move(root), std::move(planItem),
                            ProgressStepKind::DeleteFile)
    , localRoot(std::move(local))
{}

void DeleteServerFileTask::SendCommand(ServerOperations &server, const std::string &path)
{
    server.DeleteFile(path);
}

bool DeleteServerFileTask::KeepOnServer() const
{
    return LocalCounterpartExists(localRoot, Item());
}

MakeServerDirectoryTask::MakeServerDirectoryTask(ProgressObserver *observer, std::string root,
                                                 std::shared_ptr<DirectoryPlanItem> planItem)
    : ServerItemCommandTask(observer, std::move(root), std::move(planItem),
                            ProgressStepKind::MakeDirectory)
{}

void MakeServerDirectoryTask::SendCommand(ServerOperations &server, const std::string &path)
{
    server.MakeDirectory(path);
}

UploadFileTask::UploadFileTask(ProgressObserver *observer, std::string root, std::string local,
                               std::shared_ptr<FilePlanItem> planItem, bool copyTimes,
                               int32_t correction, std::shared_ptr<ServerClockCheck> check)
    : progressObserver(observer)
    , serverRoot(std::move(root))
    , localRoot(std::move(local))
    , item(Checked(std::move(planItem)))
    , copyFileTimes(copyTimes)
    , timeCorrection(correction)
    , clockCheck(std::move(check))
{}

void UploadFileTask::ExecuteOn(ServerOperations &server)
{
    // Both paths are computed outside the try block, because the catch handler needs them to build
    // the exception.
    const std::string localPath = LocalPathOfPlanItem(localRoot, *item);
    const std::string serverPath = ServerPathOfPlanItem(serverRoot, *item);
    ProgressStep step;
    step.kind = ProgressStepKind::UploadFile;
    step.text = serverPath;
    if (progressObserver)
        progressObserver->OnStepBegin(step);
    try {
        // A file saved while it was sent (rewritten, or replaced by a new file renamed over it)
        // left the server an old or torn copy: that upload does not count. It is sent once
        // more; a file that changes again fails the run rather than passing for uploaded.
        for (int attempt = 1;; ++attempt) {
            // Each attempt makes a new reader and opens the file again. A file replaced by a
            // rename is therefore read from its new contents.
            LocalFileReader reader(localPath, &step, progressObserver);
            reader.Open();
            // These two times bracket the server's store. They feed the clock check together with
            // the time the server reports for the stored file.
            const FileTime started = CurrentFileTime();
            server.UploadFile(serverPath, reader);
            const FileTime ended = CurrentFileTime();
            if (reader.StillCurrent()) {
                // A time before 1970 is not sent: servers refuse it, and the file then keeps
                // the time of its upload (it compares as without copied times).
                if (copyFileTimes && CanCopyFileTime(reader.LastWriteTime()))
                    server.SetFileTime(CopiedFileTime(reader.LastWriteTime(), timeCorrection),
                                       serverPath);
                // A name the server may store under another is not asked for: the check is
                // left to an upload whose name the server keeps.
                if (clockCheck && !ServerMayChangeName(item->modelNode->serverName) &&
                    !clockCheck->claimed.exchange(true)) {
                    clockCheck->differenceMinutes.store(ServerClockDifferenceMinutes(
                        started, ended, server.GetFileTime(serverPath), timeCorrection));
                }
                break;
            }
            // With kUploadAttemptsOfAChangingFile at 2, a file that changes during the first send
            // is sent again. A change during the second send throws the local-read error.
            if (attempt == kUploadAttemptsOfAChangingFile)
                throw FTPException(kSessionLocalFileReadError, kLocalFileChangedCause);
        }
    } catch (const FTPException &failure) {
        // The table entry of the code decides: server errors show the server path, local
        // read errors the local path.
        throw TaskFTPException::FromSessionError(failure, serverPath, localPath);
    }
    // The item is only marked done after a send the reader confirmed as current. A failure leaves
    // it in its queued state.
    FinishItem(*item);
    if (progressObserver)
        progressObserver->OnStepEnd(step);
}

FinishDirectoryTask::FinishDirectoryTask(ProgressObserver *observer, std::string root,
                                         std::shared_ptr<DirectoryPlanItem> planItem,
                                         int32_t source)
    : progressObserver(observer)
    , serverRoot(std::move(root))
    , item(Checked(std::move(planItem)))
    , timeSource(source)
{}

void FinishDirectoryTask::ExecuteOn(ServerOperations &server)
{
    const std::string path = ServerPathOfPlanItem(serverRoot, *item);
    ProgressStep step;
    step.kind = ProgressStepKind::ListDirectory;
    step.text = path;
    if (progressObserver)
        progressObserver->OnStepBegin(step);

    DirectoryListing listing;
    try {
        // A directory that can no longer be entered is a failure here: the run just worked in
        // it, so the server changed under it.
        listing = ListDirectoryNodes(server, path, timeSource);
    } catch (const FTPException &failure) {
        throw TaskFTPException::FromSessionError(failure, path, {});
    }

    // The new nodes get their parent when the job adopts them into the server tree.
    DirectoryPlanItem::ServerListings &listings = item->serverListings;
    // The lists are moved in, replacing any earlier listing held by the item.
    listings.directories = std::move(listing.directories);
    listings.files = std::move(listing.files);
    // coarse refers into the local listing, which stays alive until the function returns.
    const ServerFileList &coarse = listing.coarse;
    // For this step the progress range is the number of files that need an exact-time query.
    step.range = static_cast<uint32_t>(coarse.size());
    // QueryExactTimes reports a failure as a value rather than throwing. That failure is converted
    // here the same way a listing error is. The item's state and its directory's count are never
    // touched by this task.
    if (auto failure = QueryExactTimes(server, progressObserver, step, path, coarse))
        throw TaskFTPException::FromSessionError(failure->failure, path, {});
    if (progressObserver)
        progressObserver->OnStepEnd(step);
}

std::shared_ptr<RemoveServerDirectoryTask>
MakeRemoveServerDirectoryTask(ProgressObserver *observer, const std::string &serverRoot,
                              const std::string &localRoot,
                              const std::shared_ptr<DirectoryPlanItem> &item, bool holdsKeptItems)
{
    // The factories only wrap the constructors in make_shared. An item without a comparison node
    // therefore makes them throw through Checked.
    return std::make_shared<RemoveServerDirectoryTask>(observer, serverRoot, localRoot, item,
                                                       holdsKeptItems);
}

std::shared_ptr<DeleteServerFileTask>
MakeDeleteServerFileTask(ProgressObserver *observer, const std::string &serverRoot,
                         const std::string &localRoot, const std::shared_ptr<FilePlanItem> &item)
{
    return std::make_shared<DeleteServerFileTask>(observer, serverRoot, localRoot, item);
}

std::shared_ptr<MakeServerDirectoryTask>
MakeMakeServerDirectoryTask(ProgressObserver *observer, const std::string &serverRoot,
                            const std::shared_ptr<DirectoryPlanItem> &item)
{
    return std::make_shared<MakeServerDirectoryTask>(observer, serverRoot, item);
}

std::shared_ptr<UploadFileTask> MakeUploadFileTask(ProgressObserver *observer,
                                                   const std::string &serverRoot,
                                                   const std::string &localRoot,
                                                   const std::shared_ptr<FilePlanItem> &item,
                                                   bool copyFileTimes, int32_t timeCorrection,
                                                   std::shared_ptr<ServerClockCheck> clockCheck)
{
    return std::make_shared<UploadFileTask>(observer, serverRoot, localRoot, item, copyFileTimes,
                                            timeCorrection, std::move(clockCheck));
}

std::shared_ptr<FinishDirectoryTask>
MakeFinishDirectoryTask(ProgressObserver *observer, const std::string &serverRoot,
                        const std::shared_ptr<DirectoryPlanItem> &item, int32_t timeSource)
{
    return std::make_shared<FinishDirectoryTask>(observer, serverRoot, item, timeSource);
}

} // namespace mirsand
