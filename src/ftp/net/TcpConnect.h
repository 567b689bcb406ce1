#pragma once

// Name resolution and the plain TCP connect under every connector.

#include "ftp/net/NetConnection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mirsand {

// The first IPv4 address of a host name (dotted IPv4 text is taken as it is), in host byte
// order. kNetHostNotFound when there is none.
NetResult ResolveHost(const std::string &hostName, uint32_t &address);

// Connects to address:port without blocking: the checker bounds the connect, so a stop or the
// time-out ends it (kNetTimeout); a refused or failed connect is kNetConnectFailed. The new
// connection records recordedPort as its remote port (the FTP port even when address:port is a
// proxy) and targetHost as the host it leads to.
NetResult TcpConnect(uint32_t address, uint32_t port, uint32_t recordedPort,
                     const std::string &targetHost, const std::shared_ptr<TlsContext> &tlsContext,
                     const TimeoutChecker &checker, std::shared_ptr<NetConnection> &connection);

// A new non-blocking IPv4 TCP socket (closed on exec), or null when the system refuses one.
SharedSocket OpenTcpSocket();

// Dotted text of an IPv4 address in host byte order.
std::string FormatIPv4(uint32_t address);

// Why the last ResolveHost or TcpConnect of the calling thread failed, in the system's words
// ("Connection refused", "Name or service not known"); empty after a success and after a
// failure the system gives no reason for (a time-out, a stop). Kept per thread, as errno is: the
// caller reads it right after the call that failed, so connectors need not pass it along.
const std::string &LastConnectFailureReason();

} // namespace mirsand
