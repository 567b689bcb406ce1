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
// rebuilds the server tree from these fresh listings, failing with task error 30 when the
// server holds anything the plan does not predict, and completes the fresh file times. The
// console's job does none of this.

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
    // After a successful windowed run: completes the times of the rebuilt server tree below
    // the plan's root directory.
    using ServerTimeCompletion = std::function<void(const std::shared_ptr<ServerDirectoryNode> &)>;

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
    // 30 from the final check (windowed program). After a failing task or a failed final check
    // the server tree is exactly as it was before the run; only a failure while completing the
    // times, after the check passed, leaves it holding the new contents with times missing.
    // A job runs once.
    void Run();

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
    };

    // What a finished task did, as the job hears it.
    enum class FinishedKind : uint8_t
    {
        FileDeleted,
        DirectoryRemoved,
        DirectoryMade,
        FileUploaded,
    };
    struct FinishedItem
    {
        FinishedKind kind;
        uint32_t directory; // the record of a directory task's item, of a file task's parent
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
    };
    class ReportingTask;

    uint32_t RecordDirectories(const std::shared_ptr<DirectoryPlanItem> &item, uint32_t parent,
                               uint32_t &walkEnd);
    void CountChildTasks(DirectoryPlanItem &item);
    void StartDeletions(uint32_t directory);
    void StartCreations(uint32_t directory);
    void PushRemoval(uint32_t directory);
    void PushCompletionWhenDue(uint32_t directory);
    void NoteFinished(FinishedItem finished);
    // Rebuilds the server tree below the directory from the fresh listings, or throws task
    // error 30 and leaves it exactly as it was.
    void ReconcileServerTree(DirectoryPlanItem &item,
                             const std::shared_ptr<ServerDirectoryNode> &directory);
    // Compares the fresh listings below the item with the known tree and the plan, changing
    // nothing; throws task error 30 at the first difference. Appends what to take over.
    void CheckServerListings(const DirectoryPlanItem &item,
                             const std::shared_ptr<ServerDirectoryNode> &directory,
                             std::vector<Adoption> &adoptions) const;
    static void AdoptServerListings(std::vector<Adoption> &adoptions) noexcept;

    std::shared_ptr<ConnectionSource> source;
    ServerTimeCompletion completeServerTimes;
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
    bool creating = false;      // the creation walk has started

    std::mutex finishedMutex; // guards finished: filled by the workers, taken by the dispatcher
    std::vector<FinishedItem> finished;
};

} // namespace mirsand
