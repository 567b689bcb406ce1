#pragma once

// The one way this layer waits for a non-blocking socket: poll steps of at most 100 ms, with the
// caller's TimeoutChecker consulted between them, so that a time-out or a stop ends any wait
// soon after it is due.

#include "ftp/net/NetResult.h"
#include "ftp/net/TimeoutChecker.h"

namespace mirsand {

// One poll step of at most 100 ms: 1 ready (or the socket reports an error or hang-up, which the
// next read or write turns into its result), 0 not ready, -1 poll failed.
int PollOnce(int descriptor, short events);

// Polls until the socket is ready for events: kNetTimeout when the checker expires first (it is
// asked before the first step too), kNetSocketError when the poll fails.
NetResult WaitForSocket(int descriptor, short events, const TimeoutChecker &checker);

} // namespace mirsand
