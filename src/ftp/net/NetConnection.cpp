#include "ftp/net/NetConnection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/sendfile.h>
#include <sys/socket.h>

namespace mirsand {

namespace {

constexpr int kPollStepMilliseconds = 100;

// One poll step of at most 100 ms: 1 ready (or the socket reports an error or hang-up, which the
// next read or write turns into its result), 0 not ready, -1 poll failed.
int PollOnce(int descriptor, short events)
{
    pollfd entry{descriptor, events, 0};
    const int ready = ::poll(&entry, 1, kPollStepMilliseconds);
    if (ready < 0)
        return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

NetResult WaitFor(int descriptor, short events, const TimeoutChecker &checker)
{
    if (checker.IsExpired())
        return kNetTimeout;
    for (;;) {
        const int ready = PollOnce(descriptor, events);
        if (ready < 0)
            return kNetSocketError;
        if (ready > 0)
            return kNetOk;
        if (checker.IsExpired())
            return kNetTimeout;
    }
}

bool IsWouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Errors of sendfile that come from the socket rather than from the file.
bool IsSocketFailure(int error)
{
    switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case EHOSTUNREACH:
    case EHOSTDOWN:
    case ENETUNREACH:
    case ENETDOWN:
    case ENETRESET:
        return true;
    default:
        return false;
    }
}

bool IsAddressLiteral(const std::string &host)
{
    unsigned char scratch[16];
    return inet_pton(AF_INET, host.c_str(), scratch) == 1 ||
           inet_pton(AF_INET6, host.c_str(), scratch) == 1;
}

// Why a handshake failed, in the TLS library's words: the certificate check's verdict when it
// refused the server ("certificate has expired", "unable to get local issuer certificate",
// "hostname mismatch (...)"), else the library's last error ("wrong version number").
std::string HandshakeFailureReason(SSL *tls, const std::string &host)
{
    const long verdict = SSL_get_verify_result(tls);
    if (verdict != X509_V_OK) {
        std::string reason = X509_verify_cert_error_string(verdict);
        if (verdict == X509_V_ERR_HOSTNAME_MISMATCH || verdict == X509_V_ERR_IP_ADDRESS_MISMATCH)
            reason += " (the certificate does not name " + host + ")";
        return reason;
    }
    const unsigned long error = ERR_peek_last_error();
    const char *text = error != 0 ? ERR_reason_error_string(error) : nullptr;
    if (text != nullptr)
        return text;
    return "the server ended the TLS handshake";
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
    FreeTls();
}

void NetConnection::FreeTls()
{
    if (m_tls != nullptr) {
        SSL_free(m_tls);
        m_tls = nullptr;
    }
}

void NetConnection::Drop()
{
    // The TLS object reads and writes the descriptor number: it must go with the socket, or it
    // could later talk to whatever socket reuses that number.
    FreeTls();
    m_socket.reset();
}

NetResult NetConnection::WaitReadable(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    return WaitFor(m_socket->Get(), POLLIN, checker);
}

NetResult NetConnection::WaitWritable(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    return WaitFor(m_socket->Get(), POLLOUT, checker);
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
        return TlsTransfer(false, buffer, size, count, checker);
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
        return TlsTransfer(true, const_cast<void *>(buffer), size, count, checker);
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

NetResult NetConnection::SendFile(int descriptor, uint64_t offset, size_t size, size_t &count,
                                  const TimeoutChecker &checker)
{
    count = 0;
    if (!m_socket)
        return kNetTransferError;
    if (size == 0 || m_tls != nullptr)
        return kNetOk;
    if (checker.IsExpired())
        return kNetTimeout;
    for (;;) {
        auto at = static_cast<off_t>(offset);
        // SIGPIPE is ignored for the whole process (see Connector.cpp): sendfile has no
        // MSG_NOSIGNAL, so a peer that has gone gives EPIPE here too.
        const ssize_t sent = ::sendfile(m_socket->Get(), descriptor, &at, size);
        if (sent >= 0) {
            // 0: the file has no byte at the offset; the caller finds out why by reading.
            count = static_cast<size_t>(sent);
            return kNetOk;
        }
        const int error = errno;
        if (IsSocketFailure(error)) {
            Drop();
            return kNetTransferError;
        }
        if (!IsWouldBlock(error)) {
            // The file cannot be sent from (a file system without that support, a read error):
            // nothing was sent, and reading the bytes tells the caller what is wrong.
            return kNetOk;
        }
        if (const NetResult waited = WaitWritable(checker); waited != kNetOk)
            return waited;
    }
}

NetResult NetConnection::TlsWaitFor(int tlsError, const TimeoutChecker &checker)
{
    return tlsError == SSL_ERROR_WANT_READ ? WaitReadable(checker) : WaitWritable(checker);
}

NetResult NetConnection::TlsTransfer(bool write, void *buffer, size_t size, size_t &count,
                                     const TimeoutChecker &checker)
{
    const int chunk = size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
    for (;;) {
        ERR_clear_error();
        const int done = write ? SSL_write(m_tls, buffer, chunk) : SSL_read(m_tls, buffer, chunk);
        if (done > 0) {
            count = static_cast<size_t>(done);
            return kNetOk;
        }
        const int error = SSL_get_error(m_tls, done);
        if (error == SSL_ERROR_ZERO_RETURN) {
            // The peer's close notification: TLS is over, the socket stays for Close.
            FreeTls();
            return kNetTlsClosedByPeer;
        }
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            // Includes a peer that closed the socket without a close notification: the data
            // may have been cut short, so it is not taken as a clean end.
            Drop();
            return kNetTlsError;
        }
        const NetResult waited = TlsWaitFor(error, checker);
        if (waited == kNetTimeout)
            return kNetTimeout; // connection kept: the caller decides
        if (waited != kNetOk) {
            Drop();
            return waited;
        }
    }
}

TlsSessionRef NetConnection::TlsSession() const
{
    if (m_tls == nullptr)
        return {};
    // A copy, never the live session: the library changes and frees the live one as tickets
    // arrive on this connection's thread, while a saved session is read by other connections.
    SSL_SESSION *live = SSL_get_session(m_tls);
    return live != nullptr ? AdoptTlsSession(SSL_SESSION_dup(live)) : TlsSessionRef();
}

NetResult NetConnection::StartTls(const TimeoutChecker &checker, const TlsSessionRef &session)
{
    if (!m_socket)
        return kNetTransferError;
    FreeTls();
    m_tlsFailureReason.clear();
    const std::string host = m_tlsContext ? m_tlsContext->ExpectedHostName() : std::string();
    // Without a host name the certificate's name could not be checked: refuse.
    if (!m_tlsContext || host.empty()) {
        m_tlsFailureReason = "no server host name to check the certificate against";
        Drop();
        return kNetTlsHandshakeFailed;
    }
    // A context whose trusted roots cannot be read could verify no server: the TLS library is
    // not usable, as when the context itself could not be made.
    if (!m_tlsContext->LoadTrustStore()) {
        m_tlsFailureReason = "the trusted root certificates could not be loaded";
        Drop();
        return kNetTlsInitFailed;
    }
    m_tls = SSL_new(m_tlsContext->Context());
    BIO *bio = m_tls != nullptr ? BIO_new_socket(m_socket->Get(), BIO_NOCLOSE) : nullptr;
    if (bio == nullptr) {
        m_tlsFailureReason = "the TLS library could not start a connection";
        Drop();
        return kNetTlsHandshakeFailed;
    }
    SSL_set_bio(m_tls, bio, bio);

    bool named;
    if (IsAddressLiteral(host)) {
        // An address is checked against the certificate's IP address entries; no SNI for it.
        named = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_tls), host.c_str()) == 1;
    } else {
        named = SSL_set1_host(m_tls, host.c_str()) == 1 &&
                SSL_set_tlsext_host_name(m_tls, host.c_str()) == 1;
    }
    if (!named) {
        m_tlsFailureReason = "the server host name cannot be checked: " + host;
        Drop();
        return kNetTlsHandshakeFailed;
    }

