#pragma once

// Reads the server tree by listing directories in parallel over the session pool: one
// ListDirectoryTask per directory, each queuing the subdirectories its scope includes. When
// every listing is done, the server times are completed (ScheduleServerTimeFixups).
//
// Used for a full load (one new empty root as the only start directory) and for loading the
// directories a changed sync mode brought into scope. After a failed load the partly filled
// tree must not be compared.

#include "engine/server/ServerTimeInfo.h"
#include "engine/server/SyncScope.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class FTPSessionPool;
class ProgressObserver;

class ServerTreeLoadJob
{
public:
    // pool: opened by CheckServerTime. resultRoot: the directory whose listing decides success.
    // observer may be null.
    ServerTreeLoadJob(std::shared_ptr<FTPSessionPool> pool,
                      std::shared_ptr<ServerTimeInfo> serverTimeInfo,
                      std::vector<std::shared_ptr<ServerDirectoryNode>> startDirectories,
                      std::shared_ptr<const SyncScope> scope, std::string serverRoot,
                      std::shared_ptr<ServerDirectoryNode> resultRoot, ProgressObserver *observer);

    // Throws TaskFTPException: the first task failure, 0 when stopped, 29 when the result root
    // could not be entered (after every other start directory was listed).
    void Run();

private:
    std::shared_ptr<FTPSessionPool> pool_;
    std::shared_ptr<ServerTimeInfo> serverTimeInfo_;
    std::vector<std::shared_ptr<ServerDirectoryNode>> startDirectories_;
    std::shared_ptr<const SyncScope> scope_;
    std::string serverRoot_;
    std::shared_ptr<ServerDirectoryNode> resultRoot_;
    ProgressObserver *observer_; // not owned, may be null
};

} // namespace mirsand
