#include "LoopbackSockets.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace mirsand::test {

namespace {

sockaddr_in LoopbackAddress(uint32_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Both the port and the address are stored in network byte order; port 0 asks the system to
    // choose one.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(kLoopback);
    return address;
}

} // namespace

LoopbackListener::LoopbackListener(int backlog)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(m_fd, backlog), 0);
    // getsockname reports the port the system picked, which is what Port() later returns.
    EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length), 0);
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener()
{
    ::close(m_fd);
}

int LoopbackListener::Accept() const
{
    return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
}

void LoopbackListener::Shutdown() const
{
    ::shutdown(m_fd, SHUT_RDWR);
}

int ConnectToLoopback(uint32_t port, bool nonBlocking)
{
    const int fd =
        ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    const sockaddr_in address = LoopbackAddress(port);
    const int connected =
        ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    // A non-blocking connect normally returns -1 with EINPROGRESS, so the result is checked only
    // for blocking sockets.
    if (!nonBlocking) {
        EXPECT_EQ(connected, 0);
    }
    return fd;
}

NetResult StopDuring(const std::function<NetResult(const TimeoutChecker &)> &wait)
{
    StopSignal stop;
    TimeoutChecker checker(&stop, kLongTimeout);
    checker.RestartAt(GetTickCount() - 4900);
    // The helper sleeps 50 ms so the wait is already under way when the stop is set. The join
    // below keeps the thread from outliving stop, which it references.
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop.Set();
    });
    const NetResult result = wait(checker);
    stopper.join();
    return result;
}

} // namespace mirsand::test
