#include "engine/upload/UploadJob.h"

#include "engine/compare/SyncActions.h"
#include "engine/server/ServerTime.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/upload/ServerNameEncoding.h"
#include "engine/upload/StoredNames.h"
#include "engine/upload/UploadTasks.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

// The files of a directory listed again: the fresh listing must hold exactly the files known
// before, plus the uploaded ones, less the deleted ones. Returns the listed files.
std::vector<std::shared_ptr<ServerFileNode>> CheckListedFiles(const DirectoryPlanItem &item,
                                                              const ServerDirectoryNode &directory)
{
    std::unordered_set<std::string> expected;
    for (const std::shared_ptr<ServerFileNode> &file : directory.files)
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
    return files;
}

// What the run did to a subdirectory of a directory it listed again.
enum class DirectoryRole : uint8_t
{
    Untouched, // not in the plan, or left out of the run
    Made,
    Removed,
    Entered, // it takes part for what changes below it
};

DirectoryRole RoleOf(const DirectoryPlanItem &child)
{
    if (!TakesPart(child))
        return DirectoryRole::Untouched;
    switch (ActionOf(child)) {
    case ModelAction::Create:
        return DirectoryRole::Made;
    case ModelAction::Delete:
        return DirectoryRole::Removed;
    default:
        return DirectoryRole::Entered;
    }
}

// What the final check makes of one subdirectory name.
enum class ListedDirectoryOutcome : uint8_t
{
    Absent,     // on neither side: nothing to take
    KeepKnown,  // the known node stays with its subtree; the listed entry must be of its kind
    TakeListed, // the listed node comes in as new
    Gone,       // the known node goes
    Changed,    // the server holds what the plan does not predict: task error 30
};

struct ListedDirectoryCase
{
    DirectoryRole role;
    bool known;  // in the server tree as loaded before the run
    bool listed; // in the directory's fresh listing
    ListedDirectoryOutcome outcome;
};

// Every case, in the order OutcomeOf reads them.
constexpr ListedDirectoryCase kListedDirectoryCases[] = {
    // The server must hold what it held.
    {DirectoryRole::Untouched, false, false, ListedDirectoryOutcome::Absent},
    {DirectoryRole::Untouched, false, true, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Untouched, true, false, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Untouched, true, true, ListedDirectoryOutcome::KeepKnown},
    // Made by the run: new in the listing (a node known before stays).
    {DirectoryRole::Made, false, false, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Made, false, true, ListedDirectoryOutcome::TakeListed},
    {DirectoryRole::Made, true, false, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Made, true, true, ListedDirectoryOutcome::KeepKnown},
    // Known before and not there now.
    {DirectoryRole::Removed, false, false, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Removed, false, true, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Removed, true, false, ListedDirectoryOutcome::Gone},
    {DirectoryRole::Removed, true, true, ListedDirectoryOutcome::Changed},
    // Still there.
    {DirectoryRole::Entered, false, false, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Entered, false, true, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Entered, true, false, ListedDirectoryOutcome::Changed},
    {DirectoryRole::Entered, true, true, ListedDirectoryOutcome::KeepKnown},
};

constexpr size_t CaseIndex(DirectoryRole role, bool known, bool listed)
{
    return static_cast<size_t>(role) * 4 + (known ? 2 : 0) + (listed ? 1 : 0);
}

// Whether an outcome only takes what is there: SubdirectoryMatch reads the known node or the
// listed entry on that word alone.
constexpr bool TakesOnlyWhatIsThere(const ListedDirectoryCase &row)
{
    switch (row.outcome) {
    case ListedDirectoryOutcome::Absent:
        return !row.known && !row.listed;
    case ListedDirectoryOutcome::KeepKnown:
        return row.known && row.listed;
    case ListedDirectoryOutcome::TakeListed:
        return row.listed;
    case ListedDirectoryOutcome::Gone:
        return row.known;
    case ListedDirectoryOutcome::Changed:
        return true;
    }
    return false;
}

constexpr bool CasesAreWellFormed()
{
    for (size_t i = 0; i < std::size(kListedDirectoryCases); ++i) {
        const ListedDirectoryCase &row = kListedDirectoryCases[i];
        if (CaseIndex(row.role, row.known, row.listed) != i || !TakesOnlyWhatIsThere(row))
            return false;
    }
    return std::size(kListedDirectoryCases) == CaseIndex(DirectoryRole::Entered, true, true) + 1;
}
static_assert(CasesAreWellFormed(), "one row per case, in index order, taking only what is there");

