/*
 * Lists one server directory into its tree node and spreads the follow-up work over the task
 * queue. ListDirectoryNodes reads MLSD or LIST, as the time source decides, into fresh nodes.
 * Execute attaches those nodes, queues a listing task for each included, non-opaque subdirectory,
 * and then splits the coarse-timed files with ShareTimeQueries. The first share is queried on this
 * connection and the others run as DirectoryTimeShareTask elsewhere. All shares of one directory
 * hold a single DirectoryTimeQueries, whose Fail marks the directory failed once and then throws.
 */
#include "engine/server/ListDirectoryTask.h"

#include "engine/common/PathHelpers.h"
#include "engine/server/FileTimeTask.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskQueue.h"
#include "engine/trees/TreeNodePaths.h"
#include "ftp/FTPConnection.h"
#include "ftp/ProgressObserver.h"
#include "ftp/SessionErrorTable.h"

#include <mutex>
#include <stdexcept>
#include <utility>

namespace mirsand {

namespace {

// The time queries of one listed directory, shared by the listing task and the tasks that take
// over part of them. Whichever fails first leaves the directory as the listing's failure does:
// not accessible, unlisted and without children.
struct DirectoryTimeQueries
{
    std::shared_ptr<ServerDirectoryNode> directory;
    std::string path; // full server path of the directory
    std::mutex mutex; // guards the failure marking (several tasks may fail at once)
    // Set by the first failing share only. Later failures skip the marking but still throw.
    bool failed = false;

    // The lock is released before the throw, so shares failing at the same moment wait only for
    // the marking. Each share task keeps its own file list after the directory's lists are
    // cleared.
    [[noreturn]] void Fail(const FTPException &failure)
    {
        {
            std::lock_guard lock(mutex);
            if (!failed) {
                failed = true;
                directory->notAccessible = true;
                directory->listed = false;
                directory->subdirectories.clear();
                directory->files.clear();
            }
        }
        throw TaskFTPException::FromSessionError(failure, path, {});
    }
};

// Failures go through the shared Fail, so the thrown TaskFTPException names the directory's path,
// not the file's path the way FileTimeTask does.
void QueryShare(FTPConnection &connection, ProgressObserver *observer, ProgressStep &step,
                DirectoryTimeQueries &queries, const ServerFileList &files)
{
    FTPConnectionOperations server(connection);
    if (auto failure = QueryExactTimes(server, observer, step, queries.path, files))
        queries.Fail(failure->failure);
}

// A share of a listed directory's time queries run on another connection.
class DirectoryTimeShareTask : public Task
{
public:
    DirectoryTimeShareTask(ProgressObserver *observer,
                           std::shared_ptr<DirectoryTimeQueries> queries, ServerFileList files)
        : observer_(observer)
        , queries_(std::move(queries))
        , files_(std::move(files))
    {}

