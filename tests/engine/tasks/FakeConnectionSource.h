#pragma once

// A connection source with a fixed number of slots and no server behind it, for driving the
// task queue. Tasks run by its connections are FunctionTasks: they get the slot index instead
// of an FTP connection.

#include "base/StopSignal.h"
#include "engine/tasks/ConnectionSource.h"
#include "engine/tasks/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace mirsand::test {

class FunctionTask : public Task
{
public:
    explicit FunctionTask(std::function<void(size_t slot)> taskBody)
        : body(std::move(taskBody))
    {}
    void Execute(FTPConnection &) override { ADD_FAILURE() << "run through a fake connection"; }
    void RunOnSlot(size_t slot) { body(slot); }

private:
    std::function<void(size_t slot)> body;
};

class FakeConnectionSource : public ConnectionSource
{
public:
    // How a lent connection runs a task; by default the task is a FunctionTask.
    using TaskRunner = std::function<void(Task &task, size_t slot)>;

    explicit FakeConnectionSource(size_t slotCount, TaskRunner taskRunner = RunFunctionTask)
        : inUse(slotCount, false)
        , runner(std::move(taskRunner))
    {}

    std::unique_ptr<LentConnection> Acquire() override
    {
        std::lock_guard lock(mutex);
        ++acquireCalls;
        condition.notify_all();
        for (size_t slot = 0; slot < inUse.size(); ++slot) {
            if (!inUse[slot]) {
                inUse[slot] = true;
                ++lent;
                if (lent > mostLent)
                    mostLent = lent;
                return std::make_unique<Connection>(*this, slot);
            }
        }
        return nullptr;
    }
    size_t SlotCount() override { return inUse.size(); }
    StopSignal &UserStop() override { return stop; }

    size_t Lent()
    {
        std::lock_guard lock(mutex);
        return lent;
    }
    size_t MostLent()
    {
        std::lock_guard lock(mutex);
        return mostLent;
    }
    // Waits until Acquire has been called at least this often in all (false after a minute,
    // so a broken queue fails the test instead of hanging it).
    bool WaitForAcquireCalls(size_t count)
    {
        std::unique_lock lock(mutex);
        return condition.wait_for(lock, std::chrono::minutes(1),
                                  [&] { return acquireCalls >= count; });
    }
    size_t AcquireCalls()
    {
        std::lock_guard lock(mutex);
        return acquireCalls;
    }

    StopSignal stop;

private:
    class Connection : public LentConnection
    {
    public:
        Connection(FakeConnectionSource &owner, size_t slotIndex)
            : source(owner)
            , slot(slotIndex)
        {}
        ~Connection() override { source.Release(slot); }
        void RunTask(Task &task) override { source.runner(task, slot); }

    private:
        FakeConnectionSource &source;
        size_t slot;
    };

    void Release(size_t slot)
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(inUse[slot]) << "slot " << slot << " returned twice";
        inUse[slot] = false;
        --lent;
    }

    static void RunFunctionTask(Task &task, size_t slot)
    {
        dynamic_cast<FunctionTask &>(task).RunOnSlot(slot);
    }

    std::mutex mutex;
    std::condition_variable condition;
    std::vector<bool> inUse;
    TaskRunner runner;
    size_t lent = 0;
    size_t mostLent = 0;
    size_t acquireCalls = 0;
};

// A one-shot event between threads. Wait gives up after a minute and returns false, so a queue
// that never gets there fails the test instead of hanging it.
class Event
{
public:
    void Set()
    {
        std::lock_guard lock(mutex);
        set = true;
        condition.notify_all();
    }
    bool Wait()
    {
        std::unique_lock lock(mutex);
        return condition.wait_for(lock, std::chrono::minutes(1), [&] { return set; });
    }
    bool IsSet()
    {
        std::lock_guard lock(mutex);
        return set;
    }

private:
    std::mutex mutex;
    std::condition_variable condition;
    bool set = false;
};

} // namespace mirsand::test
