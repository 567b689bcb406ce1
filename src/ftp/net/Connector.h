#pragma once

// The factory through which an FTP session opens its connections: the control connection by
// host name, passive data connections to the control connection's peer, and listeners for
// active data connections. One connector per pool opening, shared by all its sessions and
// threads (nothing in it changes after construction). Every connection it makes can start TLS
// with the connector's TlsContext.

#include "ftp/net/DataListener.h"
#include "ftp/net/NetConnection.h"
#include "ftp/net/ProxySettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mirsand {

class Connector
{
public:
    virtual ~Connector() = default;

    // address in host byte order.
    virtual NetResult ConnectByAddress(uint32_t address, uint32_t port,
                                       const TimeoutChecker &checker,
                                       std::shared_ptr<NetConnection> &connection) = 0;
    virtual NetResult ConnectByName(const std::string &hostName, uint32_t port,
                                    const TimeoutChecker &checker,
                                    std::shared_ptr<NetConnection> &connection) = 0;
    // A passive-mode data connection: to the port from the PASV reply on the same host as the
    // control connection (directly its peer address; through SOCKS5 the host it was asked to
    // reach). The address in the PASV reply is never used, so a server cannot point data
    // connections at other hosts.
    virtual NetResult ConnectToPeer(const NetConnection &control, uint32_t port,
                                    const TimeoutChecker &checker,
                                    std::shared_ptr<NetConnection> &connection) = 0;
    // A listener for an active-mode data connection of this control connection. Directly: a
    // socket on the control connection's local address that accepts only the control
    // connection's peer. Through SOCKS5: a BIND for the control connection's host and port.
    virtual NetResult Listen(const NetConnection &control, const TimeoutChecker &checker,
                             std::shared_ptr<DataListener> &listener) = 0;
};

// Starts the network and TLS libraries once per process (a failed start is tried again on the
// next call: kNetTlsInitFailed), then makes the connector for the proxy settings with a new TLS
// context that expects serverHostName in server certificates. SOCKS5: kNetProxyHostNotFound
// when the proxy host does not resolve. Unknown proxy type: kNetSocketError.
NetResult CreateConnector(const ProxySettings &proxy, const std::string &serverHostName,
                          std::shared_ptr<Connector> &connector);

} // namespace mirsand
