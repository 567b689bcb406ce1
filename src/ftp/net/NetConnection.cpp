#include "ftp/net/NetConnection.h"

#include "ftp/net/SocketWait.h"
#include "ftp/net/TlsChannel.h"

#include <cerrno>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace mirsand {

namespace {

bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

} // namespace

NetConnection::NetConnection(std::shared_ptr<TlsContext> tlsContext, SharedSocket socket,
                             uint32_t localAddress, uint32_t remoteAddress, uint32_t remotePort,
                             std::string targetHost)
    : m_tlsContext(std::move(tlsContext))
    , m_socket(std::move(socket))
    , m_localAddress(localAddress)
    , m_remoteAddress(remoteAddress)
    , m_remotePort(remotePort)
    , m_targetHost(std::move(targetHost))
{}

NetConnection::~NetConnection()
{
    // Before the socket, for the reason Drop gives.
    m_tls.reset();
}

void NetConnection::Drop()
{
    // The TLS object reads and writes the descriptor number: it must go with the socket, or it
    // could later talk to whatever socket reuses that number.
    m_tls.reset();
    m_socket.reset();
}

NetResult NetConnection::SettleTls(NetResult result)
{
    switch (result) {
    case kNetOk:
    case kNetTimeout: // the caller decides
        break;
    case kNetTlsClosedByPeer:
    case kNetTlsShutdownSysError:
        // TLS is over; the socket stays for Close.
        m_tls.reset();
        break;
    default:
        Drop();
        break;
    }
    return result;
}

NetResult NetConnection::WaitReadable(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    return WaitForSocket(m_socket->Get(), POLLIN, checker);
}

NetResult NetConnection::WaitWritable(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    return WaitForSocket(m_socket->Get(), POLLOUT, checker);
}

NetResult NetConnection::Receive(void *buffer, size_t size, size_t &count,
                                 const TimeoutChecker &checker)
{
    count = 0;
    if (!m_socket)
        return kNetTransferError;
    if (size == 0)
        return kNetOk;
    if (m_tls != nullptr)
        return SettleTls(m_tls->Read(buffer, size, count, checker));
    // Data already received is taken at once; the socket is waited for only when it has none.
    if (checker.IsExpired())
        return kNetTimeout;
    for (;;) {
        const ssize_t received = ::recv(m_socket->Get(), buffer, size, 0);
        if (received > 0) {
            count = static_cast<size_t>(received);
            return kNetOk;
        }
        if (received == 0) {
            Drop();
            return kNetClosedByPeer;
        }
        if (!IsWouldBlock(errno)) {
            Drop();
            return kNetTransferError;
        }
        if (const NetResult waited = WaitReadable(checker); waited != kNetOk)
            return waited;
    }
}

NetResult NetConnection::Send(const void *buffer, size_t size, size_t &count,
                              const TimeoutChecker &checker)
{
    count = 0;
    if (!m_socket)
        return kNetTransferError;
    if (size == 0)
        return kNetOk;
    if (m_tls != nullptr)
        return SettleTls(m_tls->Write(buffer, size, count, checker));
    // A socket with room takes the bytes at once; it is waited for only when it is full.
    if (checker.IsExpired())
        return kNetTimeout;
    for (;;) {
        // MSG_NOSIGNAL: a peer that has gone gives EPIPE here, not a signal.
        const ssize_t sent = ::send(m_socket->Get(), buffer, size, MSG_NOSIGNAL);
        if (sent >= 0) {
            count = static_cast<size_t>(sent);
            return kNetOk;
        }
        if (!IsWouldBlock(errno)) {
            Drop();
            return kNetTransferError;
        }
        if (const NetResult waited = WaitWritable(checker); waited != kNetOk)
            return waited;
    }
}

TlsSessionRef NetConnection::TlsSession() const
{
    return m_tls ? m_tls->Session() : TlsSessionRef();
}

NetResult NetConnection::StartTls(const TimeoutChecker &checker, const TlsSessionRef &session)
{
    if (!m_socket)
        return kNetTransferError;
    m_tls.reset();
    const NetResult result = TlsChannel::Start(m_socket->Get(), m_tlsContext, session, checker,
                                               m_tls, m_tlsFailureReason);
    // A failed handshake gives the connection up.
    if (result != kNetOk)
        Drop();
    return result;
}

NetResult NetConnection::TlsShutdown(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    if (!m_tls)
        return kNetOk;
    const NetResult result = SettleTls(m_tls->Shutdown(checker));
    if (result == kNetOk)
        m_tls.reset();
    return result;
}

void NetConnection::SendAtOnce()
{
    if (!m_socket)
        return;
    const int on = 1;
    // A failure only leaves Nagle's wait in place: the commands still arrive, later.
    (void)::setsockopt(m_socket->Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

size_t NetConnection::UnsentBytes() const
{
    if (!m_socket)
        return 0;
    int queued = 0;
    if (::ioctl(m_socket->Get(), SIOCOUTQ, &queued) != 0 || queued < 0)
        return 0;
    return static_cast<size_t>(queued);
}

NetResult NetConnection::Close(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    if (m_tls != nullptr) {
        const NetResult shutDown = TlsShutdown(checker);
        if (shutDown != kNetOk && shutDown != kNetTlsShutdownSysError) {
            Drop();
            return shutDown;
        }
    }
    if (::shutdown(m_socket->Get(), SHUT_WR) != 0) {
        Drop();
        return kNetTransferError;
    }
    // Read until the peer closes too, so that it has seen all we sent before the socket goes.
    char scratch[4096];
    for (;;) {
        if (checker.IsExpired()) {
            Drop();
            return kNetTimeout;
        }
        const int ready = PollOnce(m_socket->Get(), POLLIN);
        if (ready < 0) {
            Drop();
            return kNetTransferError;
        }
        if (ready == 0)
            continue;
        const ssize_t received = ::recv(m_socket->Get(), scratch, sizeof scratch, 0);
        if (received == 0) {
            Drop();
            return kNetOk;
        }
        if (received < 0 && !IsWouldBlock(errno)) {
            Drop();
            return kNetTransferError;
        }
    }
}

NetResult SendAll(NetConnection &connection, const void *buffer, size_t size,
                  const TimeoutChecker &checker)
{
    const auto *bytes = static_cast<const unsigned char *>(buffer);
    while (size > 0) {
        size_t sent = 0;
        if (const NetResult result = connection.Send(bytes, size, sent, checker); result != kNetOk)
            return result;
        bytes += sent;
        size -= sent;
    }
    return kNetOk;
}

} // namespace mirsand
