#pragma once

// The time-out rule that every network wait follows: expired when more than the configured time
// has passed since the start (or the last Restart), or more than 5000 ms while a stop is
// requested. Waits test it every 100 ms, so a stop ends any wait soon after the 5000 ms limit.

#include "base/StopSignal.h"
#include "base/TickCount.h"

#include <cstdint>

namespace mirsand {

class TimeoutChecker
{
public:
    static constexpr uint32_t kStopLimit = 5000;

    // stop may be null: then only the time-out applies.
    TimeoutChecker(const StopSignal *stop, uint32_t timeoutMilliseconds)
        : m_stop(stop)
        , m_timeout(timeoutMilliseconds)
        , m_start(GetTickCount())
    {}
    virtual ~TimeoutChecker() = default;

    virtual bool IsExpired() const;
    // The same rule at a given tick: IsExpired() is ExpiredAt(GetTickCount()).
    bool ExpiredAt(uint32_t tick) const;
    // Starts the time again; the owner calls it after each piece of progress.
    void Restart() { m_start = GetTickCount(); }
    // Starts the time at a given tick (a tick in the past counts as time already spent).
    void RestartAt(uint32_t tick) { m_start = tick; }

    uint32_t Timeout() const { return m_timeout; }

private:
    const StopSignal *m_stop; // not owned
    uint32_t m_timeout;
    uint32_t m_start;
};

} // namespace mirsand
