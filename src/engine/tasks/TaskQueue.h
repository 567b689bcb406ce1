#pragma once

// Runs tasks in parallel, each on a worker thread of its own with its own lent connection, so
// the number of parallel tasks is the number of free connections. The thread that calls Run is
// the dispatcher: it hands tasks to the workers, learns of finished ones and lets the listener
// queue follow-up work between them. The first failure raises the stop and becomes the run's
// result.
//
// A worker thread that has finished its task waits for the next one instead of ending: starting
// one thread per task was a measurable share of a small file's upload. A new thread is started only
// when every worker already started is busy, so a run never has more workers than connections
// lent at once; they all end before Run returns.
//
// A task is handed to an idle worker through that worker's own slot, and each side wakes the
// other (Wakeup) only after letting go of the queue's lock: a woken thread never finds the lock
// still held and has to sleep again, and a thread is woken only when it sleeps or is about to.
//
// Lock order: the queue's mutex, then the stop signal's (the first failure raises the stop
// under the queue lock), then the pool's (connections are lent and returned under the queue
// lock). The listener is called without the queue lock, so it may push.

#include "engine/tasks/ConnectionSource.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskQueueListener.h"
#include "engine/tasks/Wakeup.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace mirsand {

class TaskQueue
{
public:
    TaskQueue(std::shared_ptr<ConnectionSource> source, TaskQueueListener *listener);
    virtual ~TaskQueue();
    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    // Appends a task; may be called before Run, from the listener and from running tasks.
    void Push(std::shared_ptr<Task> task);

    // Runs until every pushed task has run, on the caller's thread. Rethrows the first
    // failure; throws TaskFTPException 0 ("Stopped by user") when the stop signal was raised.
    // While tasks wait and nothing runs because every connection is lent elsewhere, it waits
    // for one (a stop still ends the wait). Every worker has ended when it returns or throws.
    void Run();

protected:
    // Starts a worker thread; throws std::system_error when none can be started.
    virtual std::thread StartThread(std::function<void()> body);

private:
    struct WorkerContext
    {
        std::shared_ptr<Task> task;
        std::unique_ptr<LentConnection> connection;
    };
    // One worker thread and the slot through which it is handed its next context. Owned by the
    // queue, so a slot outlives its thread's last look at it. next is set under the queue's
    // lock while the worker is idle and read by the worker once woken; woken without one, the
    // worker ends.
    struct Worker
    {
        std::thread thread;
        Wakeup wake;
        std::shared_ptr<WorkerContext> next;
    };

    // Wakes the workers handed a context by the last Dispatch; called without the lock.
    void WakeHandedOver(std::vector<Worker *> &woken);
    void Dispatch(std::vector<Worker *> &woken);
    // The body of every worker thread: runs the context it was started with, then every context
    // handed to it, until the run closes.
    void WorkerLoop(Worker &worker, std::shared_ptr<WorkerContext> context);
    // Runs the context's task and reports it finished; then waits for the next context handed
    // over, or returns null when the run closes.
    std::shared_ptr<WorkerContext> RunWorkerTask(Worker &worker,
                                                 const std::shared_ptr<WorkerContext> &context);
    // Keeps the first failure and raises the stop; called with the lock held.
    void KeepFirstError(std::exception_ptr error);
    // Tells the idle workers to end and joins every worker thread, without the lock.
    void EndWorkers(std::unique_lock<std::mutex> &lock);

    std::shared_ptr<ConnectionSource> source;
    TaskQueueListener *listener; // not owned, may be null
    std::mutex mutex;
    // The dispatcher sleeps on dispatcherWake after setting dispatcherWaiting; whoever clears
    // the flag (a finishing worker, Push) wakes it, once, after unlocking.
    bool dispatcherWaiting = false;
    Wakeup dispatcherWake;
    uint32_t activeWorkers = 0;
    std::deque<std::shared_ptr<Task>> pending;
    std::exception_ptr firstError;
    bool taskFinished = false;
    bool taskPushed = false;
    // Workers waiting for a context; the end of the run.
    std::vector<Worker *> idleWorkers;
    bool closing = false;
    std::vector<std::unique_ptr<Worker>> workers; // touched by the dispatcher only
};

std::unique_ptr<TaskQueue> MakeTaskQueue(std::shared_ptr<ConnectionSource> source,
                                         TaskQueueListener *listener);

} // namespace mirsand
