#pragma once

// TLS as a client over one non-blocking socket that a NetConnection owns. The channel holds the
// TLS object and makes every TLS call of the connection: the handshake, reads, writes and the
// shutdown, each through the same loop that waits for the socket whenever the library wants it
// readable or writable first, and calls again.
//
// The channel never closes the socket, and the socket must outlive it: the TLS object reads and
// writes the descriptor number. Each result says what is left of the connection; the connection
// acts on it (NetConnection::SettleTls).

#include "ftp/net/NetResult.h"
#include "ftp/net/TimeoutChecker.h"
#include "ftp/net/TlsContext.h"

#include <openssl/ssl.h>

#include <cstddef>
#include <memory>
#include <string>

namespace mirsand {

class TlsChannel
{
public:
    ~TlsChannel();
    TlsChannel(const TlsChannel &) = delete;
    TlsChannel &operator=(const TlsChannel &) = delete;

    // The handshake on the socket. The session offered for resumption is the given one or, when
    // null, the context's saved session; after the handshake the context saves the new one. The
    // server's certificate must chain to a trusted root and name the context's expected host.
    // kNetOk with the channel set, or a failure after which the connection is given up:
    // kNetTlsTimeout, kNetTlsHandshakeFailed, kNetTlsInitFailed (both with the reason),
    // kNetSocketError.
    static NetResult Start(int descriptor, const std::shared_ptr<TlsContext> &context,
                           const TlsSessionRef &session, const TimeoutChecker &checker,
                           std::unique_ptr<TlsChannel> &channel, std::string &failureReason);

    // At most size bytes, waiting for the first (Read) or for room (Write). count = bytes moved.
    // kNetOk; kNetTimeout (the channel stays usable: the caller decides); kNetTlsClosedByPeer
    // (the peer's close notification: TLS is over, the socket stays); kNetTlsError or
    // kNetSocketError (the connection is broken).
    NetResult Read(void *buffer, size_t size, size_t &count, const TimeoutChecker &checker);
    NetResult Write(const void *buffer, size_t size, size_t &count, const TimeoutChecker &checker);

    // Sends the close notification and waits for the peer's. kNetOk and
    // kNetTlsShutdownSysError (the peer closed the socket instead) end TLS and leave the socket;
    // kNetTlsTimeout, kNetTlsError and kNetSocketError break the connection.
    NetResult Shutdown(const TimeoutChecker &checker);

    // A copy of the session as it is now, or null.
    TlsSessionRef Session() const;

private:
    TlsChannel(SSL *tls, int descriptor);

    // Whether the checker is asked before every call, or only while waiting for the socket.
    enum class TimeCheck
    {
        WhileWaiting,
        BeforeEachCall,
    };
    template<typename Call>
    NetResult Retry(Call call, TimeCheck timeCheck, const TimeoutChecker &checker, int &done,
                    int &error);
    NetResult Transfer(bool write, void *buffer, size_t size, size_t &count,
                       const TimeoutChecker &checker);

    SSL *m_tls; // owned
    int m_descriptor;
};

} // namespace mirsand
