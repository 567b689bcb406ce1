/*
 * Builds a mirror of the loaded server subtree as delete entries, then drives a task queue that
 * deletes files and removes directories bottom-up. Walk queues every file and every directory that
 * is already empty, and gives each directory a post-order walk index. Tasks on worker threads mark
 * their entry deleted and report its parent through NoteDeleted into a mutex-guarded list.
 * OnTaskFinished swaps that list out, counts down each parent's open children, and queues the
 * directories that reached zero, sorted by walk index. A task that fails reports nothing, so no
 * directory above the failed item is queued.
 */
#include "engine/operations/ServerDeleteJob.h"

#include "engine/common/PathHelpers.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskStep.h"
#include "engine/trees/TreeNodePaths.h"
#include "ftp/FTPSessionPool.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace mirsand {

namespace {

std::shared_ptr<DeleteJobDirectoryEntry>
CollectEntry(const std::shared_ptr<ServerDirectoryNode> &directory, DeleteJobDirectoryEntry *parent)
{
    auto entry = std::make_shared<DeleteJobDirectoryEntry>();
    entry->directory = directory;
    entry->parent = parent;
    for (const auto &child : directory->subdirectories) {
        // Opaque subdirectories get no entry, so no command is ever sent for them.
        if (!IsOpaqueEntry(*child))
            entry->subdirectories.push_back(CollectEntry(child, entry.get()));
    }
    entry->files.reserve(directory->files.size());
    for (const auto &file : directory->files) {
        auto fileEntry = std::make_shared<DeleteJobFileEntry>();
        fileEntry->file = file;
        // The raw parent pointers stay valid because each parent entry owns its children through
        // shared_ptr and so outlives them.
        fileEntry->parent = entry.get();
        entry->files.push_back(std::move(fileEntry));
    }
    // Only direct children are counted. A directory with none, whether empty or never listed,
    // reaches Walk with 0 and is queued at once.
    entry->openChildren = static_cast<uint32_t>(entry->subdirectories.size() + entry->files.size());
    return entry;
}

} // namespace

std::shared_ptr<DeleteJobDirectoryEntry>
CollectSubtree(const std::shared_ptr<ServerDirectoryNode> &directory)
{
    // A null parent marks the root. Its own deletion is reported with null, which OnTaskFinished
    // skips.
    return CollectEntry(directory, nullptr);
}

// --- Tasks ---

DeleteJobTask::DeleteJobTask(ServerDeleteJob &owner, ProgressObserver *observer, std::string root)
    : job(owner)
    , progressObserver(observer)
    , serverRoot(std::move(root))
{}

void DeleteJobTask::Execute(FTPConnection &connection)
{
    // Wraps the lent connection so that ExecuteOn can run against any ServerOperations.
    FTPConnectionOperations server(connection);
    ExecuteOn(server);
}

DeleteJobFileTask::DeleteJobFileTask(ServerDeleteJob &owner, ProgressObserver *observer,
                                     std::string root, std::shared_ptr<DeleteJobFileEntry> item)
    : DeleteJobTask(owner, observer, std::move(root))
    , entry(std::move(item))
{}

void DeleteJobFileTask::ExecuteOn(ServerOperations &server)
{
    const std::string path = JoinServerPath(serverRoot, ServerPathOfTreeNode(*entry->file));
    RunServerStep(progressObserver, ProgressStepKind::DeleteFile, path, [&] {
        server.DeleteFile(path);
        // This runs only after the server command succeeded. A thrown failure skips both lines, so
        // the parent's count never reaches zero.
        entry->state.exchange(kDeleteEntryDeleted);
        job.NoteDeleted(entry->parent);
    });
}

DeleteJobDirectoryTask::DeleteJobDirectoryTask(ServerDeleteJob &owner, ProgressObserver *observer,
                                               std::string root,
                                               std::shared_ptr<DeleteJobDirectoryEntry> item)
    : DeleteJobTask(owner, observer, std::move(root))
    , entry(std::move(item))
{}

void DeleteJobDirectoryTask::ExecuteOn(ServerOperations &server)
{
    const std::string path = JoinServerPath(serverRoot, ServerPathOfTreeNode(*entry->directory));
    RunServerStep(progressObserver, ProgressStepKind::DeleteFile, path, [&] {
        server.RemoveDirectory(path);
        entry->state.exchange(kDeleteEntryDeleted);
        // As for files, the parent's count drops only after the directory is actually gone.
        job.NoteDeleted(entry->parent);
    });
}

// --- Job ---

