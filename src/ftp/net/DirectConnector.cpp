/*
 * Makes plain TCP connections and active-mode listeners without a proxy. Each new socket is handed
 * to a NetConnection or DirectListener that carries the TLS context. Named hosts are resolved
 * first, and passive data connections reuse the control connection's peer address. Listeners bind
 * to the control connection's local address, and their Accept keeps waiting past connections from
 * any address other than that connection's peer.
 */
#include "ftp/net/DirectConnector.h"

#include "ftp/net/SocketWait.h"
#include "ftp/net/TcpConnect.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace mirsand {

NetResult DirectConnector::ConnectByAddress(uint32_t address, uint32_t port,
                                            const std::shared_ptr<TlsContext> &tlsContext,
                                            const TimeoutChecker &checker,
                                            std::shared_ptr<NetConnection> &connection)
{
    // The dotted form of the address is passed as the connection's name, since no host name is
    // known here.
    return TcpConnect(address, port, port, FormatIPv4(address), tlsContext, checker, connection);
}

NetResult DirectConnector::ConnectByName(const std::string &hostName, uint32_t port,
                                         const std::shared_ptr<TlsContext> &tlsContext,
                                         const TimeoutChecker &checker,
                                         std::shared_ptr<NetConnection> &connection)
{
    // Cleared first, so a failed lookup leaves no connection behind; the lookup's result is
    // returned unchanged.
    connection.reset();
    uint32_t address = 0;
    if (const NetResult resolved = ResolveHost(hostName, address); resolved != kNetOk)
        return resolved;
    return TcpConnect(address, port, port, hostName, tlsContext, checker, connection);
}

NetResult DirectConnector::ConnectToPeer(const NetConnection &control, uint32_t port,
                                         const std::shared_ptr<TlsContext> &tlsContext,
                                         const TimeoutChecker &checker,
                                         std::shared_ptr<NetConnection> &connection)
{
    // Only the port comes from the caller; the address is the control connection's peer and the
    // name is its target host.
    return TcpConnect(control.RemoteAddress(), port, port, control.TargetHost(), tlsContext,
                      checker, connection);
}

NetResult DirectConnector::Listen(const NetConnection &control,
                                  const std::shared_ptr<TlsContext> &tlsContext,
                                  const TimeoutChecker &, std::shared_ptr<DataListener> &listener)
{
    listener.reset();
    SharedSocket socket = OpenTcpSocket();
    if (!socket)
        return kNetSocketError;
    const int descriptor = socket->Get();

    // On the control connection's local address: the address the server can reach us at.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    local.sin_port = 0;
    local.sin_addr.s_addr = htonl(control.LocalAddress());
    socklen_t length = sizeof local;
    // Bind, listen and getsockname run in this order and stop at the first failure. On failure the
    // socket goes with the local SharedSocket and the listener stays empty.
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        ::listen(descriptor, SOMAXCONN) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return kNetSocketError;
    // The control connection's peer becomes the only address Accept takes. The bound address and
    // port are converted back to host byte order for the PORT command.
    listener =
        std::make_shared<DirectListener>(tlsContext, std::move(socket), control.RemoteAddress(),
                                         ntohl(local.sin_addr.s_addr), ntohs(local.sin_port));
    return kNetOk;
}

NetResult DirectListener::Accept(const TimeoutChecker &checker,
                                 std::shared_ptr<NetConnection> &connection)
{
    connection.reset();
    if (!m_socket)
        return kNetTransferError;
    for (;;) {
        // Any result of the wait other than kNetOk is returned unchanged, leaving the connection
        // empty.
        if (const NetResult waited = WaitForSocket(m_socket->Get(), POLLIN, checker);
            waited != kNetOk)
            return waited;
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int accepted = ::accept4(m_socket->Get(), reinterpret_cast<sockaddr *>(&peer),
                                       &peerLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0) {
            // The connection may have gone between the poll and the accept.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
                continue;
            return kNetConnectFailed;
        }
        // Owned before the peer check, so a rejected socket's handle is dropped when the loop
        // continues.
        auto acceptedSocket = std::make_shared<SocketHandle>(accepted);
        // Only the FTP server may deliver the data: anyone else who finds the port is turned
        // away and the wait goes on.
        if (peer.sin_family != AF_INET || ntohl(peer.sin_addr.s_addr) != m_expectedPeer)
            continue;
        // The accepted socket's own local address becomes the new connection's local address.
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        if (::getsockname(accepted, reinterpret_cast<sockaddr *>(&local), &localLength) != 0)
            return kNetSocketError;
        const uint32_t peerAddress = ntohl(peer.sin_addr.s_addr);
        connection = std::make_shared<NetConnection>(m_tlsContext, std::move(acceptedSocket),
                                                     ntohl(local.sin_addr.s_addr), peerAddress,
                                                     ntohs(peer.sin_port), FormatIPv4(peerAddress));
        return kNetOk;
    }
}

} // namespace mirsand
