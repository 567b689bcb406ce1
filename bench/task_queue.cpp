// No-op tasks through the task queue on a connection source without a server: what one task
// costs the queue itself (a hand-over to a worker thread and a lent connection each). The time
// per task must stay flat as the number of tasks grows.

#include "InstantConnectionSource.h"
#include "engine/tasks/TaskQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace mirsand;

std::atomic<uint64_t> executedTasks{0};

class NoOpTask : public Task
{
public:
    void Execute(FTPConnection &) override {} // never reached: there is no FTP connection
};

void ReportPerTask(benchmark::State &state, int64_t tasks, double seconds)
{
    const double total = static_cast<double>(tasks) * static_cast<double>(state.iterations());
    state.counters["tasks_per_second"] = total / seconds;
    state.counters["us_per_task"] = seconds * 1e6 / total;
}

void BM_TaskQueue(benchmark::State &state)
{
    const auto slots = static_cast<size_t>(state.range(0));
    const int64_t tasks = state.range(1);
    auto task = std::make_shared<NoOpTask>();
    double seconds = 0;
    for (auto _ : state) {
        // The task is a no-op: what is measured is the queue around it.
        auto source = std::make_shared<bench::InstantConnectionSource>(
            slots, [](Task &) { ++executedTasks; });
        auto queue = MakeTaskQueue(source, nullptr);
        for (int64_t i = 0; i < tasks; ++i)
            queue->Push(task);
        executedTasks = 0;
        const auto start = std::chrono::steady_clock::now();
        queue->Run();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (executedTasks != static_cast<uint64_t>(tasks))
            state.SkipWithError("not every task ran");
    }
    ReportPerTask(state, tasks, seconds);
}

// {slots, tasks}: 100 000 tasks with 1 and 10 slots, and 1000 to show that the cost of a task
// does not depend on how many tasks the queue holds.
BENCHMARK(BM_TaskQueue)
    ->ArgNames({"slots", "tasks"})
    ->ArgsProduct({{1, 10}, {1000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What a queue that started one thread per task could not go below: one thread started and
// joined per task, nothing else. The queue reuses its workers to stay under it.
void BM_ThreadPerTaskFloor(benchmark::State &state)
{
    const int64_t tasks = state.range(0);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < tasks; ++i)
            std::thread([] { ++executedTasks; }).join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ReportPerTask(state, tasks, seconds);
}
BENCHMARK(BM_ThreadPerTaskFloor)
    ->ArgNames({"tasks"})
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
