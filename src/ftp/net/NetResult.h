#pragma once

// What every operation of the network layer returns instead of throwing. The FTP session turns
// these into session error codes (one mapping for the control connection, one for data
// connections); the numbers are part of that mapping and must not change.

#include <cstdint>

namespace mirsand {

using NetResult = uint32_t;

inline constexpr NetResult kNetOk = 0;
inline constexpr NetResult kNetTimeout = 1;       // time-out, or stopped (checker expired)
inline constexpr NetResult kNetSocketError = 2;   // socket, bind, listen, poll, mode, address query
inline constexpr NetResult kNetStartupFailed = 3; // starting the socket library failed
inline constexpr NetResult kNetTlsInitFailed = 4; // initialising the TLS library failed
inline constexpr NetResult kNetHostNotFound = 5;  // also a SOCKS5 "host unreachable" reply
inline constexpr NetResult kNetConnectFailed = 6; // connect or accept failed
inline constexpr NetResult kNetTransferError = 7; // send/receive error, or no socket
inline constexpr NetResult kNetClosedByPeer = 8;
inline constexpr NetResult kNetProxyHostNotFound = 9;
inline constexpr NetResult kNetProxyProtocolError = 10; // not SOCKS5, or reply/address type unknown
inline constexpr NetResult kNetProxyNoMethod = 11;      // no offered authentication method accepted
inline constexpr NetResult kNetProxyAuthFailed = 12;    // user name or password rejected
inline constexpr NetResult kNetProxyFailure = 13;       // any other SOCKS5 failure reply
inline constexpr NetResult kNetTlsTimeout = 14;         // TLS step timed out or stopped
inline constexpr NetResult kNetTlsHandshakeFailed = 15; // including a failed certificate check
inline constexpr NetResult kNetTlsError = 16;           // TLS read, write or shutdown error
inline constexpr NetResult kNetTlsClosedByPeer = 17;    // clean TLS close notification
inline constexpr NetResult kNetTlsShutdownSysError = 18;

} // namespace mirsand
