#pragma once

// A connection source with a fixed number of slots and no server behind it: what a benchmark
// of the queue or of a job runs on. Each lent connection hands its task to the runner.

#include "base/StopSignal.h"
#include "engine/tasks/ConnectionSource.h"
#include "engine/tasks/Task.h"

#include <functional>
#include <memory>
#include <mutex>

namespace mirsand::bench {

class InstantConnectionSource : public ConnectionSource
{
public:
    using TaskRunner = std::function<void(Task &)>;

    InstantConnectionSource(size_t slotCount, TaskRunner taskRunner)
        : slots(slotCount)
        , free(slotCount)
        , runner(std::move(taskRunner))
    {}

    std::unique_ptr<LentConnection> Acquire() override
    {
        std::lock_guard lock(mutex);
        if (free == 0)
            return nullptr;
        --free;
        return std::make_unique<Connection>(*this);
    }
    size_t SlotCount() override { return slots; }
    StopSignal &UserStop() override { return stop; }

private:
    class Connection : public LentConnection
    {
    public:
        explicit Connection(InstantConnectionSource &owner)
            : source(owner)
        {}
        ~Connection() override
        {
            std::lock_guard lock(source.mutex);
            ++source.free;
        }
        void RunTask(Task &task) override { source.runner(task); }

    private:
        InstantConnectionSource &source;
    };

    std::mutex mutex;
    size_t slots;
    size_t free;
    TaskRunner runner;
    StopSignal stop;
};

} // namespace mirsand::bench
