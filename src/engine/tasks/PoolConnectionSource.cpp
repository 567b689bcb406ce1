/*
 * Presents an FTPSessionPool as a ConnectionSource. Acquire takes a pooled FTPConnection and wraps
 * it so that a task can run on it; destroying the wrapper destroys the connection, which hands its
 * slot back to the pool. SlotCount and the stop signal come straight from the pool.
 */
#include "engine/tasks/PoolConnectionSource.h"

#include "base/StopSignal.h"
#include "engine/tasks/Task.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPSessionPool.h"

#include <stdexcept>
#include <utility>

namespace mirsand {

namespace {

class PoolLentConnection : public LentConnection
{
public:
    explicit PoolLentConnection(std::unique_ptr<FTPConnection> connection)
        : connection_(std::move(connection))
    {}
    void RunTask(Task &task) override
    {
        // Throwing before Execute means the task has not started, so the queue can give it another
        // connection.
        if (!connection_->OpenForTask())
            throw ConnectionWithdrawn{};
        task.Execute(*connection_);
    }

private:
    std::unique_ptr<FTPConnection> connection_; // gives the slot back when destroyed
};

class PoolSource : public ConnectionSource
{
public:
    explicit PoolSource(std::shared_ptr<FTPSessionPool> pool)
        : pool_(std::move(pool))
    {
        // Checked once here because every other method dereferences pool_ without a check.
        if (!pool_)
            throw std::invalid_argument("a connection source needs a pool");
    }

    std::unique_ptr<LentConnection> Acquire() override
    {
        std::unique_ptr<FTPConnection> connection = pool_->Acquire();
        if (!connection)
            return nullptr;
        return std::make_unique<PoolLentConnection>(std::move(connection));
    }
    size_t SlotCount() override { return pool_->SlotCount(); }
    // A pool made without a stop signal still needs one for the run's first failure to raise.
    StopSignal &UserStop() override { return pool_->UserStop() ? *pool_->UserStop() : ownStop_; }

private:
    std::shared_ptr<FTPSessionPool> pool_;
    // Used only when the pool has no stop signal of its own; it lives as long as this source.
    StopSignal ownStop_;
};

} // namespace

std::shared_ptr<ConnectionSource> MakePoolConnectionSource(std::shared_ptr<FTPSessionPool> pool)
{
    return std::make_shared<PoolSource>(std::move(pool));
}

} // namespace mirsand
