#include "engine/tasks/TaskQueue.h"

#include "base/StopSignal.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace mirsand {

namespace {

// How often a dispatcher whose tasks wait for a connection lent elsewhere asks again. The
// pool tells nobody when a slot comes free; the wait is on the stop signal, so a cancel ends it
// at once.
constexpr int32_t kConnectionPollMilliseconds = 100;

// The run's failure for a fault of the program; the cause says which.
std::exception_ptr InternalError(std::string cause)
{
    TaskFTPException error(kTaskErrorInternal);
    error.cause = std::move(cause);
    return std::make_exception_ptr(error);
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
    // Run ends every worker before it returns; this only covers a run left by an exception
    // from outside the tasks.
    std::unique_lock lock(mutex);
    EndWorkers(lock);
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
    bool wake;
    {
        std::lock_guard lock(mutex);
        pending.push_back(std::move(task));
        taskPushed = true;
        wake = std::exchange(dispatcherWaiting, false);
    }
    // After the unlock, so the dispatcher finds the lock free when it wakes. The queue outlives
    // every caller of Push.
    if (wake)
        dispatcherWake.Post();
}

void TaskQueue::Run()
{
    StopSignal &stop = source->UserStop();
    std::vector<Worker *> woken;
    std::unique_lock lock(mutex);
    closing = false;
    Dispatch(woken);
    for (;;) {
        if (!woken.empty()) {
            lock.unlock();
            WakeHandedOver(woken);
            lock.lock();
        }
        if (taskFinished || taskPushed) {
            const bool finished = taskFinished;
            taskFinished = false;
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
            Dispatch(woken);
            continue;
        }
        if (activeWorkers != 0) {
            dispatcherWaiting = true;
            lock.unlock();
            dispatcherWake.Wait();
            lock.lock();
            continue;
        }
        if (pending.empty() || firstError || stop.IsSet())
            break;
        // Tasks wait, nothing of ours runs, and every connection is lent elsewhere. Returning
        // now would report success with work undone, so wait for a slot to come free, unless
        // none ever can.
        if (source->SlotCount() == 0) {
            KeepFirstError(InternalError("tasks wait, but there is no connection to run them on"));
            break;
        }
        lock.unlock();
        stop.WaitFor(kConnectionPollMilliseconds);
        lock.lock();
        Dispatch(woken);
    }
    EndWorkers(lock);
    if (firstError)
        std::rethrow_exception(firstError);
    if (stop.IsSet())
        throw TaskFTPException(kTaskErrorStoppedByUser);
}

void TaskQueue::WakeHandedOver(std::vector<Worker *> &woken)
{
    // Without the queue lock: a woken worker runs its task at once. Its slot belongs to the
    // queue, so it is still there even when the worker has already seen its context.
    for (Worker *worker : woken)
        worker->wake.Post();
    woken.clear();
}

void TaskQueue::Dispatch(std::vector<Worker *> &woken)
{
    StopSignal &stop = source->UserStop();
    taskPushed = false;
    while (!pending.empty() && !firstError && !stop.IsSet()) {
        std::shared_ptr<WorkerContext> context;
        try {
            context = std::make_shared<WorkerContext>();
            context->connection = source->Acquire();
            // Room for one more thread and its wake-up now: a started thread must never be
            // left unowned, nor a handed-over context unannounced.
            if (idleWorkers.empty())
                workers.reserve(workers.size() + 1);
            woken.reserve(woken.size() + 1);
        } catch (...) {
            KeepFirstError(InternalError(CurrentExceptionText()));
            return;
        }
        // None free: a finishing worker returns one and the dispatcher comes back here.
        if (!context->connection)
            return;
        context->task = std::move(pending.front());
        pending.pop_front();
        ++activeWorkers;
        if (!idleWorkers.empty()) {
            Worker *worker = idleWorkers.back();
            idleWorkers.pop_back();
            worker->next = std::move(context);
            woken.push_back(worker);
            continue;
        }
        try {
            auto worker = std::make_unique<Worker>();
            Worker &started = *worker;
            started.thread =
                StartThread([this, &started, context] { WorkerLoop(started, context); });
            workers.push_back(std::move(worker));
        } catch (...) {
            // The task goes back unrun and the connection back to its source; the run ends
            // with the internal error once the running workers are done.
            pending.push_front(std::move(context->task));
            context->connection.reset();
            --activeWorkers;
            KeepFirstError(InternalError(CurrentExceptionText()));
            return;
        }
    }
}

std::thread TaskQueue::StartThread(std::function<void()> body)
{
    return std::thread(std::move(body));
}

void TaskQueue::WorkerLoop(Worker &worker, std::shared_ptr<WorkerContext> context)
{
    while (context)
        context = RunWorkerTask(worker, context);
}

std::shared_ptr<TaskQueue::WorkerContext>
TaskQueue::RunWorkerTask(Worker &worker, const std::shared_ptr<WorkerContext> &context)
{
    std::exception_ptr failure;
    bool withdrawn = false;
    try {
        context->connection->RunTask(*context->task);
    } catch (const ConnectionWithdrawn &) {
        // The task never began: it goes back to the front, for a connection the server takes.
        withdrawn = true;
    } catch (const TaskException &) {
        failure = std::current_exception();
    } catch (...) {
        // Anything else is a fault in the task; it must not end the process.
        failure = InternalError(CurrentExceptionText());
    }
    bool wakeDispatcher;
    bool ending;
    {
        std::lock_guard lock(mutex);
        if (failure)
            KeepFirstError(failure);
        --activeWorkers;
        // Returning the connection under the queue lock keeps the lock order queue -> pool and
        // makes the slot free before the dispatcher can look for one.
        context->connection.reset();
        if (withdrawn) {
            pending.push_front(std::move(context->task));
            taskPushed = true;
        } else {
            taskFinished = true;
        }
        context->task.reset();
        wakeDispatcher = std::exchange(dispatcherWaiting, false);
        // Idle from here on, in the same locked stretch as the report: the dispatcher counts
        // on every idle worker taking what it hands over.
        ending = closing;
        if (!ending)
            idleWorkers.push_back(&worker);
    }
    // After the unlock, so the dispatcher finds the lock free when it wakes; the queue lives
    // until every worker has been joined.
    if (wakeDispatcher)
        dispatcherWake.Post();
    if (ending)
        return nullptr;
    worker.wake.Wait();
    // Every handed-over context counts as active, so the run never closes while one waits.
    return std::move(worker.next);
}

void TaskQueue::KeepFirstError(std::exception_ptr error)
{
    if (!firstError)
        firstError = std::move(error);
    source->UserStop().Set();
}

void TaskQueue::EndWorkers(std::unique_lock<std::mutex> &lock)
{
    // Idle workers are woken without a context, which ends them; a busy one ends when it next
    // looks at the queue.
    closing = true;
    for (Worker *worker : idleWorkers)
        worker->wake.Post();
    idleWorkers.clear();
    std::vector<std::unique_ptr<Worker>> ending;
    ending.swap(workers);
    lock.unlock();
    for (const std::unique_ptr<Worker> &worker : ending) {
        if (worker->thread.joinable())
            worker->thread.join();
    }
    ending.clear();
    lock.lock();
}

} // namespace mirsand
