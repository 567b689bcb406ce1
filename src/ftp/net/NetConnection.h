#pragma once

// One TCP connection with optional TLS on top (TlsChannel). Sockets are non-blocking; every wait
// is a loop of 100 ms polls that consults the caller's TimeoutChecker between polls
// (SocketWait.h). Nothing throws: every operation returns a NetResult. "Dropping" the connection
// releases the socket (closed when nobody else holds it); every later call then returns
// kNetTransferError.
//
// A connection is used by one thread at a time; only the stop signal behind the checker is
// touched by other threads.

#include "ftp/net/NetResult.h"
#include "ftp/net/SocketHandle.h"
#include "ftp/net/TimeoutChecker.h"
#include "ftp/net/TlsContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mirsand {

class TlsChannel;

class NetConnection
{
public:
    // remoteAddress: IPv4 (host byte order) of the socket's peer (through SOCKS5: the proxy).
    // remotePort: the FTP server port the connection leads to (through SOCKS5 the target port,
    // not the proxy's), or the peer port of an accepted data connection.
    // targetHost: the host the connection was asked to reach, as given (name or dotted text).
    NetConnection(std::shared_ptr<TlsContext> tlsContext, SharedSocket socket,
                  uint32_t localAddress, uint32_t remoteAddress, uint32_t remotePort,
                  std::string targetHost);
    virtual ~NetConnection();
    NetConnection(const NetConnection &) = delete;
    NetConnection &operator=(const NetConnection &) = delete;

    // Reads what is there, at most size bytes (waiting for the first). count = bytes read.
    // kNetClosedByPeer (plain) or kNetTlsClosedByPeer (TLS close notification) at the end.
    virtual NetResult Receive(void *buffer, size_t size, size_t &count,
                              const TimeoutChecker &checker);
    // Sends as much as the socket takes, possibly fewer bytes than asked. count = bytes sent.
    virtual NetResult Send(const void *buffer, size_t size, size_t &count,
                           const TimeoutChecker &checker);
    // A graceful close: TLS shutdown when active, shutdown for sending, then reading (and
    // throwing away) until the peer closes too or the checker expires. Drops the connection.
    virtual NetResult Close(const TimeoutChecker &checker);
    // A copy of the connection's TLS session as it is now, or null. With TLS 1.3 the resumable
    // session arrives after the handshake, so ask for it when a data connection starts.
    virtual TlsSessionRef TlsSession() const;
    // Starts TLS as a client. The session offered for resumption is the given one or, when
    // null, the context's saved session. The server's certificate must chain to a trusted root
    // and name the context's expected host; otherwise kNetTlsHandshakeFailed.
    virtual NetResult StartTls(const TimeoutChecker &checker, const TlsSessionRef &session);
    // Why the last StartTls failed with kNetTlsHandshakeFailed or kNetTlsInitFailed ("certificate
    // has expired", "unable to get local issuer certificate", ...); empty after a success or
    // another failure.
    const std::string &TlsFailureReason() const { return m_tlsFailureReason; }
    virtual NetResult TlsShutdown(const TimeoutChecker &checker);
    // Bytes given to the socket that the peer has not acknowledged yet (SIOCOUTQ; with TLS,
    // bytes of the records): on a slow link the kernel may hold megabytes. 0 when dropped or
    // when the socket cannot tell.
    virtual size_t UnsentBytes() const;
    // Sends each write at once, without waiting for the peer to acknowledge what went before
    // (TCP_NODELAY). For a control connection that sends commands ahead of their replies: with
    // Nagle's wait, a second command leaves only when the first is acknowledged, which on a
    // real link is the round trip that sending ahead saves. Nothing when dropped.
    void SendAtOnce();
    virtual uint32_t LocalAddress() const { return m_localAddress; }
    virtual uint32_t RemotePort() const { return m_remotePort; }
    virtual uint32_t RemoteAddress() const { return m_remoteAddress; }
    virtual const std::string &TargetHost() const { return m_targetHost; }

    bool IsConnected() const { return m_socket != nullptr; }
    bool IsTlsActive() const { return m_tls != nullptr; }

    // Waits in 100 ms polls until the socket can be read (written); kNetTimeout when the
    // checker expires first, kNetSocketError when the poll fails.
    NetResult WaitReadable(const TimeoutChecker &checker);
    NetResult WaitWritable(const TimeoutChecker &checker);

private:
    // Acts on what a TLS channel's result leaves of the connection: nothing to do (kNetOk,
    // kNetTimeout), TLS over with the socket kept (kNetTlsClosedByPeer,
    // kNetTlsShutdownSysError), or the connection dropped (any other). Returns the result.
    NetResult SettleTls(NetResult result);
    void Drop();

    std::shared_ptr<TlsContext> m_tlsContext;
    SharedSocket m_socket;
    uint32_t m_localAddress;
    uint32_t m_remoteAddress;
    uint32_t m_remotePort;
    std::string m_targetHost;
    std::unique_ptr<TlsChannel> m_tls; // present while TLS is active
    std::string m_tlsFailureReason;
};

// Sends every byte: Send on the rest until nothing is left; the first failure is returned.
NetResult SendAll(NetConnection &connection, const void *buffer, size_t size,
                  const TimeoutChecker &checker);

} // namespace mirsand
