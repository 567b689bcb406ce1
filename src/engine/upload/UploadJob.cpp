#include "engine/upload/UploadJob.h"

#include "engine/server/ServerTime.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/upload/ServerNameEncoding.h"
#include "engine/upload/UploadTasks.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace mirsand {

namespace {

bool TakesPart(const PlanItem &item)
{
    return item.included && !item.skip;
}

ModelAction ActionOf(const PlanItem &item)
{
    return item.modelNode->action;
}

[[noreturn]] void ServerContentChanged()
{
    throw TaskFTPException(kTaskErrorServerContentChanged);
}

void CollectKeptDeletionsInto(const DirectoryPlanItem &directory,
                              std::vector<std::shared_ptr<PlanItem>> &kept)
{
    for (const std::shared_ptr<DirectoryPlanItem> &subdirectory : directory.subdirectories) {
        CollectKeptDeletionsInto(*subdirectory, kept);
        if (subdirectory->state.load() == PlanItemState::Kept)
            kept.push_back(subdirectory);
    }
    for (const std::shared_ptr<FilePlanItem> &file : directory.files) {
        if (file->state.load() == PlanItemState::Kept)
            kept.push_back(file);
    }
}

} // namespace

// Runs one of the task kinds and, when it succeeded, tells the job which item finished: the
// queue's listener hears only that something finished, and walking the plan to find out what
// would cost the whole plan per task.
class UploadJob::ReportingTask : public UploadTask
{
public:
    ReportingTask(UploadJob &owner, std::shared_ptr<UploadTask> task,
                  std::shared_ptr<PlanItem> planItem, FinishedItem report)
        : job(owner)
        , inner(std::move(task))
        , item(std::move(planItem))
        , finishedItem(report)
    {}

    void ExecuteOn(ServerOperations &server) override
    {
        inner->ExecuteOn(server);
        FinishedItem finished = finishedItem;
        finished.kept = item->state.load() == PlanItemState::Kept;
        job.NoteFinished(finished);
    }

private:
    UploadJob &job; // outlives its queue and so every task
    std::shared_ptr<UploadTask> inner;
    std::shared_ptr<PlanItem> item;
    FinishedItem finishedItem;
};

UploadJob::UploadJob(std::shared_ptr<FTPSessionPool> pool, std::shared_ptr<ServerTimeInfo> timeInfo,
                     std::string server, std::string local, std::shared_ptr<DirectoryPlanItem> root,
                     ProgressObserver *observer, bool updateTree)
    : UploadJob(MakePoolConnectionSource(pool), nullptr, std::move(timeInfo), std::move(server),
                std::move(local), std::move(root), observer, updateTree)
{
    completeServerTimes = [this,
                           pool](const std::vector<std::shared_ptr<ServerDirectoryNode>> &holders) {
        ScheduleServerTimeFixups(pool, *serverTimeInfo, serverRoot, holders, progressObserver);
    };
    nameEncoding = [pool] { return PoolNameEncoding(*pool); };
}

UploadJob::UploadJob(std::shared_ptr<ConnectionSource> connectionSource,
                     ServerTimeCompletion completion, std::shared_ptr<ServerTimeInfo> timeInfo,
                     std::string server, std::string local, std::shared_ptr<DirectoryPlanItem> root,
                     ProgressObserver *observer, bool updateTree)
    : source(std::move(connectionSource))
    , completeServerTimes(std::move(completion))
    , serverTimeInfo(std::move(timeInfo))
    , serverRoot(std::move(server))
    , localRoot(std::move(local))
    , planRoot(std::move(root))
    , updateServerTree(updateTree)
    , progressObserver(observer)
{
    if (!source || !serverTimeInfo)
        throw std::invalid_argument("an upload job needs a connection source and time information");
}

UploadJob::~UploadJob() = default;