ListedDirectoryOutcome OutcomeOf(DirectoryRole role, bool known, bool listed)
{
    return kListedDirectoryCases[CaseIndex(role, known, listed)].outcome;
}

// The subdirectories of a directory listed again, matched by name: the nodes known before
// (the loaded server tree) and those of the fresh listing. Each name is settled once; the
// nodes that stand for the directory's subdirectories afterwards collect in order.
class SubdirectoryMatch
{
public:
    SubdirectoryMatch(const std::vector<std::shared_ptr<ServerDirectoryNode>> &knownNodes,
                      const std::vector<std::shared_ptr<ServerDirectoryNode>> &listedNodes)
        : listed(listedNodes)
        , listedTaken(listedNodes.size(), false)
    {
        for (const std::shared_ptr<ServerDirectoryNode> &node : knownNodes)
            known.emplace(node->name, node);
        for (size_t i = 0; i < listed.size(); ++i)
            listedPlaces.emplace(listed[i]->name, i);
    }

    // Settles a subdirectory of the plan. Returns the node whose subtree is checked next (the
    // kept or the listed one), or null.
    std::shared_ptr<ServerDirectoryNode> Settle(DirectoryRole role, const std::string &name)
    {
        const auto place = listedPlaces.find(name);
        const bool listedNow = place != listedPlaces.end() && !listedTaken[place->second];
        return Settle(role, name, listedNow ? place->second : kNotListed);
    }

    // Settles what the plan says nothing about: every listed entry not taken yet, then every
    // known node left.
    void SettleTheRest()
    {
        for (size_t i = 0; i < listed.size(); ++i) {
            if (!listedTaken[i])
                Settle(DirectoryRole::Untouched, listed[i]->name, i);
        }
        while (!known.empty())
            Settle(DirectoryRole::Untouched, known.begin()->first, kNotListed);
    }

    std::vector<std::shared_ptr<ServerDirectoryNode>> TakeSettled() { return std::move(settled); }

private:
    static constexpr size_t kNotListed = SIZE_MAX;

    std::shared_ptr<ServerDirectoryNode> Settle(DirectoryRole role, const std::string &name,
                                                size_t listedPlace)
    {
        const auto knownPlace = known.find(name);
        switch (OutcomeOf(role, knownPlace != known.end(), listedPlace != kNotListed)) {
        case ListedDirectoryOutcome::Absent:
            return nullptr;
        case ListedDirectoryOutcome::Gone:
            known.erase(knownPlace);
            return nullptr;
        case ListedDirectoryOutcome::TakeListed:
            listedTaken[listedPlace] = true;
            settled.push_back(listed[listedPlace]);
            return settled.back();
        case ListedDirectoryOutcome::KeepKnown: {
            const ServerDirectoryNode &entry = *listed[listedPlace];
            if (knownPlace->second->isLink != entry.isLink ||
                knownPlace->second->isUnknownType != entry.isUnknownType)
                ServerContentChanged();
            listedTaken[listedPlace] = true;
            settled.push_back(knownPlace->second);
            known.erase(knownPlace);
            return settled.back();
        }
        case ListedDirectoryOutcome::Changed:
            break;
        }
        ServerContentChanged();
    }

    std::unordered_map<std::string, std::shared_ptr<ServerDirectoryNode>> known;
    const std::vector<std::shared_ptr<ServerDirectoryNode>> &listed;
    std::unordered_map<std::string, size_t> listedPlaces; // name -> its first place in listed
    std::vector<bool> listedTaken;
    std::vector<std::shared_ptr<ServerDirectoryNode>> settled;
};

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
    // A server whose reported times are off (its clock, or MDTM on its local clock) is read
    // with the difference from now on: by the time completion below, and by every later listing
    // of the pool.
    if (clockCheck && clockCheck->differenceMinutes.load() != 0)
        serverTimeInfo->TakeClockDifference(clockCheck->differenceMinutes.load());
    // The windowed program's final check lists every directory the run touched anyway.
    if (!updateServerTree)
        CheckNamesServerMayChange();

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

