#pragma once

// Carries out an upload plan on the server through a task queue: decides which plan item may be
// worked on next and queues one task per item. The ordering rules are strict:
// - every deletion of the plan has finished before any creation or upload starts;
// - a directory is removed only after everything below it is gone;
// - a directory is made before anything inside it, and a directory to make that does not take
//   part in the run is not entered at all.
// With one connection the tasks run in the order of a walk over the plan repeated after every
// finished task: deletions in depth-first order, each directory after its contents; then
// creations and uploads, directories before their contents, each directory's subdirectories
// before its files. The job reaches that order without walking the plan again: it keeps counts
// of the deletions still open below each directory and hears which items finished, so a run
// costs a fixed amount per item however large the plan.
//
// The windowed program's job also keeps its server tree true to the server: once every task of
// a directory has finished it lists the directory again (FinishDirectoryTask); after the run it
// checks these fresh listings, failing with task error 30 when the server holds anything the
// plan does not predict, and completes the fresh file times. The server tree itself, which the
// window shows while the job runs, is rebuilt from them only by AdoptServerTree, on the UI
// thread once Run has returned. The console's job does none of this; it lists only the
// directories that received a name the server may store under another (StoredNames.h), to fail
// when it did.
//
// A deletion whose local counterpart exists when its turn comes is not made (UploadTasks.h):
// the item is kept on the server, and so is every directory above it that the plan removes.
// The rest of the run goes on. The windowed program's job then checks nothing and has no
// server tree to adopt, since the server no longer holds what the plan predicts.

#include "base/TextHelpers.h"
#include "engine/compare/UploadPlan.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/ConnectionSource.h"
#include "engine/tasks/TaskQueue.h"
#include "engine/tasks/TaskQueueListener.h"
#include "engine/trees/TreeNodes.h"
#include "engine/upload/UploadTasks.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand {

class FTPSessionPool;
class ProgressObserver;

class UploadJob : public TaskQueueListener
{
public:
    // After a successful windowed run: completes the times of what the fresh listings brought.
    // The directories are the job's own nodes, each standing for a directory of the server tree
    // (same name and parent) and holding only the fresh files and new directories.
    using ServerTimeCompletion =
        std::function<void(const std::vector<std::shared_ptr<ServerDirectoryNode>> &)>;

    // The job on the session pool. updateServerTree: set by the windowed program, clear by the
    // console. planRoot may be empty (nothing to do). observer may be null.
    UploadJob(std::shared_ptr<FTPSessionPool> pool, std::shared_ptr<ServerTimeInfo> serverTimeInfo,
              std::string serverRoot, std::string localRoot,
              std::shared_ptr<DirectoryPlanItem> planRoot, ProgressObserver *observer,
              bool updateServerTree);
    // The same job on any connection source; the time completion stands in for the pool's.
    UploadJob(std::shared_ptr<ConnectionSource> source, ServerTimeCompletion completeServerTimes,
              std::shared_ptr<ServerTimeInfo> serverTimeInfo, std::string serverRoot,
              std::string localRoot, std::shared_ptr<DirectoryPlanItem> planRoot,
              ProgressObserver *observer, bool updateServerTree);
    ~UploadJob() override;
    UploadJob(const UploadJob &) = delete;
    UploadJob &operator=(const UploadJob &) = delete;

    // Carries out the plan on the caller's thread and returns when everything is done. Throws
    // the first TaskException of the run, TaskFTPException 0 when stopped, or TaskFTPException
    // 30 from the final check (windowed program). Run never changes the server tree. A job on
    // the pool first checks every name of the plan against the encoding the sessions speak: one
    // they cannot carry fails the run (task error 22) before anything is sent. A job runs once.
    // After a run that kept a deletion (KeptDeletions) the windowed job does no final check,
    // completes no times and adopts nothing: the caller lists the server again.
    void Run();
    // How many deletions the run kept on the server so far (dispatcher thread, or after Run).
    size_t KeptDeletions() const { return keptDeletions; }
    // Windowed program, after Run returned normally: rebuilds the server tree below the plan's
    // root directory from the checked listings. Call it on the thread that owns the tree.
    void AdoptServerTree() noexcept;

    // The queue's listener: queues what the finished tasks made possible.
    void OnTaskFinished() override;

private:
    static constexpr uint32_t kNoDirectory = UINT32_MAX;

    // The job's bookkeeping of one directory item; index 0 is the plan root.
    struct DirectoryRecord
    {
        // Records are numbered in the order of the creation walk (a directory before
        // everything below it), so the directories below one are the records from its own
        // index + 1 up to end, and its children are found by hopping from end to end.
        std::shared_ptr<DirectoryPlanItem> item;
        uint32_t parent = kNoDirectory;
        uint32_t end = 0;
        uint32_t walkEnd = 0; // its place in the deletion walk (after everything below it)
        // Deletions below the directory not yet finished, counted per child: a file or
        // directory to delete counts until it is done, any other subdirectory while something
        // below it is open. A directory to delete may go when this is 0.
        uint32_t openBelow = 0;
        bool removed = false; // it takes part in the run and is to be deleted
        bool holdsKept = false; // a deletion below it was kept: it is not removed either
    };