void UploadJob::Run()
{
    if (queue)
        throw std::logic_error("an upload job runs once");
    queue = MakeTaskQueue(source, this);
    if (!planRoot)
        return;
    if (ChecksServerClockAfterUpload(*serverTimeInfo))
        clockCheck = std::make_shared<ServerClockCheck>();
    // A name the sessions cannot send would fail its upload only after every deletion of the
    // plan had been carried out: the run fails before the first change instead.
    if (nameEncoding)
        CheckPlanNames(*planRoot, serverRoot, nameEncoding());
    if (updateServerTree)
        CountChildTasks(*planRoot);
    uint32_t walkEnd = 0;
    RecordDirectories(planRoot, kNoDirectory, walkEnd);

    StartDeletions(0);
    if (openDeletions == 0) {
        creating = true;
        StartCreations(0);
    }
    queue->Run();
    // Every deletion was queued and finished, or the run would have failed; anything else is
    // a fault here, and must not pass for a completed upload.
    if (openDeletions != 0 || !creating)
        throw TaskFTPException(kTaskErrorInternal);
    // A server whose reported times are off (MDTM on its local clock) is read with the
    // difference from now on: by the time completion below, and by every later listing of the
    // pool.
    if (clockCheck && clockCheck->differenceMinutes.load() != 0)
        serverTimeInfo->TakeClockDifference(clockCheck->differenceMinutes.load());

    // A kept deletion leaves on the server what the plan removes: the final check would fail
    // on it, and what the local disk holds there now is not in the plan either. The caller
    // loads both trees again.
    if (!updateServerTree || keptDeletions != 0)
        return;
    const std::shared_ptr<ServerDirectoryNode> serverDirectory =
        planRoot->DirectoryNode()->serverDirectory;
    // The top of every plan exists on the server, so its comparison node has a server side.
    if (!serverDirectory)
        throw TaskFTPException(kTaskErrorInternal);
    const std::vector<std::shared_ptr<ServerDirectoryNode>> fresh =
        ReconcileServerTree(*planRoot, serverDirectory);
    if (completeServerTimes)
        completeServerTimes(fresh);
    checked = true;
}

void UploadJob::AdoptServerTree() noexcept
{
    if (!checked)
        return;
    checked = false;
    for (Adoption &adoption : pendingAdoptions) {
        if (adoption.fresh)
            continue; // filled by the run already
        adoption.directory->listed = true;
        if (!adoption.relisted)
            continue;
        for (const std::shared_ptr<ServerDirectoryNode> &subdirectory : adoption.subdirectories)
            subdirectory->parent = adoption.directory;
        adoption.directory->files = std::move(adoption.files);
        adoption.directory->subdirectories = std::move(adoption.subdirectories);
    }
    pendingAdoptions.clear();
}

uint32_t UploadJob::RecordDirectories(const std::shared_ptr<DirectoryPlanItem> &item,
                                      uint32_t parent, uint32_t &walkEnd)
{
    const auto index = static_cast<uint32_t>(directories.size());
    directories.push_back({});
    directories[index].item = item;
    directories[index].parent = parent;
    for (const std::shared_ptr<DirectoryPlanItem> &subdirectory : item->subdirectories)
        RecordDirectories(subdirectory, index, walkEnd);
    DirectoryRecord &record = directories[index];
    record.end = static_cast<uint32_t>(directories.size());
    record.walkEnd = walkEnd++;
    // The root of the plan is never removed.
    record.removed =
        parent != kNoDirectory && TakesPart(*item) && ActionOf(*item) == ModelAction::Delete;
    return index;
}

void UploadJob::CountChildTasks(DirectoryPlanItem &item)
{
    // A directory that goes away with its contents is not listed again.
    const bool removed =
        TakesPart(item) && ActionOf(item) == ModelAction::Delete && item.parent.lock() != nullptr;
    if (!removed) {
        for (const std::shared_ptr<DirectoryPlanItem> &subdirectory : item.subdirectories) {
            // Subdirectories with a task of their own (MKD or RMD).
            if (TakesPart(*subdirectory) && ActionOf(*subdirectory) != ModelAction::Upload)
                ++item.childTaskCount;
        }
        for (const std::shared_ptr<FilePlanItem> &file : item.files) {
            if (TakesPart(*file))
                ++item.childTaskCount;
        }
    }
    for (const std::shared_ptr<DirectoryPlanItem> &subdirectory : item.subdirectories)
        CountChildTasks(*subdirectory);
}

