#include "ftp/net/TimeoutChecker.h"

namespace mirsand {

bool TimeoutChecker::IsExpired() const
{
    return ExpiredAt(GetTickCount());
}

bool TimeoutChecker::ExpiredAt(uint32_t tick) const
{
    uint32_t limit = m_timeout;
    // A stop shortens a long time-out to the stop limit; a shorter one stays as it is.
    if (m_stop != nullptr && m_stop->IsSet() && limit > kStopLimit)
        limit = kStopLimit;
    // Unsigned difference: the tick's wrap-around is harmless.
    return tick - m_start > limit;
}

} // namespace mirsand
