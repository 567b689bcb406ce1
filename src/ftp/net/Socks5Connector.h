#pragma once

// Connections through a SOCKS5 proxy (RFC 1928: CONNECT, and BIND for active-mode data
// connections; RFC 1929 user name and password when a proxy user is set).

#include "ftp/net/TlsConnector.h"

namespace mirsand {

class Socks5Connector : public ConnectorTransport
{
public:
    // Resolves the proxy host once; kNetProxyHostNotFound when it does not resolve.
    NetResult Init(const std::string &host, uint32_t port, const std::string &userName,
                   const std::string &password);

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

private:
    // Connects to the proxy and negotiates the method (and the user name and password).
    NetResult Handshake(uint32_t targetPort, const std::string &targetHost,
                        const std::shared_ptr<TlsContext> &tlsContext,
                        const TimeoutChecker &checker,
                        std::shared_ptr<NetConnection> &connection) const;
    NetResult Connect(const std::string &targetHost, uint32_t port,
                      const std::shared_ptr<TlsContext> &tlsContext, const TimeoutChecker &checker,
                      std::shared_ptr<NetConnection> &connection) const;

    uint32_t m_proxyAddress = 0;
    uint32_t m_proxyPort = 0;
    std::string m_proxyUserName;
    std::string m_proxyPassword;
};

// The server's data connection arrives through the proxy connection that asked for the BIND.
class Socks5BindListener : public DataListener
{
public:
    Socks5BindListener(std::shared_ptr<NetConnection> proxyConnection, uint32_t boundAddress,
                       uint32_t boundPort)
        : m_proxyConnection(std::move(proxyConnection))
        , m_boundAddress(boundAddress)
        , m_boundPort(boundPort)
    {}

    uint32_t Address() const override { return m_boundAddress; }
    uint32_t Port() const override { return m_boundPort; }
    // Reads the proxy's second BIND reply; the result is the proxy connection itself.
    NetResult Accept(const TimeoutChecker &checker,
                     std::shared_ptr<NetConnection> &connection) override;

private:
    std::shared_ptr<NetConnection> m_proxyConnection;
    uint32_t m_boundAddress;
    uint32_t m_boundPort;
};

} // namespace mirsand