void UploadJob::StartDeletions(uint32_t directory)
{
    // Depth first: whatever is below a child is queued before the child itself may go.
    for (uint32_t child = directory + 1; child < directories[directory].end;
         child = directories[child].end) {
        StartDeletions(child);
        if (directories[child].removed) {
            ++directories[directory].openBelow;
            ++openDeletions;
            if (directories[child].openBelow == 0)
                PushRemoval(child);
        } else if (directories[child].openBelow != 0) {
            ++directories[directory].openBelow;
        }
    }
    for (const std::shared_ptr<FilePlanItem> &file : directories[directory].item->files) {
        if (!TakesPart(*file) || ActionOf(*file) != ModelAction::Delete)
            continue;
        ++directories[directory].openBelow;
        ++openDeletions;
        file->state.store(PlanItemState::Queued);
        queue->Push(std::make_shared<ReportingTask>(
            *this, MakeDeleteServerFileTask(progressObserver, serverRoot, localRoot, file), file,
            FinishedItem{FinishedKind::FileDeleted, directory}));
    }
}

void UploadJob::StartCreations(uint32_t directory)
{
    for (uint32_t child = directory + 1; child < directories[directory].end;
         child = directories[child].end) {
        const std::shared_ptr<DirectoryPlanItem> &item = directories[child].item;
        const ModelAction action = ActionOf(*item);
        if (action == ModelAction::Create) {
            // Entered once its MKD has finished; never when it does not take part.
            if (TakesPart(*item) && item->state.load() == PlanItemState::Pending) {
                item->state.store(PlanItemState::Queued);
                queue->Push(std::make_shared<ReportingTask>(
                    *this, MakeMakeServerDirectoryTask(progressObserver, serverRoot, item), item,
                    FinishedItem{FinishedKind::DirectoryMade, child}));
            }
        } else if (action != ModelAction::Delete) {
            // A directory to delete holds nothing but deletions, all finished by now.
            StartCreations(child);
        }
    }
    const bool copyFileTimes = serverTimeInfo->copyFileTimes;
    const int32_t timeCorrection = serverTimeInfo->timeCorrection;
    for (const std::shared_ptr<FilePlanItem> &file : directories[directory].item->files) {
        const ModelAction action = ActionOf(*file);
        if (!TakesPart(*file) || (action != ModelAction::Create && action != ModelAction::Upload) ||
            file->state.load() != PlanItemState::Pending)
            continue;
        file->state.store(PlanItemState::Queued);
        queue->Push(std::make_shared<ReportingTask>(
            *this,
            MakeUploadFileTask(progressObserver, serverRoot, localRoot, file, copyFileTimes,
                               timeCorrection, clockCheck),
            file, FinishedItem{FinishedKind::FileUploaded, directory}));
    }
}

void UploadJob::PushRemoval(uint32_t directory)
{
    const DirectoryRecord &record = directories[directory];
    const std::shared_ptr<DirectoryPlanItem> &item = record.item;
    if (item->state.load() != PlanItemState::Pending)
        return;
    item->state.store(PlanItemState::Queued);
    queue->Push(std::make_shared<ReportingTask>(
        *this,
        MakeRemoveServerDirectoryTask(progressObserver, serverRoot, localRoot, item,
                                      record.holdsKept),
        item, FinishedItem{FinishedKind::DirectoryRemoved, directory}));
}

void UploadJob::PushCompletionWhenDue(uint32_t directory)
{
    DirectoryPlanItem &item = *directories[directory].item;
    if (item.childTaskCount == 0 || item.completionQueued ||
        item.finishedChildTasks.load() != item.childTaskCount)
        return;
    item.completionQueued = true;
    queue->Push(MakeFinishDirectoryTask(progressObserver, serverRoot, directories[directory].item,
                                        serverTimeInfo->timeSource));
}

void UploadJob::NoteFinished(FinishedItem item)
{
    std::lock_guard lock(finishedMutex);
    finished.push_back(item);
}