    const TlsSessionRef offered = session ? session : m_tlsContext->GetSession();
    if (offered) {
        // A copy is offered: a connection that ends without a close notification marks its
        // session as not resumable, and that must not spoil the control connection's session
        // for the data connections that follow.
        SSL_SESSION *copy = SSL_SESSION_dup(offered.get());
        if (copy != nullptr) {
            SSL_set_session(m_tls, copy);
            SSL_SESSION_free(copy);
        }
    }

    if (checker.IsExpired()) {
        Drop();
        return kNetTlsTimeout;
    }
    for (;;) {
        ERR_clear_error();
        const int done = SSL_connect(m_tls);
        if (done > 0) {
            m_tlsContext->SetSession(TlsSession());
            return kNetOk;
        }
        const int error = SSL_get_error(m_tls, done);
        if (done == 0 || (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)) {
            // A certificate that fails the chain or the name check ends here too.
            m_tlsFailureReason = HandshakeFailureReason(m_tls, host);
            Drop();
            return kNetTlsHandshakeFailed;
        }
        const NetResult waited = TlsWaitFor(error, checker);
        if (waited != kNetOk) {
            Drop();
            return waited == kNetTimeout ? kNetTlsTimeout : waited;
        }
        if (checker.IsExpired()) {
            Drop();
            return kNetTlsTimeout;
        }
    }
}

NetResult NetConnection::TlsShutdown(const TimeoutChecker &checker)
{
    if (!m_socket)
        return kNetTransferError;
    if (m_tls == nullptr)
        return kNetOk;
    if (checker.IsExpired()) {
        Drop();
        return kNetTlsTimeout;
    }
    for (;;) {
        ERR_clear_error();
        const int done = SSL_shutdown(m_tls);
        if (done > 0) {
            FreeTls();
            return kNetOk;
        }
        if (done == 0) {
            // Our close notification is out; go on for the peer's.
            if (checker.IsExpired()) {
                Drop();
                return kNetTlsTimeout;
            }
            continue;
        }
        const int error = SSL_get_error(m_tls, done);
        if (error == SSL_ERROR_SYSCALL) {
            FreeTls();
            return kNetTlsShutdownSysError;
        }
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            Drop();
            return kNetTlsError;
        }
        const NetResult waited = TlsWaitFor(error, checker);
        if (waited != kNetOk) {
            Drop();
            return waited == kNetTimeout ? kNetTlsTimeout : waited;
        }
    }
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
