/*
 * Runs one task on a worker thread and decides from a clock when the wait dialog shows, stays up
 * and ends. Start launches the worker, which records the outcome under m_mutex and then calls
 * done. The caller keeps asking Next, calls MarkShown once the dialog is up after a Show, and
 * after Finished calls Finish to join the worker and rethrow.
 */
#include "ui/model/dialogs/progress/WaitDialogRun.h"

namespace mirsand {
namespace {

class SteadyClock final : public WaitClock
{
public:
    int64_t NowMilliseconds() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace

const WaitClock &SteadyWaitClock()
{
    // One clock serves the whole program; it is made on first use.
    static const SteadyClock clock;
    return clock;
}

WaitDialogRun::WaitDialogRun(bool showAtOnce, const WaitClock &clock)
    : m_clock(clock)
    , m_showAtOnce(showAtOnce)
    , m_started(clock.NowMilliseconds())
{}

WaitDialogRun::~WaitDialogRun()
{
    if (m_worker.joinable())
        m_worker.join();
}

void WaitDialogRun::Start(std::function<void()> task, std::function<void()> done)
{
    // The lambda owns task and done and uses this for the mutex and the outcome, so the object
    // must outlive the thread; the destructor and Finish join it.
    m_worker = std::thread([this, task = std::move(task), done = std::move(done)] {
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            // Any type at all: the caller of the wait gets it back as it was thrown.
            failure = std::current_exception();
        }
        {
            // The outcome is recorded before done is called, so a caller woken by done finds
            // TaskDone true.
            std::lock_guard lock(m_mutex);
            m_failure = failure;
            m_done = true;
        }
        if (done)
            done();
    });
}

WaitDecision WaitDialogRun::Next()
{
    const bool done = TaskDone();
    const int64_t now = m_clock.NowMilliseconds();
    // Still hidden, with showAtOnce false and the start at 0: done at 100 gives Finished, not done
    // at 100 gives Hidden until 250, and any look at 250 or later gives Show. With showAtOnce, the
    // answer is Show even when the task is already done.
    if (m_shownAt < 0) {
        if (done && !m_showAtOnce)
            return {WaitStage::Finished, now};
        if (m_showAtOnce || now - m_started >= kWaitDialogDelay)
            return {WaitStage::Show, now};
        return {WaitStage::Hidden, m_started + kWaitDialogDelay};
    }
    // For a dialog shown at 260, any look before 510 keeps it up until 510, whether the task is
    // done or not.
    if (now - m_shownAt < kWaitDialogMinimum)
        return {WaitStage::Shown, m_shownAt + kWaitDialogMinimum};
    if (done)
        return {WaitStage::Finished, now};
    // Past the minimum: only the worker's word ends it; the deadline is a fallback look.
    return {WaitStage::Shown, now + kWaitDialogMinimum};
}

WaitDecision WaitDialogRun::MarkShown()
{
    m_shownAt = m_clock.NowMilliseconds();
    // The minimum runs from the moment the window is actually up, not from the Show decision.
    return {WaitStage::Shown, m_shownAt + kWaitDialogMinimum};
}

void WaitDialogRun::Finish()
{
    // The worker is joined first, so m_failure is final before it is read.
    if (m_worker.joinable())
        m_worker.join();
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_mutex);
        failure = m_failure;
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool WaitDialogRun::TaskDone() const
{
    std::lock_guard lock(m_mutex);
    return m_done;
}

} // namespace mirsand
