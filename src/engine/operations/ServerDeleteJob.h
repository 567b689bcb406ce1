#pragma once

// Deletes a whole server directory tree as the loaded server tree holds it, in parallel on the
// pool's connections, through a task queue. The order rules:
// - every file is queued at once, deepest directories first, each directory's files after those
//   of its subdirectories;
// - a directory is removed only once everything below it is gone, so the root goes last.
// With one connection the commands come in the order of a walk over the whole tree repeated
// after every finished task (the files in walk order, then each directory as soon as it is
// empty, in walk order). The job reaches that order without walking again: each directory
// counts what below it is still open, and only the parents of finished items are looked at, so
// a run costs a fixed amount per entry however large the directory.
//
// Only what the loaded tree holds is deleted: a subdirectory that was never listed counts as
// empty. Links and entries of unknown type are never sent a command; a directory holding one
// then fails to be removed, with its path.

#include "engine/tasks/ConnectionSource.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskQueue.h"
#include "engine/tasks/TaskQueueListener.h"
#include "engine/trees/TreeNodes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand {

class FTPSessionPool;
class ProgressObserver;
class ServerOperations;

// Entry states: 0 no task yet, 1 task queued, 2 deleted.
enum DeleteEntryState : uint32_t
{
    kDeleteEntryWaiting = 0,
    kDeleteEntryQueued = 1,
    kDeleteEntryDeleted = 2,
};

struct DeleteJobDirectoryEntry;

struct DeleteJobFileEntry
{
    std::atomic<uint32_t> state{kDeleteEntryWaiting};
    std::shared_ptr<ServerFileNode> file;
    DeleteJobDirectoryEntry *parent = nullptr; // the entry of its directory
};

struct DeleteJobDirectoryEntry
{
    std::atomic<uint32_t> state{kDeleteEntryWaiting};
    std::shared_ptr<ServerDirectoryNode> directory;
    std::vector<std::shared_ptr<DeleteJobDirectoryEntry>> subdirectories; // in node order
    std::vector<std::shared_ptr<DeleteJobFileEntry>> files;               // in node order
    DeleteJobDirectoryEntry *parent = nullptr;                            // null for the root entry
    // The job's bookkeeping, touched by the dispatching thread only: the place in the walk
    // (after everything below it) and the direct children not yet deleted.
    uint32_t walkIndex = 0;
    uint32_t openChildren = 0;
};

// The entry tree of the loaded subtree (links and entries of unknown type left out), all
// states 0.
std::shared_ptr<DeleteJobDirectoryEntry>
CollectSubtree(const std::shared_ptr<ServerDirectoryNode> &directory);

class ServerDeleteJob;

// What the job's two tasks share: they run on the lent connection through ServerOperations.
class DeleteJobTask : public Task
{
public:
    void Execute(FTPConnection &connection) final;
    // The task's work on a server; only TaskException kinds leave.
    virtual void ExecuteOn(ServerOperations &server) = 0;

protected:
    DeleteJobTask(ServerDeleteJob &job, ProgressObserver *observer, std::string serverRoot);
    ServerDeleteJob &job;
    ProgressObserver *progressObserver; // not owned, may be null
    std::string serverRoot;
};

class DeleteJobFileTask : public DeleteJobTask
{
public:
    DeleteJobFileTask(ServerDeleteJob &job, ProgressObserver *observer, std::string serverRoot,
                      std::shared_ptr<DeleteJobFileEntry> entry);
    void ExecuteOn(ServerOperations &server) override;

private:
    std::shared_ptr<DeleteJobFileEntry> entry;
};

class DeleteJobDirectoryTask : public DeleteJobTask
{
public:
    DeleteJobDirectoryTask(ServerDeleteJob &job, ProgressObserver *observer, std::string serverRoot,
                           std::shared_ptr<DeleteJobDirectoryEntry> entry);
    void ExecuteOn(ServerOperations &server) override;

private:
    std::shared_ptr<DeleteJobDirectoryEntry> entry;
};

class ServerDeleteJob : public TaskQueueListener
{
public:
    // The job on the session pool, or on any connection source (tests, benchmarks).
    ServerDeleteJob(std::shared_ptr<FTPSessionPool> pool, std::string serverRoot,
                    std::shared_ptr<DeleteJobDirectoryEntry> rootEntry, ProgressObserver *observer);
    ServerDeleteJob(std::shared_ptr<ConnectionSource> source, std::string serverRoot,
                    std::shared_ptr<DeleteJobDirectoryEntry> rootEntry, ProgressObserver *observer);
    ~ServerDeleteJob() override;
    ServerDeleteJob(const ServerDeleteJob &) = delete;
    ServerDeleteJob &operator=(const ServerDeleteJob &) = delete;

    // Deletes everything on the caller's thread and returns when the root directory is gone.
    // Throws the first TaskException, or TaskFTPException 0 when stopped. A job runs once.
    void Run();

    // The queue's listener: queues the directories that the finished tasks emptied.
    void OnTaskFinished() override;

    // Called by the tasks on their worker threads after the item was deleted.
    void NoteDeleted(DeleteJobDirectoryEntry *parent);

private:
    // The first walk: queues every file and every directory that is empty from the start.
    void Walk(const std::shared_ptr<DeleteJobDirectoryEntry> &entry, uint32_t &walkIndex);
    void PushDirectory(const std::shared_ptr<DeleteJobDirectoryEntry> &entry);

    std::shared_ptr<ConnectionSource> source;
    std::string serverRoot;
    std::shared_ptr<DeleteJobDirectoryEntry> rootEntry;
    ProgressObserver *observer; // not owned, may be null
    std::unique_ptr<TaskQueue> queue;

    std::mutex finishedMutex; // guards finished: filled by the workers, taken by the dispatcher
    std::vector<DeleteJobDirectoryEntry *> finished; // parents of deleted items (null: the root)
    std::vector<DeleteJobDirectoryEntry *> taken;    // the dispatcher's swap partner
    // Each directory entry by its walk index, to push the emptied ones in walk order.
    std::vector<std::shared_ptr<DeleteJobDirectoryEntry>> byWalkIndex;
};

// Deletes the directory and everything the loaded tree holds below it. The loaded tree is not
// changed: the caller drops the node (RemoveFromParent) once the task has ended. A link or an
// entry of unknown type is never sent a command: task error 19 ("Directory is not accessed")
// with its path.
void RunDeleteServerDirectoryTask(const std::shared_ptr<FTPSessionPool> &pool,
                                  const std::string &serverRoot,
                                  const std::shared_ptr<ServerDirectoryNode> &directory,
                                  ProgressObserver *observer);

} // namespace mirsand
