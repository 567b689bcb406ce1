#include "engine/server/ServerTreeLoadJob.h"

#include "engine/server/ListDirectoryTask.h"
#include "engine/server/ServerTime.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskQueue.h"
#include "ftp/FTPConnection.h"

#include <stdexcept>
#include <utility>

namespace mirsand {

namespace {

// Logs a connection in while the start directories are listed on others: a load begins with
// one listing, and the connections its subdirectories go to would otherwise log in only after
// it (several round trips each on a distant server).
class OpenConnectionTask : public Task
{
public:
    void Execute(FTPConnection &connection) override { connection.OpenAhead(); }
};

} // namespace

ServerTreeLoadJob::ServerTreeLoadJob(
    std::shared_ptr<FTPSessionPool> pool, std::shared_ptr<ServerTimeInfo> serverTimeInfo,
    std::vector<std::shared_ptr<ServerDirectoryNode>> startDirectories,
    std::shared_ptr<const SyncScope> scope, std::string serverRoot,
    std::shared_ptr<ServerDirectoryNode> resultRoot, ProgressObserver *observer)
    : pool_(std::move(pool))
    , serverTimeInfo_(std::move(serverTimeInfo))
    , startDirectories_(std::move(startDirectories))
    , scope_(std::move(scope))
    , serverRoot_(std::move(serverRoot))
    , resultRoot_(std::move(resultRoot))
    , observer_(observer)
{
    if (!pool_ || !serverTimeInfo_ || !scope_)
        throw std::invalid_argument("ServerTreeLoadJob needs a pool, time information and a scope");
}

void ServerTreeLoadJob::Run()
{
    std::shared_ptr<ConnectionSource> source = MakePoolConnectionSource(pool_);
    std::unique_ptr<TaskQueue> queue = MakeTaskQueue(source, nullptr);
    // Copied once: a change of the record during the load does not reach its tasks.
    const int32_t timeSource = serverTimeInfo_->timeSource;
    const size_t slotCount = source->SlotCount();
    for (const std::shared_ptr<ServerDirectoryNode> &directory : startDirectories_)
        queue->Push(MakeListDirectoryTask(observer_, queue.get(), serverRoot_, directory,
                                          timeSource, scope_, slotCount));
    for (size_t i = startDirectories_.size(); i < slotCount; ++i)
        queue->Push(std::make_shared<OpenConnectionTask>());
    queue->Run();
    if (resultRoot_ && !resultRoot_->listed) {
        TaskFTPException failure(kTaskErrorRootDirectoryNotAccessed);
        failure.cause = resultRoot_->refusal;
        throw failure;
    }
    ScheduleServerTimeFixups(pool_, *serverTimeInfo_, serverRoot_, startDirectories_, observer_);
}

} // namespace mirsand
