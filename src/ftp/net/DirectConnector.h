/*
 * Declares the connector that opens plain TCP connections from this machine, both to servers and
 * to the control connection's peer, behind the ConnectorTransport interface. It also declares the
 * listener that Listen hands back. Each connect method reports a NetResult and gives the
 * connection through its out parameter. Listen gives a DirectListener the same way, and the data
 * connection comes later from that listener's Accept, under the caller's TimeoutChecker.
 */
#pragma once

// Plain TCP to the server, and listeners on this machine for active-mode data connections.

#include "ftp/net/TlsConnector.h"

namespace mirsand {

class DirectConnector : public ConnectorTransport
{
public:
    NetResult ConnectByAddress(uint32_t address, uint32_t port,
                               const std::shared_ptr<TlsContext> &tlsContext,
                               const TimeoutChecker &checker,
                               std::shared_ptr<NetConnection> &connection) override;
    NetResult ConnectByName(const std::string &hostName, uint32_t port,
                            const std::shared_ptr<TlsContext> &tlsContext,
                            const TimeoutChecker &checker,
                            std::shared_ptr<NetConnection> &connection) override;
    NetResult ConnectToPeer(const NetConnection &control, uint32_t port,
                            const std::shared_ptr<TlsContext> &tlsContext,
                            const TimeoutChecker &checker,
                            std::shared_ptr<NetConnection> &connection) override;
    NetResult Listen(const NetConnection &control, const std::shared_ptr<TlsContext> &tlsContext,
                     const TimeoutChecker &checker,
                     std::shared_ptr<DataListener> &listener) override;
};

// Accepts the one connection whose peer address is expectedPeer; connections from any other
// host are closed at once and the wait goes on.
class DirectListener : public DataListener
{
public:
    // Takes its socket as a SharedSocket, so the descriptor stays open while any owner holds it.
    // The address and port are stored as given and not read back from the socket.
    DirectListener(std::shared_ptr<TlsContext> tlsContext, SharedSocket socket,
                   uint32_t expectedPeer, uint32_t localAddress, uint32_t port)
        : m_tlsContext(std::move(tlsContext))
        , m_socket(std::move(socket))
        , m_expectedPeer(expectedPeer)
        , m_localAddress(localAddress)
        , m_port(port)
    {}

    // Address and Port only report the values passed to the constructor.
    uint32_t Address() const override { return m_localAddress; }
    uint32_t Port() const override { return m_port; }
    NetResult Accept(const TimeoutChecker &checker,
                     std::shared_ptr<NetConnection> &connection) override;

private:
    std::shared_ptr<TlsContext> m_tlsContext;
    SharedSocket m_socket;
    // The peer address the existing rule above compares against. It has the same 32-bit form as
    // the other addresses here.
    uint32_t m_expectedPeer;
    uint32_t m_localAddress;
    uint32_t m_port;
};

} // namespace mirsand