    // What a finished task did, as the job hears it.
    enum class FinishedKind : uint8_t
    {
        FileDeleted,
        DirectoryRemoved,
        DirectoryMade,
        FileUploaded,
    };
    // What the job needs to know of each kind: whether the item is a file (the report names the
    // record of its directory, not one of its own) and whether it was a deletion. In the order
    // of FinishedKind.
    struct FinishedKindTraits
    {
        bool file;
        bool deletion;
    };
    static constexpr FinishedKindTraits kFinishedKindTraits[] = {
        {true, true},   // FileDeleted
        {false, true},  // DirectoryRemoved
        {false, false}, // DirectoryMade
        {true, false},  // FileUploaded
    };
    struct FinishedItem
    {
        FinishedKind kind;
        uint32_t directory; // the record of a directory task's item, of a file task's parent
        bool kept = false;  // a deletion not made: the item stays on the server
    };
    // A step for a directory that a finished task may have made possible.
    enum class DueStepKind : uint8_t
    {
        Completion, // list it again (once all its counted tasks are done)
        Removal,    // remove it (once nothing below it is left to delete)
    };
    struct DueStep
    {
        uint32_t walkEnd; // the directory's place in the deletion walk
        DueStepKind kind; // at the same place, its completion comes before its removal
        uint32_t directory;
    };
    // What the final check found for one directory: taken over into the server tree only once
    // every directory has passed.
    struct Adoption
    {
        std::shared_ptr<ServerDirectoryNode> directory;
        bool relisted; // its contents are replaced by the two lists
        std::vector<std::shared_ptr<ServerFileNode>> files;
        std::vector<std::shared_ptr<ServerDirectoryNode>> subdirectories;
        bool fresh = false; // the directory is new from a listing, not a node of the tree
    };
    class ReportingTask;

    // Console: lists once every directory into which the run sent a name the server may store
    // under another (StoredNames.h) and fails when it did.
    void CheckNamesServerMayChange();
    uint32_t RecordDirectories(const std::shared_ptr<DirectoryPlanItem> &item, uint32_t parent,
                               uint32_t &walkEnd);
    void CountChildTasks(DirectoryPlanItem &item);
    void StartDeletions(uint32_t directory);
    void StartCreations(uint32_t directory);
    void PushRemoval(uint32_t directory);
    void PushCompletionWhenDue(uint32_t directory);
    void NoteFinished(FinishedItem finished);
    DueStep DueStepOf(DueStepKind kind, uint32_t directory) const;
    // A finished deletion in the directory: closes it there, and further up where a directory
    // has nothing open below it any more; a directory to delete that this leaves empty is due
    // for removal.
    void CloseDeletion(uint32_t directory, bool kept, std::vector<DueStep> &due);
    // Checks the fresh listings below the directory (task error 30 at the first difference),
    // fills the new directories and gives the fresh nodes their parents; what the tree's own
    // directories are to hold waits in pendingAdoptions for AdoptServerTree. Returns the nodes that
    // hold what is fresh, for the time completion.
    std::vector<std::shared_ptr<ServerDirectoryNode>>
    ReconcileServerTree(DirectoryPlanItem &item,
                        const std::shared_ptr<ServerDirectoryNode> &directory);
    // Compares the fresh listings below the item with the known tree and the plan, changing
    // nothing; throws task error 30 at the first difference. Appends what to take over.
    void CheckServerListings(const DirectoryPlanItem &item,
                             const std::shared_ptr<ServerDirectoryNode> &directory,
                             std::vector<Adoption> &adoptions) const;

    std::shared_ptr<ConnectionSource> source;
    ServerTimeCompletion completeServerTimes;
    // The encoding the plan's names are checked against before the first change; a job on a
    // source other than the pool checks nothing.
    std::function<TextEncoding()> nameEncoding;
    std::shared_ptr<ServerTimeInfo> serverTimeInfo;
    std::string serverRoot;
    std::string localRoot;
    std::shared_ptr<DirectoryPlanItem> planRoot;
    bool updateServerTree;
    ProgressObserver *progressObserver; // not owned, may be null
    std::unique_ptr<TaskQueue> queue;   // made by Run
    // Made by Run when an upload can show that the server's times are off (ServerTime.h).
    std::shared_ptr<ServerClockCheck> clockCheck;

    std::vector<DirectoryRecord> directories;
    uint32_t openDeletions = 0; // deletions of the whole plan not yet finished
    size_t keptDeletions = 0;   // deletions finished by keeping the item
    bool creating = false;      // the creation walk has started

    std::mutex finishedMutex; // guards finished: filled by the workers, taken by the dispatcher
    std::vector<FinishedItem> finished;
    std::vector<Adoption> pendingAdoptions; // checked, for AdoptServerTree
    bool checked = false;                   // Run ended normally with a server tree to rebuild
};

// The items of a run's plan whose deletion was kept (state Kept), in the order of the deletion
// walk: a directory after what is inside it.
std::vector<std::shared_ptr<PlanItem>> CollectKeptDeletions(const DirectoryPlanItem &root);

// The files a run with copied times uploaded without their time (CanCopyFileTime: dated before
// 1970), in plan order: they keep the time of their upload on the server.
std::vector<std::shared_ptr<FilePlanItem>> CollectTimesNotCopied(const DirectoryPlanItem &root);

} // namespace mirsand
