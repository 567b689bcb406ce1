/*
 * Implements the bounded poll step and the loop that repeats it until ready, failed or expired.
 */
#include "ftp/net/SocketWait.h"

#include <cerrno>
#include <poll.h>

namespace mirsand {

namespace {

constexpr int kPollStepMilliseconds = 100;

} // namespace

int PollOnce(int descriptor, short events)
{
    pollfd entry{descriptor, events, 0};
    const int ready = ::poll(&entry, 1, kPollStepMilliseconds);
    // EINTR counts as not ready, so a signal costs one step and the caller checks the checker
    // again.
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

NetResult WaitForSocket(int descriptor, short events, const TimeoutChecker &checker)
{
    // Checked before the first poll, so an expired checker returns without a 100 ms wait.
    if (checker.IsExpired())
        return kNetTimeout;
    for (;;) {
        const int ready = PollOnce(descriptor, events);
        if (ready < 0)
            return kNetSocketError;
        if (ready > 0)
            return kNetOk;
        if (checker.IsExpired())
            return kNetTimeout;
    }
}

} // namespace mirsand