ServerDeleteJob::ServerDeleteJob(std::shared_ptr<FTPSessionPool> pool, std::string root,
                                 std::shared_ptr<DeleteJobDirectoryEntry> entry,
                                 ProgressObserver *progressObserver)
    : ServerDeleteJob(MakePoolConnectionSource(std::move(pool)), std::move(root), std::move(entry),
                      progressObserver)
{}

ServerDeleteJob::ServerDeleteJob(std::shared_ptr<ConnectionSource> connectionSource,
                                 std::string root, std::shared_ptr<DeleteJobDirectoryEntry> entry,
                                 ProgressObserver *progressObserver)
    : source(std::move(connectionSource))
    , serverRoot(std::move(root))
    , rootEntry(std::move(entry))
    , observer(progressObserver)
{
    // Both are used later without checks, so they are required here.
    if (!source || !rootEntry)
        throw std::invalid_argument("a delete job needs a connection source and a root entry");
}

ServerDeleteJob::~ServerDeleteJob() = default;

void ServerDeleteJob::Run()
{
    // An existing queue marks a job that has already started, so a second Run throws instead of
    // pushing every task twice.
    if (queue)
        throw std::logic_error("a delete job runs once");
    // The job registers itself as the queue's listener, so the queue calls OnTaskFinished back.
    queue = MakeTaskQueue(source, this);
    uint32_t walkIndex = 0;
    // All initial tasks are pushed before the queue starts running.
    Walk(rootEntry, walkIndex);
    queue->Run();
}

void ServerDeleteJob::Walk(const std::shared_ptr<DeleteJobDirectoryEntry> &entry,
                           uint32_t &walkIndex)
{
    // Post-order: subdirectories come first, so deeper files are queued before this directory's
    // own. Example: root R holds subdirectory A with file a1, plus file r1. a1 is queued, A gets
    // index 0, r1 is queued, then R gets index 1.
    for (const auto &child : entry->subdirectories)
        Walk(child, walkIndex);
    for (const auto &file : entry->files) {
        file->state.store(kDeleteEntryQueued);
        queue->Push(std::make_shared<DeleteJobFileTask>(*this, observer, serverRoot, file));
    }
    // walkIndex always equals the entry's position in byWalkIndex, because both grow together.
    entry->walkIndex = walkIndex++;
    byWalkIndex.push_back(entry);
    // Only empty directories are pushed now. In the example, A is queued once a1 is deleted, and R
    // is queued once both r1 and A are gone.
    if (entry->openChildren == 0)
        PushDirectory(entry);
}

void ServerDeleteJob::PushDirectory(const std::shared_ptr<DeleteJobDirectoryEntry> &entry)
{
    entry->state.store(kDeleteEntryQueued);
    queue->Push(std::make_shared<DeleteJobDirectoryTask>(*this, observer, serverRoot, entry));
}

void ServerDeleteJob::NoteDeleted(DeleteJobDirectoryEntry *parent)
{
    // Several workers may report at once, so the append is locked.
    std::lock_guard lock(finishedMutex);
    finished.push_back(parent);
}

void ServerDeleteJob::OnTaskFinished()
{
    // Cleared before the swap, so the workers get back an empty vector that keeps its capacity.
    taken.clear();
    {
        std::lock_guard lock(finishedMutex);
        // Only the swap is locked; the counting below runs unlocked on the dispatcher.
        taken.swap(finished);
    }
    // The directories emptied now, pushed in walk order as a walk over the whole tree would.
    std::vector<uint32_t> emptied;
    for (DeleteJobDirectoryEntry *parent : taken) {
        // Null is the root's report. The waiting-state test keeps a directory that is already
        // queued from being queued again.
        if (parent && --parent->openChildren == 0 && parent->state.load() == kDeleteEntryWaiting)
            emptied.push_back(parent->walkIndex);
    }
    // Sorting by walk index makes the push order match a full post-order walk, whatever order the
    // tasks finished in.
    std::sort(emptied.begin(), emptied.end());
    for (uint32_t index : emptied)
        PushDirectory(byWalkIndex[index]);
}

void RunDeleteServerDirectoryTask(const std::shared_ptr<FTPSessionPool> &pool,
                                  const std::string &serverRoot,
                                  const std::shared_ptr<ServerDirectoryNode> &directory,
                                  ProgressObserver *observer)
{
    // Checked before anything is collected or any connection is used: an opaque root fails at once
    // with its path.
    if (IsOpaqueEntry(*directory))
        throw TaskFTPException(kTaskErrorDirectoryNotAccessed,
                               JoinServerPath(serverRoot, ServerPathOfTreeNode(*directory)));
    ServerDeleteJob job(pool, serverRoot, CollectSubtree(directory), observer);
    job.Run();
}

} // namespace mirsand
