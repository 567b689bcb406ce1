/*
 * Checks how TaskQueue runs pushed tasks on worker threads, each holding a slot lent by a
 * FakeConnectionSource with a fixed number of slots. The tests cover push order, how many tasks
 * run at once, tasks pushed by the listener or by a running task, which of two failures is
 * reported, user stops, withdrawn connections and threads that fail to start. RunResult turns the
 * outcome of Run into one number, so each test can compare it with -1 or a task error code.
 * Recorder gathers values from worker threads. The two TaskQueue subclasses override StartThread
 * to fail or count thread starts.
 */
#include "engine/tasks/TaskQueue.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"

#include "engine/tasks/FakeConnectionSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace mirsand {
namespace {

using test::Event;
using test::FakeConnectionSource;
using test::FunctionTask;

// Each task is a FunctionTask whose body receives the index of the slot it was given, so tests can
// check where it ran.
std::shared_ptr<Task> MakeTask(std::function<void(size_t)> body)
{
    return std::make_shared<FunctionTask>(std::move(body));
}

// The task error code Run ended with; -1 for success, -2 for anything not a TaskFTPException.
int64_t RunResult(TaskQueue &queue)
{
    // TaskFTPException is caught before the catch-all, so the task error codes stay apart from -2,
    // which only marks some other exception leaving Run.
    try {
        queue.Run();
    } catch (const TaskFTPException &e) {
        return e.code;
    } catch (...) {
        return -2;
    }
    return -1;
}

// Task bodies call Add from worker threads while the test reads Values, so both take the mutex;
// Values returns a copy made under the lock.
class Recorder
{
public:
    void Add(int value)
    {
        std::lock_guard lock(mutex);
        values.push_back(value);
    }
    std::vector<int> Values()
    {
        std::lock_guard lock(mutex);
        return values;
    }

private:
    std::mutex mutex;
    std::vector<int> values;
};

struct FunctionListener : TaskQueueListener
{
    explicit FunctionListener(std::function<void()> onFinished)
        : body(std::move(onFinished))
    {}
    // The count goes up before the body runs, so a body that throws is still counted.
    void OnTaskFinished() override
    {
        ++calls;
        body();
    }
    std::function<void()> body;
    int calls = 0; // only the dispatcher thread calls
};

// The stop is raised before the second Run, so an empty queue still reports
// kTaskErrorStoppedByUser rather than -1.
TEST(TaskQueue, EmptyQueueEndsAtOnceOrReportsTheStop)
{
    auto source = std::make_shared<FakeConnectionSource>(2);
    EXPECT_EQ(RunResult(*MakeTaskQueue(source, nullptr)), -1);
    source->stop.Set();
    EXPECT_EQ(RunResult(*MakeTaskQueue(source, nullptr)), kTaskErrorStoppedByUser);
}

TEST(TaskQueue, OneSlotRunsTasksInPushOrder)
{
    auto source = std::make_shared<FakeConnectionSource>(1);
    auto queue = MakeTaskQueue(source, nullptr);
    Recorder order;
    for (int i = 0; i < 20; ++i)
        queue->Push(MakeTask([&order, i](size_t slot) {
            EXPECT_EQ(slot, 0u);
            order.Add(i);
        }));
    EXPECT_EQ(RunResult(*queue), -1);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[i] = i;
    EXPECT_EQ(order.Values(), expected);
    // MostLent of 1 shows no second connection was ever asked for; Lent of 0 after Run shows every
    // lent slot came back.
    EXPECT_EQ(source->MostLent(), 1u);
    EXPECT_EQ(source->Lent(), 0u);
}

TEST(TaskQueue, RunsAsManyTasksAtOnceAsThereAreSlots)
{
    auto source = std::make_shared<FakeConnectionSource>(3);
    auto queue = MakeTaskQueue(source, nullptr);
    // The first three only end once all three run together.
    std::atomic<int> running{0};
    Event allThree;
    Recorder done;
    for (int i = 0; i < 30; ++i)
        queue->Push(MakeTask([&, i](size_t) {
            if (i < 3) {
                // Only the third task to arrive sets the event. If the queue ran fewer than three
                // at once, the waiting tasks would never see it, and the expectation on Wait
                // fails.
                if (++running == 3)
                    allThree.Set();
                EXPECT_TRUE(allThree.Wait());
            }
            done.Add(i);
        }));
    EXPECT_EQ(RunResult(*queue), -1);
    EXPECT_EQ(done.Values().size(), 30u);
    EXPECT_EQ(source->MostLent(), 3u);
    EXPECT_EQ(source->Lent(), 0u);
}

TEST(TaskQueue, FollowUpsFromTheListenerRunInTheSameRun)
{
    auto source = std::make_shared<FakeConnectionSource>(2);
    Recorder ran;
    TaskQueue *queuePointer = nullptr;
    int pushed = 0;
    // Each wake-up pushes the next generation until ten follow-ups exist.
    FunctionListener listener([&] {
        // Each call catches up with the tasks that have run. The first task adds 0, so size 1 >
        // pushed 0 and id 100 is pushed; once 100 runs, size 2 > 1 pushes 101, and so on until ten
        // follow-ups exist, 11 runs in all.
        while (pushed < 10 && static_cast<int>(ran.Values().size()) > pushed) {
            const int id = 100 + pushed++;
            queuePointer->Push(MakeTask([&ran, id](size_t) { ran.Add(id); }));
        }
    });
    auto queue = MakeTaskQueue(source, &listener);
    queuePointer = queue.get();
    queue->Push(MakeTask([&](size_t) { ran.Add(0); }));
    EXPECT_EQ(RunResult(*queue), -1);
    EXPECT_EQ(ran.Values().size(), 11u);
    EXPECT_GE(listener.calls, 1);
}

TEST(TaskQueue, TaskPushedByARunningTaskStartsWhileItRuns)
{
    // With two slots, the follow-up gets the free one at once; it must not wait for its
    // parent to end (a directory listing keeps its connection while it pushes subdirectories).
    auto source = std::make_shared<FakeConnectionSource>(2);
    auto queue = MakeTaskQueue(source, nullptr);
    Event childStarted;
    bool childSeenByParent = false;
    // The parent pushes the child and then blocks until the child starts. This only finishes if
    // the child gets the second slot while the parent keeps the first, which MostLent of 2
    // confirms.
    queue->Push(MakeTask([&](size_t) {
        queue->Push(MakeTask([&](size_t) { childStarted.Set(); }));
        childSeenByParent = childStarted.Wait();
    }));
    EXPECT_EQ(RunResult(*queue), -1);
    EXPECT_TRUE(childSeenByParent);
    EXPECT_EQ(source->MostLent(), 2u);
}

TEST(TaskQueue, OfTwoFailuresTheFirstIsKept)
{
    auto source = std::make_shared<FakeConnectionSource>(2);
    int listenerCalls = 0;
    FunctionListener listener([&] { ++listenerCalls; });
    auto queue = MakeTaskQueue(source, &listener);
    Event bothRunning;
    std::atomic<int> running{0};
    std::atomic<bool> thirdRan{false};
    // Each of the first two tasks waits until both run, so both hold connections when the first
    // throws.
    queue->Push(MakeTask([&](size_t) {
        if (++running == 2)
            bothRunning.Set();
        ASSERT_TRUE(bothRunning.Wait());
        throw TaskFTPException(kTaskErrorDirectoryNotAccessed, "/first", "");
    }));
    queue->Push(MakeTask([&](size_t) {
        if (++running == 2)
            bothRunning.Set();
        ASSERT_TRUE(bothRunning.Wait());
        // The first failure raises the stop; this one fails after it and is dropped.
        while (!source->stop.WaitFor(1000)) {
        }
        throw TaskLocalDeleteFileException("/second");
    }));
    // The failure comes while both slots are busy, so this third task never gets a slot before the
    // stop.
    queue->Push(MakeTask([&](size_t) { thirdRan = true; }));
    try {
        queue->Run();
        ADD_FAILURE() << "the run should fail";
    } catch (const TaskFTPException &e) {
        EXPECT_EQ(e.code, kTaskErrorDirectoryNotAccessed);
        EXPECT_EQ(e.detail, "/first");
    }
    EXPECT_FALSE(thirdRan);
    EXPECT_GE(listenerCalls, 1); // still told while the run winds down
    EXPECT_EQ(source->Lent(), 0u);
}

// A connection the server refused before the task began (ConnectionWithdrawn) is no failure:
// the task goes back and runs on a connection the server took, once.
TEST(TaskQueue, TaskOfAWithdrawnConnectionRunsOnAnother)
{
    std::mutex mutex;
    std::vector<size_t> ranOn(4, SIZE_MAX);
    bool withdrawn = false;
    // This hook runs each task on its slot. The first task handed out meets a throw of
    // ConnectionWithdrawn before its body runs, and must go back to the queue.
    auto source = std::make_shared<FakeConnectionSource>(1, [&](Task &task, size_t slot) {
        {
            std::lock_guard lock(mutex);
            if (!withdrawn) {
                withdrawn = true;
                throw ConnectionWithdrawn{};
            }
        }
        dynamic_cast<FunctionTask &>(task).RunOnSlot(slot);
    });
    TaskQueue queue(source, nullptr);
    for (size_t i = 0; i < ranOn.size(); ++i) {
        queue.Push(MakeTask([&, i](size_t slot) {
            std::lock_guard lock(mutex);
            EXPECT_EQ(ranOn[i], SIZE_MAX) << "task " << i << " ran twice";
            ranOn[i] = slot;
        }));
    }
    EXPECT_EQ(RunResult(queue), -1);
    // All four ran exactly once on slot 0, the retried task included; ranOn starts at SIZE_MAX so
    // a second run shows up in the expectation inside the task.
    EXPECT_EQ(ranOn, std::vector<size_t>(4, 0));
    EXPECT_EQ(source->Lent(), 0u);
}

TEST(TaskQueue, StopLeavesPendingTasksUnrun)
{
    auto source = std::make_shared<FakeConnectionSource>(1);
    auto queue = MakeTaskQueue(source, nullptr);
    Recorder ran;
    queue->Push(MakeTask([&](size_t) {
        ran.Add(0);
        // Only one slot exists, so the four pushed after this task are still waiting when the stop
        // is raised.
        source->stop.Set(); // the user's cancel, while four tasks wait
    }));
    for (int i = 1; i < 5; ++i)
        queue->Push(MakeTask([&ran, i](size_t) { ran.Add(i); }));
    EXPECT_EQ(RunResult(*queue), kTaskErrorStoppedByUser);
    EXPECT_EQ(ran.Values(), std::vector<int>{0});
}

TEST(TaskQueue, WaitsForAConnectionLentElsewhere)
{
    struct Case
    {
        const char *name;
        bool stopInsteadOfRelease;
        int64_t result;
        size_t tasksRun;
    };
    const Case cases[] = {
        {"the other user returns it", false, -1, 2},
        {"the user stops meanwhile", true, kTaskErrorStoppedByUser, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeConnectionSource>(1);
        // While held is alive the only slot stays lent, so each Acquire by the queue is refused.
        auto held = source->Acquire(); // every slot is lent to someone else
        auto queue = MakeTaskQueue(source, nullptr);
        std::atomic<size_t> ran{0};
        queue->Push(MakeTask([&](size_t) { ++ran; }));
        queue->Push(MakeTask([&](size_t) { ++ran; }));
        int64_t result = 0;
        std::thread dispatcher([&] { result = RunResult(*queue); });
        // Asked again after the first refusal: the queue is waiting, not finished.
        EXPECT_TRUE(source->WaitForAcquireCalls(3));
        if (c.stopInsteadOfRelease)
            source->stop.Set();
        else
            held.reset();
        dispatcher.join();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ran, c.tasksRun);
    }
}

TEST(TaskQueue, SourceWithoutSlotsIsAnInternalError)
{
    // With zero slots the task can never start, so Run must end with kTaskErrorInternal instead of
    // waiting forever.
    auto source = std::make_shared<FakeConnectionSource>(0);
    auto queue = MakeTaskQueue(source, nullptr);
    queue->Push(MakeTask([](size_t) { ADD_FAILURE() << "no slot to run on"; }));
    EXPECT_EQ(RunResult(*queue), kTaskErrorInternal);
}

TEST(TaskQueue, ForeignExceptionsBecomeTheInternalError)
{
    struct Case
    {
        const char *name;
        std::function<void()> fail;
        int64_t result;
    };
    const Case cases[] = {
        {"standard exception", [] { throw std::runtime_error("boom"); }, kTaskErrorInternal},
        {"not an exception class", [] { throw 42; }, kTaskErrorInternal},
        {"task exception", [] { throw TaskFTPException(kTaskErrorFileNotAccessed, "/f"); },
         kTaskErrorFileNotAccessed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeConnectionSource>(1);
        auto queue = MakeTaskQueue(source, nullptr);
        queue->Push(MakeTask([&](size_t) { c.fail(); }));
        EXPECT_EQ(RunResult(*queue), c.result);
        // WaitFor(0) checks without waiting that the failure also raised the source's stop.
        EXPECT_TRUE(source->stop.WaitFor(0));
    }
}

// The internal error keeps what went wrong, for the console's standard error.
TEST(TaskQueue, InternalErrorsSayWhatWentWrong)
{
    struct Case
    {
        const char *name;
        size_t slots;
        std::function<void()> fail;
        std::string cause;
    };
    const Case cases[] = {
        {"standard exception", 1, [] { throw std::runtime_error("boom"); }, "boom"},
        {"not an exception class", 1, [] { throw 42; }, "unknown exception"},
        {"no slot at all", 0, [] {}, "tasks wait, but there is no connection to run them on"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeConnectionSource>(c.slots);
        auto queue = MakeTaskQueue(source, nullptr);
        queue->Push(MakeTask([&](size_t) { c.fail(); }));
        try {
            queue->Run();
            ADD_FAILURE() << "the run succeeded";
        } catch (const TaskFTPException &e) {
            EXPECT_EQ(e.code, kTaskErrorInternal);
            // The cause holds the text of the standard exception, a fixed wording for a thrown
            // non-class value, or the no-slot message.
            EXPECT_EQ(e.cause, c.cause);
        }
    }
}

TEST(TaskQueue, FailingListenerEndsTheRunAfterTheWorkers)
{
    auto source = std::make_shared<FakeConnectionSource>(2);
    Event secondMayEnd;
    std::atomic<bool> secondEnded{false};
    // The listener first hears from the queue after the first, empty task ends. It then lets the
    // second task finish and throws, so the run must wait for that worker before reporting this
    // error, and the third task must not start.
    FunctionListener listener([&] {
        secondMayEnd.Set();
        throw TaskFTPException(kTaskErrorServerContentChanged);
    });
    auto queue = MakeTaskQueue(source, &listener);
    queue->Push(MakeTask([](size_t) {}));
    queue->Push(MakeTask([&](size_t) {
        EXPECT_TRUE(secondMayEnd.Wait());
        secondEnded = true;
    }));
    queue->Push(MakeTask([](size_t) { ADD_FAILURE() << "started after the failure"; }));
    EXPECT_EQ(RunResult(*queue), kTaskErrorServerContentChanged);
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(source->Lent(), 0u);
}

// Fails to start the n-th worker thread, as when the system has no threads left.
class ThreadStartFailingQueue : public TaskQueue
{
public:
    ThreadStartFailingQueue(std::shared_ptr<ConnectionSource> connectionSource, int failingStart)
        : TaskQueue(std::move(connectionSource), nullptr)
        , failAt(failingStart)
    {}

protected:
    std::thread StartThread(std::function<void()> body) override
    {
        // With failAt 2 the first thread starts normally and the second start throws, as
        // std::thread does when the system has no threads left.
        if (++starts == failAt)
            throw std::system_error(
                std::make_error_code(std::errc::resource_unavailable_try_again));
        return TaskQueue::StartThread(std::move(body));
    }

private:
    int failAt;
    int starts = 0; // only the dispatcher starts threads
};

TEST(TaskQueue, ThreadThatCannotStartEndsTheRunWithTheInternalError)
{
    auto source = std::make_shared<FakeConnectionSource>(2);
    ThreadStartFailingQueue queue(source, 2);
    std::atomic<bool> firstEnded{false};
    Recorder ran;
    // The first task is running when the second cannot start; the run waits for it.
    queue.Push(MakeTask([&](size_t) {
        // This task ends only once the failed thread start raises the stop. The run therefore has
        // to wait for it, and records 1 alone.
        while (!source->stop.WaitFor(1000)) {
        }
        firstEnded = true;
        ran.Add(1);
    }));
    for (int i = 2; i <= 4; ++i)
        queue.Push(MakeTask([&ran, i](size_t) { ran.Add(i); }));
    EXPECT_EQ(RunResult(queue), kTaskErrorInternal);
    EXPECT_TRUE(firstEnded);
    EXPECT_EQ(ran.Values(), std::vector<int>{1});
    // The slot taken for the task that never got a thread must be returned too, or Lent would stay
    // at 1.
    EXPECT_EQ(source->Lent(), 0u); // the connection meant for the second went back
}

// Counts the worker threads the queue starts.
class ThreadCountingQueue : public TaskQueue
{
public:
    ThreadCountingQueue(std::shared_ptr<ConnectionSource> connectionSource,
                        TaskQueueListener *queueListener)
        : TaskQueue(std::move(connectionSource), queueListener)
    {}

    int starts = 0; // only the dispatcher starts threads

protected:
    std::thread StartThread(std::function<void()> body) override
    {
        ++starts;
        return TaskQueue::StartThread(std::move(body));
    }
};

TEST(TaskQueue, WorkersTakeTaskAfterTaskSoNoMoreStartThanSlots)
{
    // Tasks pushed up front and follow-ups pushed by the listener after each one: every task
    // runs once, on no more threads than connections can be lent at once.
    auto source = std::make_shared<FakeConnectionSource>(3);
    Recorder ran;
    int followUps = 0;
    std::unique_ptr<ThreadCountingQueue> queue;
    FunctionListener listener([&] {
        if (followUps < 20) {
            ++followUps;
            // followUps is captured by value after the increment, so the follow-up ids run from
            // 101 to 120.
            queue->Push(MakeTask([&ran, followUps](size_t) { ran.Add(100 + followUps); }));
        }
    });
    queue = std::make_unique<ThreadCountingQueue>(source, &listener);
    for (int i = 1; i <= 40; ++i)
        queue->Push(MakeTask([&ran, i](size_t) { ran.Add(i); }));
    EXPECT_EQ(RunResult(*queue), -1);
    std::vector<int> values = ran.Values();
    std::sort(values.begin(), values.end());
    std::vector<int> expected;
    for (int i = 1; i <= 40; ++i)
        expected.push_back(i);
    for (int i = 101; i <= 120; ++i)
        expected.push_back(i);
    EXPECT_EQ(values, expected);
    EXPECT_GE(queue->starts, 1);
    // 60 tasks on 3 slots: at most three threads means workers keep taking new tasks instead of
    // one thread per task.
    EXPECT_LE(queue->starts, 3);
    EXPECT_EQ(source->Lent(), 0u);
}

} // namespace
} // namespace mirsand
