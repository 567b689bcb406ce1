/*
 * Puts a ConnectorTransport behind the Connector interface. TlsConnector holds a transport and one
 * TLS context, and each of its Connector methods passes its own arguments straight through, adding
 * m_tlsContext. As a result, every control and data connection made through one TlsConnector
 * shares that context: its expected host name, its trust store and its saved session.
 */
#pragma once

// The Connector that sessions see: a transport (direct or SOCKS5) plus the TLS context that
// every connection it makes carries.

#include "ftp/net/Connector.h"

namespace mirsand {

// A way to reach the server: the Connector's operations with the TLS context to give to every
// connection made.
class ConnectorTransport
{
public:
    // The virtual destructor lets a transport be destroyed through a base pointer.
    virtual ~ConnectorTransport() = default;

    // The context comes in as an argument, so a transport holds none itself; the new connection
    // comes back through the out parameter.
    virtual NetResult ConnectByAddress(uint32_t address, uint32_t port,
                                       const std::shared_ptr<TlsContext> &tlsContext,
                                       const TimeoutChecker &checker,
                                       std::shared_ptr<NetConnection> &connection) = 0;
    virtual NetResult ConnectByName(const std::string &hostName, uint32_t port,
                                    const std::shared_ptr<TlsContext> &tlsContext,
                                    const TimeoutChecker &checker,
                                    std::shared_ptr<NetConnection> &connection) = 0;
    virtual NetResult ConnectToPeer(const NetConnection &control, uint32_t port,
                                    const std::shared_ptr<TlsContext> &tlsContext,
                                    const TimeoutChecker &checker,
                                    std::shared_ptr<NetConnection> &connection) = 0;
    // Gives back a DataListener whose Accept later produces the data connection; a SOCKS5
    // transport does this with a BIND through the proxy.
    virtual NetResult Listen(const NetConnection &control,
                             const std::shared_ptr<TlsContext> &tlsContext,
                             const TimeoutChecker &checker,
                             std::shared_ptr<DataListener> &listener) = 0;
};

class TlsConnector : public Connector
{
public:
    // transport must not be null, because every method dereferences it without a check. A null
    // context only fails later, when a TLS handshake is started on a connection.
    TlsConnector(std::shared_ptr<ConnectorTransport> transport,
                 std::shared_ptr<TlsContext> tlsContext)
        : m_transport(std::move(transport))
        , m_tlsContext(std::move(tlsContext))
    {}

    NetResult ConnectByAddress(uint32_t address, uint32_t port, const TimeoutChecker &checker,
                               std::shared_ptr<NetConnection> &connection) override
    {
        return m_transport->ConnectByAddress(address, port, m_tlsContext, checker, connection);
    }
    NetResult ConnectByName(const std::string &hostName, uint32_t port,
                            const TimeoutChecker &checker,
                            std::shared_ptr<NetConnection> &connection) override
    {
        return m_transport->ConnectByName(hostName, port, m_tlsContext, checker, connection);
    }
    NetResult ConnectToPeer(const NetConnection &control, uint32_t port,
                            const TimeoutChecker &checker,
                            std::shared_ptr<NetConnection> &connection) override
    {
        return m_transport->ConnectToPeer(control, port, m_tlsContext, checker, connection);
    }
    NetResult Listen(const NetConnection &control, const TimeoutChecker &checker,
                     std::shared_ptr<DataListener> &listener) override
    {
        return m_transport->Listen(control, m_tlsContext, checker, listener);
    }

    // The reference stays valid as long as this connector lives.
    const std::shared_ptr<TlsContext> &Context() const { return m_tlsContext; }

private:
    std::shared_ptr<ConnectorTransport> m_transport;
    std::shared_ptr<TlsContext> m_tlsContext;
};

} // namespace mirsand
