/*
 * Implements the stop flag: Set and Reset change it under the mutex, and waiters sleep on the
 * condition variable until Set notifies or their deadline passes. Because the flag only changes
 * under the mutex a waiter holds, a Set cannot fall between a waiter's check and its sleep.
 */
#include "base/StopSignal.h"

namespace mirsand {

void StopSignal::Set()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flag.exchange(1, std::memory_order_acq_rel);
    m_condition.notify_all();
}

void StopSignal::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_flag.exchange(0, std::memory_order_acq_rel);
}

bool StopSignal::WaitFor(int32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    return WaitUntil(lock, deadline);
}

bool StopSignal::WaitUntil(std::unique_lock<std::mutex> &lock,
                           std::chrono::steady_clock::time_point deadline)
{
    // Wake-ups without the flag (spurious ones included) wait again until the deadline.
    while (m_flag.load(std::memory_order_acquire) == 0) {
        if (m_condition.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    // The flag is read again after a timeout, so a Set just before the deadline still returns
    // true.
    return m_flag.load(std::memory_order_acquire) != 0;
}

} // namespace mirsand
