#pragma once

// The tasks an upload run queues for the items of its plan: remove a server directory, delete
// a server file, make a server directory, upload a file, and list a directory again once every
// task inside it has finished. Each works on one plan item, reports one progress step, marks
// its item done (state 2) and tells the item's directory that one more child task finished;
// every FTPException becomes a TaskFTPException carrying the server path, and for uploads the
// local path too (which of them is shown is decided by the error's table entry).
//
// A failed task leaves its item queued (state 1) and its directory's count unchanged, so no
// completion is ever queued for that directory.
//
// The plan was made from a view of the local disk that may be older than the disk: a deletion
// task looks at the local disk right before its command, and when the item's local counterpart
// exists then it sends nothing and leaves the item on the server (state Kept); it still counts
// as finished for its directory.

#include "base/FileTime.h"
#include "engine/compare/UploadPlan.h"
#include "engine/tasks/Task.h"
#include "ftp/LocalFileReader.h"
#include "ftp/ProgressStep.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace mirsand {

class ProgressObserver;
class ServerOperations;

// What the five kinds share: they run on the lent connection through ServerOperations.
class UploadTask : public Task
{
public:
    void Execute(FTPConnection &connection) final;
    // The task's work on a server; only TaskException kinds leave.
    virtual void ExecuteOn(ServerOperations &server) = 0;
};

// The removal, deletion and creation tasks: one command on the item's server path under one
// progress step of the task's kind.
class ServerItemCommandTask : public UploadTask
{
public:
    void ExecuteOn(ServerOperations &server) final;

protected:
    ServerItemCommandTask(ProgressObserver *observer, std::string serverRoot,
                          std::shared_ptr<PlanItem> item, ProgressStepKind stepKind);
    virtual void SendCommand(ServerOperations &server, const std::string &path) = 0;
    // Asked right before the command: true leaves the item on the server (state Kept) without
    // a command or a progress step.
    virtual bool KeepOnServer() const { return false; }
    const PlanItem &Item() const { return *item; }

private:
    ProgressObserver *progressObserver; // not owned, may be null
    std::string serverRoot;
    std::shared_ptr<PlanItem> item;
    ProgressStepKind stepKind;
};

// Kept when the local directory exists, or when something below it was kept (holdsKeptItems):
// the directory is then not empty on the server.
class RemoveServerDirectoryTask : public ServerItemCommandTask
{
public:
    RemoveServerDirectoryTask(ProgressObserver *observer, std::string serverRoot,
                              std::string localRoot, std::shared_ptr<DirectoryPlanItem> item,
                              bool holdsKeptItems);

private:
    void SendCommand(ServerOperations &server, const std::string &path) override;
    bool KeepOnServer() const override;

    std::string localRoot;
    bool holdsKeptItems;
};

// Kept when the local file exists.
class DeleteServerFileTask : public ServerItemCommandTask
{
public:
    DeleteServerFileTask(ProgressObserver *observer, std::string serverRoot, std::string localRoot,
                         std::shared_ptr<FilePlanItem> item);

private:
    void SendCommand(ServerOperations &server, const std::string &path) override;
    bool KeepOnServer() const override;

    std::string localRoot;
};

class MakeServerDirectoryTask : public ServerItemCommandTask
{
public:
    MakeServerDirectoryTask(ProgressObserver *observer, std::string serverRoot,
                            std::shared_ptr<DirectoryPlanItem> item);

private:
    void SendCommand(ServerOperations &server, const std::string &path) override;
};

// The check of the server's clock that the first upload of a run makes (ServerTime.h): the one
// task that claims it asks the server for the time of the file it stored.
struct ServerClockCheck
{
    std::atomic<bool> claimed{false};
    std::atomic<int32_t> differenceMinutes{0}; // what it found; 0: nothing off
};

// How often a file that changes while it is sent is sent (its failure then shows
// kLocalFileChangedCause, ftp/LocalFileReader.h).
inline constexpr int kUploadAttemptsOfAChangingFile = 2;