void UploadJob::CheckNamesServerMayChange()
{
    std::vector<std::shared_ptr<DirectoryPlanItem>> listed;
    for (const DirectoryRecord &record : directories) {
        if (HoldsNameServerMayChange(*record.item))
            listed.push_back(record.item);
    }
    if (listed.empty())
        return;
    // A listing without time queries: only the names are looked at.
    const int32_t timeSource = serverTimeInfo->timeSource == kTimeSourceMlsd
                                   ? int32_t{kTimeSourceMlsd}
                                   : int32_t{kTimeSourceListOnly};
    const std::unique_ptr<TaskQueue> listing = MakeTaskQueue(source, nullptr);
    for (const std::shared_ptr<DirectoryPlanItem> &item : listed)
        listing->Push(MakeFinishDirectoryTask(nullptr, serverRoot, item, timeSource));
    listing->Run();
    for (const std::shared_ptr<DirectoryPlanItem> &item : listed)
        CheckStoredNames(*item, serverRoot);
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

UploadJob::DueStep UploadJob::DueStepOf(DueStepKind kind, uint32_t directory) const
{
    return DueStep{directories[directory].walkEnd, kind, directory};
}

void UploadJob::CloseDeletion(uint32_t directory, bool kept, std::vector<DueStep> &due)
{
    --openDeletions;
    if (kept) {
        // Its directory stays too: it is not empty on the server.
        ++keptDeletions;
        directories[directory].holdsKept = true;
    }
    for (uint32_t open = directory; open != kNoDirectory; open = directories[open].parent) {
        DirectoryRecord &record = directories[open];
        if (--record.openBelow != 0)
            break;
        if (record.removed) {
            due.push_back(DueStepOf(DueStepKind::Removal, open));
            break;
        }
    }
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
    for (const FinishedItem &report : reports) {
        const FinishedKindTraits traits = kFinishedKindTraits[static_cast<size_t>(report.kind)];
        const uint32_t parent =
            traits.file ? report.directory : directories[report.directory].parent;
        if (traits.deletion)
            CloseDeletion(parent, report.kept, due);
        else if (report.kind == FinishedKind::DirectoryMade)
            made.push_back(report.directory);
        if (updateServerTree && parent != kNoDirectory)
            due.push_back(DueStepOf(DueStepKind::Completion, parent));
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

    // A name the server stored as another shows as one missing and one more: said as such.
    CheckStoredNames(item, serverRoot);
    std::vector<std::shared_ptr<ServerFileNode>> files = CheckListedFiles(item, *directory);

    // Directories: the plan's children first, in its order, then what the plan says nothing
    // about; each is settled by the table. The subtrees are checked once all are settled.
    SubdirectoryMatch match(directory->subdirectories, item.serverListings.directories);
    std::vector<std::pair<const DirectoryPlanItem *, std::shared_ptr<ServerDirectoryNode>>> below;
    for (const std::shared_ptr<DirectoryPlanItem> &child : item.subdirectories) {
        if (auto node = match.Settle(RoleOf(*child), child->modelNode->serverName))
            below.emplace_back(child.get(), std::move(node));
    }
    match.SettleTheRest();
    for (const auto &[child, node] : below)
        CheckServerListings(*child, node, adoptions);

    Adoption &adoption = adoptions[own];
    adoption.relisted = true;
    adoption.files = std::move(files);
    adoption.subdirectories = match.TakeSettled();
}

std::vector<std::shared_ptr<PlanItem>> CollectKeptDeletions(const DirectoryPlanItem &root)
{
    std::vector<std::shared_ptr<PlanItem>> kept;
    CollectKeptDeletionsInto(root, kept);
    return kept;
}

std::vector<std::shared_ptr<FilePlanItem>> CollectTimesNotCopied(const DirectoryPlanItem &root)
{
    std::vector<std::shared_ptr<FilePlanItem>> files;
    std::vector<const DirectoryPlanItem *> pending{&root};
    while (!pending.empty()) {
        const DirectoryPlanItem *directory = pending.back();
        pending.pop_back();
        for (auto it = directory->subdirectories.rbegin(); it != directory->subdirectories.rend();
             ++it)
            pending.push_back(it->get());
        for (const std::shared_ptr<FilePlanItem> &file : directory->files) {
            const auto *node = static_cast<const FileModelNode *>(file->modelNode.get());
            if (file->state.load() == PlanItemState::Done && node->localFile &&
                !CanCopyFileTime(node->localFile->writeTime))
                files.push_back(file);
        }
    }
    return files;
}

} // namespace mirsand