void UploadJob::OnTaskFinished()
{
    std::vector<FinishedItem> reports;
    {
        std::lock_guard lock(finishedMutex);
        reports.swap(finished);
    }

    // What became possible, taken in the order of the deletion walk: a directory's completion
    // comes right after everything below it, its removal right after its completion.
    std::vector<DueStep> due;
    std::vector<uint32_t> made;
    const auto dueStep = [this](DueStepKind kind, uint32_t directory) {
        return DueStep{directories[directory].walkEnd, kind, directory};
    };
    for (const FinishedItem &report : reports) {
        const uint32_t parent =
            report.kind == FinishedKind::FileDeleted || report.kind == FinishedKind::FileUploaded
                ? report.directory
                : directories[report.directory].parent;
        if (report.kind == FinishedKind::FileDeleted ||
            report.kind == FinishedKind::DirectoryRemoved) {
            --openDeletions;
            if (report.kept) {
                // Its directory stays too: it is not empty on the server.
                ++keptDeletions;
                directories[parent].holdsKept = true;
            }
            // Close the deletion in its directory, and further up where a directory has
            // nothing open below it any more.
            for (uint32_t directory = parent; directory != kNoDirectory;
                 directory = directories[directory].parent) {
                DirectoryRecord &record = directories[directory];
                if (--record.openBelow != 0)
                    break;
                if (record.removed) {
                    due.push_back(dueStep(DueStepKind::Removal, directory));
                    break;
                }
            }
        } else if (report.kind == FinishedKind::DirectoryMade) {
            made.push_back(report.directory);
        }
        if (updateServerTree && parent != kNoDirectory)
            due.push_back(dueStep(DueStepKind::Completion, parent));
    }

    std::sort(due.begin(), due.end(), [](const DueStep &a, const DueStep &b) {
        return std::tie(a.walkEnd, a.kind) < std::tie(b.walkEnd, b.kind);
    });
    for (const DueStep &step : due) {
        if (step.kind == DueStepKind::Removal)
            PushRemoval(step.directory);
        else
            PushCompletionWhenDue(step.directory);
    }
    if (!creating) {
        if (openDeletions == 0) {
            creating = true;
            StartCreations(0);
        }
        return;
    }
    // Directories entered in the order of the creation walk: one subtree after the other.
    std::sort(made.begin(), made.end());
    for (const uint32_t directory : made)
        StartCreations(directory);
}

std::vector<std::shared_ptr<ServerDirectoryNode>>
UploadJob::ReconcileServerTree(DirectoryPlanItem &item,
                               const std::shared_ptr<ServerDirectoryNode> &directory)
{
    // Everything is checked before anything is taken over, so a difference found anywhere
    // leaves the whole tree as it was.
    pendingAdoptions.clear();
    CheckServerListings(item, directory, pendingAdoptions);

    // Only nodes of the job's own are written here: the fresh files and directories, and for
    // each directory of the tree a holder with its name and parent that carries what is fresh
    // in it to the time completion. The adoptions come parent first, so a new directory is
    // known as such before its own adoption.
    std::vector<std::shared_ptr<ServerDirectoryNode>> holders;
    std::unordered_set<const ServerDirectoryNode *> freshDirectories;
    for (Adoption &adoption : pendingAdoptions) {
        adoption.fresh = freshDirectories.count(adoption.directory.get()) != 0;
        if (adoption.fresh)
            adoption.directory->listed = true;
        if (!adoption.relisted)
            continue;
        std::unordered_set<const ServerDirectoryNode *> kept;
        for (const std::shared_ptr<ServerDirectoryNode> &known : adoption.directory->subdirectories)
            kept.insert(known.get());
        std::shared_ptr<ServerDirectoryNode> holder;
        if (!adoption.fresh) {
            holder = MakeListingStandIn(*adoption.directory);
            holder->listed = true;
            holders.push_back(holder);
        }
        for (const std::shared_ptr<ServerFileNode> &file : adoption.files) {
            file->parent = adoption.directory;
            if (holder)
                holder->files.push_back(file);
        }
        for (const std::shared_ptr<ServerDirectoryNode> &subdirectory : adoption.subdirectories) {
            if (kept.count(subdirectory.get()) != 0)
                continue;
            freshDirectories.insert(subdirectory.get());
            subdirectory->parent = adoption.directory;
            if (holder)
                holder->subdirectories.push_back(subdirectory);
        }
        if (adoption.fresh) {
            adoption.directory->files = std::move(adoption.files);
            adoption.directory->subdirectories = std::move(adoption.subdirectories);
        }
    }
    return holders;
}

