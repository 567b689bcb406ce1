#pragma once

// Plain sockets on 127.0.0.1 for the network tests: a listener on a free port, a client
// connection to it, and a stop raised while a network wait is under way.

#include "ftp/net/NetResult.h"
#include "ftp/net/TimeoutChecker.h"

#include <cstdint>
#include <functional>

namespace mirsand::test {

inline constexpr uint32_t kLoopback = 0x7F000001;
inline constexpr uint32_t kLongTimeout = 10 * 60 * 1000; // only a stop or the peer ends a wait

class LoopbackListener
{
public:
    explicit LoopbackListener(int backlog = 8);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    uint32_t Port() const { return m_port; }
    int Descriptor() const { return m_fd; }
    int Accept() const; // blocking; -1 once Shutdown was called
    // Ends a blocking Accept on another thread.
    void Shutdown() const;

private:
    int m_fd = -1;
    uint32_t m_port = 0;
};

// A client socket connecting to 127.0.0.1:port (blocking unless nonBlocking, then the connect is
// only started).
int ConnectToLoopback(uint32_t port, bool nonBlocking = false);

// Runs wait with a checker on a stop signal that another thread raises once the wait is under
// way. The checker's start lies 4.9 s back, so its 5000 ms stop limit passes soon after the stop;
// its configured time-out (ten minutes) can never be what ends the wait.
NetResult StopDuring(const std::function<NetResult(const TimeoutChecker &)> &wait);

} // namespace mirsand::test
