#pragma once

// The timing of the wait dialog, apart from any window. A short task runs on a worker thread;
// the caller looks again whenever the worker says it is done or the time it was given comes:
// a task that ends within 250 ms shows nothing, otherwise the dialog comes up and stays at
// least 250 ms, even when the task ends at once. Whatever the task throws is carried back.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace mirsand {

// Milliseconds on a monotonic clock; tests drive their own.
class WaitClock
{
public:
    virtual ~WaitClock() = default;
    virtual int64_t NowMilliseconds() const = 0;
};
const WaitClock &SteadyWaitClock();

inline constexpr int64_t kWaitDialogDelay = 250;   // hidden at least this long
inline constexpr int64_t kWaitDialogMinimum = 250; // shown at least this long

enum class WaitStage
{
    Hidden,   // keep waiting without the dialog; look again at the deadline or when done
    Show,     // show the dialog now; look again at the deadline or when done
    Shown,    // keep the dialog; look again at the deadline or when done
    Finished, // end (hide the dialog when shown), then call Finish
};

struct WaitDecision
{
    WaitStage stage = WaitStage::Hidden;
    int64_t deadline = 0; // clock milliseconds of the next look (not for Finished)
};

class WaitDialogRun
{
public:
    WaitDialogRun(bool showAtOnce, const WaitClock &clock = SteadyWaitClock());
    // Joins the worker when Finish was not called.
    ~WaitDialogRun();
    WaitDialogRun(const WaitDialogRun &) = delete;
    WaitDialogRun &operator=(const WaitDialogRun &) = delete;

    // Starts the worker on the task. When the task has ended (normally or by any exception),
    // the worker records it and then calls done on its own thread: done must only post.
    void Start(std::function<void()> task, std::function<void()> done);

    // What the caller does now.
    WaitDecision Next();
    // The dialog is up now: it stays at least kWaitDialogMinimum from here. Returns the next
    // look (stage Shown).
    WaitDecision MarkShown();

    // Joins the worker and throws again what the task threw.
    void Finish();

    bool TaskDone() const;

private:
    const WaitClock &m_clock;
    const bool m_showAtOnce;
    const int64_t m_started;
    int64_t m_shownAt = -1;     // -1 while hidden
    mutable std::mutex m_mutex; // guards m_done and m_failure
    bool m_done = false;
    std::exception_ptr m_failure;
    std::thread m_worker;
};

} // namespace mirsand