void UploadJob::CheckServerListings(const DirectoryPlanItem &item,
                                    const std::shared_ptr<ServerDirectoryNode> &directory,
                                    std::vector<Adoption> &adoptions) const
{
    // Its place, not a reference: the checks below append the adoptions of subdirectories.
    const size_t own = adoptions.size();
    adoptions.push_back({directory, false, {}, {}});
    if (item.childTaskCount == 0) {
        // Nothing was listed again here: the known contents stand, and directories below that
        // exist on the server may have been.
        if (item.DirectoryNode()->serverDirectory) {
            for (const std::shared_ptr<DirectoryPlanItem> &child : item.subdirectories) {
                if (const auto &childDirectory = child->DirectoryNode()->serverDirectory)
                    CheckServerListings(*child, childDirectory, adoptions);
            }
        }
        return;
    }

    // Files: the fresh listing must hold exactly the files known before, plus the uploaded
    // ones, less the deleted ones.
    std::unordered_set<std::string> expected;
    for (const std::shared_ptr<ServerFileNode> &file : directory->files)
        expected.insert(file->name);
    for (const std::shared_ptr<FilePlanItem> &file : item.files) {
        if (!TakesPart(*file))
            continue;
        const ModelAction action = ActionOf(*file);
        if (action == ModelAction::Create || action == ModelAction::Upload)
            expected.insert(file->modelNode->serverName);
        else if (action == ModelAction::Delete)
            expected.erase(file->modelNode->serverName);
    }
    std::vector<std::shared_ptr<ServerFileNode>> files;
    for (const std::shared_ptr<ServerFileNode> &file : item.serverListings.files) {
        if (expected.erase(file->name) == 0)
            ServerContentChanged();
        files.push_back(file);
    }
    if (!expected.empty())
        ServerContentChanged();

    // Directories: known ones keep their nodes and subtrees, new ones come from the fresh
    // listing.
    std::unordered_map<std::string, std::shared_ptr<ServerDirectoryNode>> old;
    for (const std::shared_ptr<ServerDirectoryNode> &subdirectory : directory->subdirectories)
        old.emplace(subdirectory->name, subdirectory);
    std::vector<std::shared_ptr<ServerDirectoryNode>> subdirectories;
    const auto &freshList = item.serverListings.directories;
    std::unordered_map<std::string, size_t> fresh; // name -> place in the fresh listing
    for (size_t i = 0; i < freshList.size(); ++i)
        fresh.emplace(freshList[i]->name, i);
    std::vector<bool> freshTaken(freshList.size(), false);

    const auto keepOld = [&](const DirectoryPlanItem *child, const std::string &name,
                             size_t freshIndex) {
        const auto known = old.find(name);
        if (known->second->isLink != freshList[freshIndex]->isLink ||
            known->second->isUnknownType != freshList[freshIndex]->isUnknownType)
            ServerContentChanged();
        std::shared_ptr<ServerDirectoryNode> node = known->second;
        old.erase(known);
        freshTaken[freshIndex] = true;
        subdirectories.push_back(node);
        if (child)
            CheckServerListings(*child, node, adoptions);
    };

    for (const std::shared_ptr<DirectoryPlanItem> &child : item.subdirectories) {
        const std::string &name = child->modelNode->serverName;
        const bool inOld = old.count(name) != 0;
        const auto freshPlace = fresh.find(name);
        const bool inFresh = freshPlace != fresh.end() && !freshTaken[freshPlace->second];
        const ModelAction action = ActionOf(*child);
        if (!TakesPart(*child)) {
            if (inOld != inFresh)
                ServerContentChanged();
            if (inOld)
                keepOld(child.get(), name, freshPlace->second);
        } else if (!inOld) {
            if (action != ModelAction::Create || !inFresh)
                ServerContentChanged();
            const std::shared_ptr<ServerDirectoryNode> &node = freshList[freshPlace->second];
            freshTaken[freshPlace->second] = true;
            subdirectories.push_back(node);
            CheckServerListings(*child, node, adoptions);
        } else if (!inFresh) {
            if (action != ModelAction::Delete)
                ServerContentChanged();
            old.erase(name);
        } else {
            // Still there: a directory the run removed must not be.
            if (action == ModelAction::Delete)
                ServerContentChanged();
            keepOld(child.get(), name, freshPlace->second);
        }
    }
    // Directories the plan says nothing about must be the ones known before.
    for (size_t i = 0; i < freshList.size(); ++i) {
        if (freshTaken[i])
            continue;
        if (old.count(freshList[i]->name) == 0)
            ServerContentChanged();
        keepOld(nullptr, freshList[i]->name, i);
    }
    if (!old.empty())
        ServerContentChanged();

    Adoption &adoption = adoptions[own];
    adoption.relisted = true;
    adoption.files = std::move(files);
    adoption.subdirectories = std::move(subdirectories);
}

std::vector<std::shared_ptr<PlanItem>> CollectKeptDeletions(const DirectoryPlanItem &root)
{
    std::vector<std::shared_ptr<PlanItem>> kept;
    CollectKeptDeletionsInto(root, kept);
    return kept;
}

} // namespace mirsand
