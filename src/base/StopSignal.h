#pragma once

// The one stop request that every layer of a running operation watches. Polling code reads
// IsSet() without a lock; waiters sleep in WaitFor until the flag is raised or their time is up.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mirsand {

class StopSignal
{
public:
    StopSignal() = default;
    StopSignal(const StopSignal &) = delete;
    StopSignal &operator=(const StopSignal &) = delete;

    // Raises the flag and wakes every waiter (several threads may sleep on one signal: the
    // reconnection pause, a pool's maintenance thread). Callers may hold other locks: this
    // mutex is always the innermost one.
    void Set();
    // Clears the flag; used before each new command that can be cancelled.
    void Reset();
    // Sleeps until the flag is raised or the time has passed; returns the flag. 0 ms (or less)
    // returns the current flag without sleeping.
    bool WaitFor(int32_t milliseconds);

    // Whether a stop is requested; lock-free, for code that only polls.
    bool IsSet() const { return m_flag.load(std::memory_order_acquire) != 0; }

private:
    // Called with the mutex held.
    bool WaitUntil(std::unique_lock<std::mutex> &lock,
                   std::chrono::steady_clock::time_point deadline);

    std::atomic<uint8_t> m_flag{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

} // namespace mirsand
