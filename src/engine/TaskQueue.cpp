#include "engine/TaskQueue.h"

#include "engine/TaskErrorTable.h"
#include "engine/TaskException.h"
#include "ftp/StopSignal.h"

#include <stdexcept>

namespace mirsand {

namespace {

// How often a dispatcher whose tasks wait for a connection lent elsewhere asks again. The
// pool tells nobody when a slot comes free; the wait is on the stop signal, so a cancel ends it
// at once.
constexpr int32_t kConnectionPollMilliseconds = 100;

std::exception_ptr InternalError()
{
    return std::make_exception_ptr(TaskFTPException(kTaskErrorInternal));
}

} // namespace

TaskQueue::TaskQueue(std::shared_ptr<ConnectionSource> connectionSource,
                     TaskQueueListener *queueListener)
    : source(std::move(connectionSource))
    , listener(queueListener)
{
    if (!source)
        throw std::invalid_argument("TaskQueue needs a connection source");
}

TaskQueue::~TaskQueue()
{
    // Run joins every worker before it returns; this only covers a queue destroyed while a
    // worker it started is somehow still being joined.
    std::unique_lock lock(mutex);
    JoinWorkers(finishedWorkers, lock);
}

std::unique_ptr<TaskQueue> MakeTaskQueue(std::shared_ptr<ConnectionSource> source,
                                         TaskQueueListener *listener)
{
    return std::make_unique<TaskQueue>(std::move(source), listener);
}

void TaskQueue::Push(std::shared_ptr<Task> task)
{
    if (!task)
        throw std::invalid_argument("TaskQueue::Push needs a task");
    std::lock_guard lock(mutex);
    pending.push_back(std::move(task));
    taskPushed = true;
    condition.notify_all();
}

void TaskQueue::Run()
{
    StopSignal &stop = source->UserStop();
    std::unique_lock lock(mutex);
    Dispatch();
    for (;;) {
        if (taskFinished || taskPushed) {
            const bool finished = taskFinished;
            taskFinished = false;
            std::vector<std::shared_ptr<WorkerContext>> ended;
            ended.swap(finishedWorkers);
            if (finished && listener) {
                std::exception_ptr failure;
                lock.unlock();
                try {
                    listener->OnTaskFinished();
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                // A failing listener ends the run like a failing task: workers still running
                // are stopped and waited for before the failure leaves.
                if (failure)
                    KeepFirstError(failure);
            }
            Dispatch();
            // Joined only after the next workers started: by now the ended threads are gone,
            // so the join costs the dispatcher no second wake-up per task.
            JoinWorkers(ended, lock);
            continue;
        }
        if (activeWorkers != 0) {
            condition.wait(lock, [this] { return taskFinished || taskPushed; });
            continue;
        }
        if (pending.empty() || firstError || stop.IsSet())
            break;
        // Tasks wait, nothing of ours runs, and every connection is lent elsewhere. Returning
        // now would report success with work undone, so wait for a slot to come free, unless
        // none ever can.
        if (source->SlotCount() == 0) {
            KeepFirstError(InternalError());
            break;
        }
        lock.unlock();
        stop.WaitFor(kConnectionPollMilliseconds);
        lock.lock();
        Dispatch();
    }
    JoinWorkers(finishedWorkers, lock);
    if (firstError)
        std::rethrow_exception(firstError);
    if (stop.IsSet())
        throw TaskFTPException(kTaskErrorStoppedByUser);
}

void TaskQueue::Dispatch()
{
    StopSignal &stop = source->UserStop();
    taskPushed = false;
    while (!pending.empty() && !firstError && !stop.IsSet()) {
        std::shared_ptr<WorkerContext> context;
        try {
            context = std::make_shared<WorkerContext>();
            context->connection = source->Acquire();
        } catch (...) {
            KeepFirstError(InternalError());
            return;
        }
        // None free: a finishing worker returns one and the dispatcher comes back here.
        if (!context->connection)
            return;
        context->task = std::move(pending.front());
        pending.pop_front();
        ++activeWorkers;
        try {
            context->thread = StartThread([this, context] { Worker(context); });
        } catch (...) {
            // The task goes back unrun and the connection back to its source; the run ends
            // with the internal error once the running workers are done.
            pending.push_front(std::move(context->task));
            context->connection.reset();
            --activeWorkers;
            KeepFirstError(InternalError());
            return;
        }
    }
}

std::thread TaskQueue::StartThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

void TaskQueue::Worker(const std::shared_ptr<WorkerContext> &context)
{
    std::exception_ptr failure;
    try {
        context->connection->RunTask(*context->task);
    } catch (const TaskException &) {
        failure = std::current_exception();
    } catch (...) {
        // Anything else is a fault in the task; it must not end the process.
        failure = InternalError();
    }
    std::lock_guard lock(mutex);
    if (failure)
        KeepFirstError(failure);
    --activeWorkers;
    // Returning the connection under the queue lock keeps the lock order queue -> pool and
    // makes the slot free before the dispatcher can look for one.
    context->connection.reset();
    context->task.reset();
    taskFinished = true;
    finishedWorkers.push_back(context);
    condition.notify_all();
}

void TaskQueue::KeepFirstError(std::exception_ptr error)
{
    if (!firstError)
        firstError = std::move(error);
    source->UserStop().Set();
}

void TaskQueue::JoinWorkers(std::vector<std::shared_ptr<WorkerContext>> &workers,
                            std::unique_lock<std::mutex> &lock)
{
    if (workers.empty())
        return;
    std::vector<std::shared_ptr<WorkerContext>> ended;
    ended.swap(workers);
    // An ended worker no longer touches the queue; it only has to leave its thread.
    lock.unlock();
    for (const std::shared_ptr<WorkerContext> &context : ended) {
        if (context->thread.joinable())
            context->thread.join();
    }
    ended.clear();
    lock.lock();
}

} // namespace mirsand
