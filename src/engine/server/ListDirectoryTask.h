#pragma once

// Lists one server directory into its tree node: its entries become child nodes, a listing
// task is queued at once for every subdirectory the scope includes (so idle connections start
// on it while this one goes on), and the files whose listed time is too coarse for the time
// source get their exact time by MDTM.
//
// A directory entry that is a link is never listed into: it stays unlisted, so nothing below it
// is compared, created or deleted (a link such as "current -> ." or one leading out of the root
// would otherwise let a full sync delete through it).

#include "engine/server/FileTimeTask.h"
#include "engine/server/SyncScope.h"
#include "engine/tasks/Task.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/ListEntry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class ProgressObserver;
class ServerOperations;
class TaskQueue;

class ListDirectoryTask : public Task
{
public:
    // queue: the queue that runs this task, for the subdirectory tasks (not owned; it outlives
    // its tasks). slotCount: the connections it runs on, so a directory's time queries can be
    // shared among them.
    ListDirectoryTask(ProgressObserver *observer, TaskQueue *queue, std::string serverRoot,
                      std::shared_ptr<ServerDirectoryNode> directory, int32_t timeSource,
                      std::shared_ptr<const SyncScope> scope, size_t slotCount);

    // A directory the server refuses to enter or list (session code 29, whichever command it
    // refused) is marked not accessible, with the server's reply as its refusal, and the task
    // ends normally: whether that fails a run is the caller's to decide
    // (engine/compare/RefusedDirectories.h). Any other listing failure, and a failed MDTM, throw
    // TaskFTPException with the directory's server path; a failed MDTM also leaves the
    // directory marked not accessible and unlisted.
    void Execute(FTPConnection &connection) override;

private:
    ProgressObserver *observer_; // not owned, may be null
    TaskQueue *queue_;           // not owned
    std::string serverRoot_;
    std::shared_ptr<ServerDirectoryNode> directory_;
    int32_t timeSource_;
    std::shared_ptr<const SyncScope> scope_;
    size_t slotCount_;
};

std::shared_ptr<ListDirectoryTask>
MakeListDirectoryTask(ProgressObserver *observer, TaskQueue *queue, const std::string &serverRoot,
                      const std::shared_ptr<ServerDirectoryNode> &directory, int32_t timeSource,
                      const std::shared_ptr<const SyncScope> &scope, size_t slotCount = 1);

// The listed precision above which a file's time is asked by MDTM: 0 for MLSD and for LIST
// with MDTM for every coarse file, 1 when only date-only files are asked, 2 (never) otherwise.
int32_t TimeQueryThreshold(int32_t timeSource);

// What a listing entry tells of a file: size, listed time and its precision, and with time
// source 0 (MLSD, times to the second in UTC) the exact time too.
void SetFileFromListEntry(ServerFileNode &file, const ListEntry &entry, int32_t timeSource);

// The listing command the time source reads times from: MLSD for time source 0, LIST otherwise.
// Throws the command's FTPException.
SharedListEntryList ListForTimeSource(ServerOperations &server, const std::string &path,
                                      int32_t timeSource);

// One listing of a directory as fresh nodes without a parent, in listing order: whoever reads
// the listing decides where they go (the loaded tree, or a plan item's listings for the job to
// adopt).
struct DirectoryListing
{
    std::vector<std::shared_ptr<ServerDirectoryNode>> directories; // with link and type flags
    ServerFileList files;                                          // SetFileFromListEntry
    // The files listed more coarsely than TimeQueryThreshold: their exact time is still to be
    // asked by MDTM.
    ServerFileList coarse;
};

// Lists the directory (ListForTimeSource) into a DirectoryListing. Throws the listing's
// FTPException.
DirectoryListing ListDirectoryNodes(ServerOperations &server, const std::string &path,
                                    int32_t timeSource);

} // namespace mirsand