class UploadFileTask : public UploadTask
{
public:
    // copyFileTimes: set the local last-write time on the server after STOR. The time sent is
    // the local time minus timeCorrection (minutes): the server's exact time plus the
    // correction is what the next comparison reads, so the file then compares equal.
    // clockCheck (may be null): when this task is the first to claim it, it asks the server
    // for the stored file's time after the upload and records how far off it is.
    UploadFileTask(ProgressObserver *observer, std::string serverRoot, std::string localRoot,
                   std::shared_ptr<FilePlanItem> item, bool copyFileTimes, int32_t timeCorrection,
                   std::shared_ptr<ServerClockCheck> clockCheck = nullptr);
    void ExecuteOn(ServerOperations &server) override;

private:
    ProgressObserver *progressObserver; // not owned, may be null
    std::string serverRoot;
    std::string localRoot;
    std::shared_ptr<FilePlanItem> item;
    bool copyFileTimes;
    int32_t timeCorrection;
    std::shared_ptr<ServerClockCheck> clockCheck;
};

// Lists the directory into its item's serverListings (MLSD for time source 0, else LIST) and
// asks MDTM for every fresh file listed more coarsely than the time source trusts. It neither
// marks its item done nor counts for the item's directory.
class FinishDirectoryTask : public UploadTask
{
public:
    FinishDirectoryTask(ProgressObserver *observer, std::string serverRoot,
                        std::shared_ptr<DirectoryPlanItem> item, int32_t timeSource);
    void ExecuteOn(ServerOperations &server) override;

private:
    ProgressObserver *progressObserver; // not owned, may be null
    std::string serverRoot;
    std::shared_ptr<DirectoryPlanItem> item;
    int32_t timeSource;
};

std::shared_ptr<RemoveServerDirectoryTask> MakeRemoveServerDirectoryTask(
    ProgressObserver *observer, const std::string &serverRoot, const std::string &localRoot,
    const std::shared_ptr<DirectoryPlanItem> &item, bool holdsKeptItems = false);
std::shared_ptr<DeleteServerFileTask>
MakeDeleteServerFileTask(ProgressObserver *observer, const std::string &serverRoot,
                         const std::string &localRoot, const std::shared_ptr<FilePlanItem> &item);
std::shared_ptr<MakeServerDirectoryTask>
MakeMakeServerDirectoryTask(ProgressObserver *observer, const std::string &serverRoot,
                            const std::shared_ptr<DirectoryPlanItem> &item);
std::shared_ptr<UploadFileTask>
MakeUploadFileTask(ProgressObserver *observer, const std::string &serverRoot,
                   const std::string &localRoot, const std::shared_ptr<FilePlanItem> &item,
                   bool copyFileTimes, int32_t timeCorrection,
                   std::shared_ptr<ServerClockCheck> clockCheck = nullptr);
std::shared_ptr<FinishDirectoryTask>
MakeFinishDirectoryTask(ProgressObserver *observer, const std::string &serverRoot,
                        const std::shared_ptr<DirectoryPlanItem> &item, int32_t timeSource);

// Full paths of a plan item: the server root (local root) joined with its comparison node's
// root-relative path.
std::string ServerPathOfPlanItem(const std::string &serverRoot, const PlanItem &item);
std::string LocalPathOfPlanItem(const std::string &localRoot, const PlanItem &item);

// Whether the local disk holds, right now, the item's local counterpart: a directory for a
// directory item, a regular file (also through a link) for a file item, as the local tree
// loader would read it. Items without a local name (server-only) have none. When the disk
// cannot tell (a directory on the way cannot be searched), the answer is yes: a deletion is
// never made on a guess.
bool LocalCounterpartExists(const std::string &localRoot, const PlanItem &item);

// The server time to set for a file whose local last-write time is localTime, under a time
// correction in minutes; never below 0.
FileTime CopiedFileTime(FileTime localTime, int32_t timeCorrection);

} // namespace mirsand
