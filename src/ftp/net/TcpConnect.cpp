/*
 * Turns host names into IPv4 addresses and opens non-blocking TCP connections that are wrapped in
 * NetConnection objects. ResolveHost and TcpConnect both clear a per-thread failure text when they
 * start, and FailWithReason fills it when the system gives a reason, so LastConnectFailureReason
 * only describes the latest call on that thread. OpenTcpSocket makes the socket that TcpConnect
 * uses, and FormatIPv4 turns an address back into text.
 */
#include "ftp/net/TcpConnect.h"

#include "base/TextHelpers.h"
#include "ftp/net/SocketWait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace mirsand {

namespace {

// It is thread_local so that connects running on other threads cannot overwrite the reason this
// thread is about to read.
thread_local std::string lastConnectFailure;

// Records the reason and returns the result unchanged, so each failing path stays a single return
// statement.
NetResult FailWithReason(NetResult result, std::string reason)
{
    lastConnectFailure = std::move(reason);
    return result;
}

} // namespace

const std::string &LastConnectFailureReason()
{
    return lastConnectFailure;
}

NetResult ResolveHost(const std::string &hostName, uint32_t &address)
{
    address = 0;
    // Cleared first, so a failure with no system reason (an empty name, no result) reads as empty
    // and not as an earlier failure.
    lastConnectFailure.clear();
    const std::string name = ToAnsi(hostName);
    // A NUL would cut the name short and resolve another host.
    if (name.empty() || name.find('\0') != std::string::npos)
        return kNetHostNotFound;
    addrinfo hints{};
    // Only AF_INET is asked for, which is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *found = nullptr;
    // EAI_SYSTEM puts the real error in errno; every other code has its own text from
    // gai_strerror.
    if (const int failure = ::getaddrinfo(name.c_str(), nullptr, &hints, &found); failure != 0)
        return FailWithReason(kNetHostNotFound, failure == EAI_SYSTEM
                                                    ? SystemErrorText(errno)
                                                    : std::string(gai_strerror(failure)));
    if (found == nullptr)
        return kNetHostNotFound;
    const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    address = ntohl(ipv4->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return kNetOk;
}

std::string FormatIPv4(uint32_t address)
{
    return FormatString("%u.%u.%u.%u", address >> 24, (address >> 16) & 255u, (address >> 8) & 255u,
                        address & 255u);
}

SharedSocket OpenTcpSocket()
{
    const int descriptor =
        ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (descriptor < 0)
        return {};
    return std::make_shared<SocketHandle>(descriptor);
}

NetResult TcpConnect(uint32_t address, uint32_t port, uint32_t recordedPort,
                     const std::string &targetHost, const std::shared_ptr<TlsContext> &tlsContext,
                     const TimeoutChecker &checker, std::shared_ptr<NetConnection> &connection)
{
    connection.reset();
    lastConnectFailure.clear();
    // Port 0 and ports above 65535 do not fit the 16-bit sin_port, so they are refused before a
    // socket is opened, with no reason recorded.
    if (port == 0 || port > 65535)
        return kNetConnectFailed;
    SharedSocket socket = OpenTcpSocket();
    if (!socket)
        return FailWithReason(kNetSocketError, SystemErrorText(errno));
    const int descriptor = socket->Get();

    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(address);
    // Non-blocking, so that a stop or the answer time-out ends a connect that the system
    // would otherwise keep trying for minutes.
    if (::connect(descriptor, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
        // EINPROGRESS is the usual reply on a non-blocking socket, and after EINTR the connect
        // goes on anyway, so both cases wait for the socket to become writable.
        if (errno != EINPROGRESS && errno != EINTR)
            return FailWithReason(kNetConnectFailed, SystemErrorText(errno));
        if (const NetResult waited = WaitForSocket(descriptor, POLLOUT, checker);
            waited != kNetOk)
            return waited;
        // Writability only means the attempt has finished; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return FailWithReason(kNetSocketError, SystemErrorText(errno));
        if (error != 0)
            return FailWithReason(kNetConnectFailed, SystemErrorText(error));
    }

    // Reads back the local address the system picked, so the connection can record it.
    sockaddr_in local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
        return kNetSocketError;
    connection =
        std::make_shared<NetConnection>(tlsContext, std::move(socket), ntohl(local.sin_addr.s_addr),
                                        address, recordedPort, targetHost);
    return kNetOk;
}

} // namespace mirsand