    // Unlike the listing task, this task opens its own step, labelled with the directory path and
    // ranged over only its share's files.
    void Execute(FTPConnection &connection) override
    {
        ProgressStep step;
        step.kind = ProgressStepKind::ListDirectory;
        step.text = queries_->path;
        step.range = static_cast<uint32_t>(files_.size());
        if (observer_)
            observer_->OnStepBegin(step);
        QueryShare(connection, observer_, step, *queries_, files_);
        if (observer_)
            observer_->OnStepEnd(step);
    }

private:
    ProgressObserver *observer_; // not owned, may be null
    std::shared_ptr<DirectoryTimeQueries> queries_;
    ServerFileList files_;
};

} // namespace

// Files whose listed timePrecision is above this value get an MDTM query. E.g. with
// kTimeSourceListDateMdtm the value is 1: a file listed at precision 2 is asked, and one at
// precision 1 keeps its listed time. With MLSD, or LIST plus MDTM, any precision above 0 is asked.
int32_t TimeQueryThreshold(int32_t timeSource)
{
    switch (timeSource) {
    case kTimeSourceMlsd:
    case kTimeSourceListMdtm:
        return 0;
    case kTimeSourceListDateMdtm:
        return 1;
    default:
        return 2;
    }
}

void SetFileFromListEntry(ServerFileNode &file, const ListEntry &entry, int32_t timeSource)
{
    file.size = entry.size;
    file.listingTime = entry.time;
    file.timePrecision = entry.precision;
    // Only an MLSD listing time is taken as exact. For other sources exactTime is not touched here
    // and is left to MDTM.
    if (timeSource == kTimeSourceMlsd)
        file.exactTime = entry.time;
}

SharedListEntryList ListForTimeSource(ServerOperations &server, const std::string &path,
                                      int32_t timeSource)
{
    return timeSource == kTimeSourceMlsd ? server.ListDirectoryMlsd(path)
                                         : server.ListDirectory(path);
}

DirectoryListing ListDirectoryNodes(ServerOperations &server, const std::string &path,
                                    int32_t timeSource)
{
    // Names are moved out of these entries below, so the entries are not read again afterwards.
    const SharedListEntryList entries = ListForTimeSource(server, path, timeSource);
    const int32_t threshold = TimeQueryThreshold(timeSource);
    DirectoryListing listing;
    for (ListEntry &entry : *entries) {
        // A directory entry gets only its name and type flags; its contents are listed by its own
        // task.
        if (entry.directory) {
            std::shared_ptr<ServerDirectoryNode> directory = MakeServerDirectoryNode();
            directory->name = std::move(entry.name);
            directory->isLink = entry.link;
            directory->isUnknownType = entry.unknownType;
            listing.directories.push_back(std::move(directory));
            continue;
        }
        std::shared_ptr<ServerFileNode> file = MakeServerFileNode();
        file->name = std::move(entry.name);
        SetFileFromListEntry(*file, entry, timeSource);
        // The same node goes into both lists, so an exactTime written through coarse also shows in
        // files.
        if (file->timePrecision > threshold)
            listing.coarse.push_back(file);
        listing.files.push_back(std::move(file));
    }
    return listing;
}

ListDirectoryTask::ListDirectoryTask(ProgressObserver *observer, TaskQueue *queue,
                                     std::string serverRoot,
                                     std::shared_ptr<ServerDirectoryNode> directory,
                                     int32_t timeSource, std::shared_ptr<const SyncScope> scope,
                                     size_t slotCount)
    : observer_(observer)
    , queue_(queue)
    , serverRoot_(std::move(serverRoot))
    , directory_(std::move(directory))
    , timeSource_(timeSource)
    , scope_(std::move(scope))
    , slotCount_(slotCount)
{
    // observer alone may be null. Execute dereferences the other three without checking them.
    if (!queue_ || !directory_ || !scope_)
        throw std::invalid_argument("ListDirectoryTask needs a queue, a directory and a scope");
}

void ListDirectoryTask::Execute(FTPConnection &connection)
{
    // Everything from an earlier listing is cleared first, so a repeated run starts from an empty,
    // unlisted node with no leftover refusal.
    ServerDirectoryNode &directory = *directory_;
    directory.notAccessible = false;
    directory.refusal.clear();
    directory.listed = false;
    directory.subdirectories.clear();
    directory.files.clear();
    // The link and unknown-type flags belong to the entry in the parent's listing, not to the
    // contents: such an entry is never listed.
    if (IsOpaqueEntry(directory))
        return;

    // The root joined with the node's tree path. It is used for the step, the listing, the time
    // queries and any error.
    const std::string path = JoinServerPath(serverRoot_, ServerPathOfTreeNode(directory));
    ProgressStep step;
    step.kind = ProgressStepKind::ListDirectory;
    step.text = path;
    if (observer_)
        observer_->OnStepBegin(step);

    FTPConnectionOperations server(connection);
    DirectoryListing listing;
    try {
        listing = ListDirectoryNodes(server, path, timeSource_);
    } catch (const FTPException &failure) {
        // Only a refusal to enter or list ends the task normally, with the step closed. Any other
        // FTPException is rethrown with the directory path.
        if (failure.Code() == kSessionDirectoryNotAccessed) {
            directory.notAccessible = true;
            directory.refusal = failure.Cause();
            if (observer_)
                observer_->OnStepEnd(step);
            return;
        }
        throw TaskFTPException::FromSessionError(failure, path, {});
    }
    // Set before any MDTM is sent. A failed time query later resets it through Fail.
    directory.listed = true;

    for (const std::shared_ptr<ServerDirectoryNode> &child : listing.directories) {
        // Parents are set before the subdirectory tasks are pushed, so a task picked up at once
        // finds its node already attached.
        child->parent = directory_;
        directory.subdirectories.push_back(child);
    }
    for (const std::shared_ptr<ServerFileNode> &file : listing.files) {
        file->parent = directory_;
        directory.files.push_back(file);
    }
    // The subdirectories' tasks go to the queue before the time queries, so idle connections
    // start on them while this one asks.
    for (const std::shared_ptr<ServerDirectoryNode> &child : listing.directories) {
        // Opaque entries and entries the scope excludes stay in the tree but unlisted. Each queued
        // task inherits this task's queue, time source, scope and slot count.
        if (!IsOpaqueEntry(*child) && scope_->Includes(SyncPropertyPathOfTreeNode(*child)))
            queue_->Push(MakeListDirectoryTask(observer_, queue_, serverRoot_, child, timeSource_,
                                               scope_, slotCount_));
    }

    ServerFileList &coarse = listing.coarse;
    if (!coarse.empty()) {
        auto queries = std::make_shared<DirectoryTimeQueries>();
        queries->directory = directory_;
        queries->path = path;
        // coarse is non-empty here, so at least one share comes back and shares.front() exists.
        // E.g. 100 coarse files on 4 slots: this task queries 34 and two share tasks get 33 each.
        std::vector<ServerFileList> shares = ShareTimeQueries(std::move(coarse), slotCount_);
        // This task keeps the first share; the others go to whichever connections are idle.
        for (size_t i = 1; i < shares.size(); ++i)
            queue_->Push(
                std::make_shared<DirectoryTimeShareTask>(observer_, queries, std::move(shares[i])));
        // The range counts only this task's own share, matching the positions its queries advance.
        step.range = static_cast<uint32_t>(shares.front().size());
        QueryShare(connection, observer_, step, *queries, shares.front());
    }
    // Reached after a successful listing and this task's own share; other shares may still be
    // running.
    if (observer_)
        observer_->OnStepEnd(step);
}

std::shared_ptr<ListDirectoryTask>
MakeListDirectoryTask(ProgressObserver *observer, TaskQueue *queue, const std::string &serverRoot,
                      const std::shared_ptr<ServerDirectoryNode> &directory, int32_t timeSource,
                      const std::shared_ptr<const SyncScope> &scope, size_t slotCount)
{
    // slotCount defaults to 1 in the declaration, which keeps every time query on the listing
    // connection.
    return std::make_shared<ListDirectoryTask>(observer, queue, serverRoot, directory, timeSource,
                                               scope, slotCount);
}

} // namespace mirsand
