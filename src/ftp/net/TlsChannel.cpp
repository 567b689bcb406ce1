#include "ftp/net/TlsChannel.h"

#include "ftp/net/SocketWait.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <climits>
#include <poll.h>

namespace mirsand {

namespace {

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

// Tells the TLS object which name the certificate must carry: an address is checked against
// the certificate's IP address entries and sent without SNI, a name against its DNS names and
// sent as SNI.
bool NameExpectedHost(SSL *tls, const std::string &host)
{
    if (IsAddressLiteral(host))
        return X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), host.c_str()) == 1;
    return SSL_set1_host(tls, host.c_str()) == 1 &&
           SSL_set_tlsext_host_name(tls, host.c_str()) == 1;
}

} // namespace

TlsChannel::TlsChannel(SSL *tls, int descriptor)
    : m_tls(tls)
    , m_descriptor(descriptor)
{}

TlsChannel::~TlsChannel()
{
    SSL_free(m_tls);
}

// The loop every TLS call goes through. A non-blocking socket makes the library stop whenever
// it needs to read or write what the socket cannot give or take yet (WANT_READ, WANT_WRITE, in
// a handshake or a shutdown as much as in a transfer); the call is then made again once the
// socket is ready. Returns kNetOk with the call's last result in done and the library's verdict
// on it in error (SSL_ERROR_NONE when done > 0), or the failure of the wait.
template<typename Call>
NetResult TlsChannel::Retry(Call call, TimeCheck timeCheck, const TimeoutChecker &checker,
                            int &done, int &error)
{
    for (;;) {
        if (timeCheck == TimeCheck::BeforeEachCall && checker.IsExpired())
            return kNetTimeout;
        ERR_clear_error();
        done = call(m_tls);
        error = done > 0 ? SSL_ERROR_NONE : SSL_get_error(m_tls, done);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return kNetOk;
        const short events = error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        if (const NetResult waited = WaitForSocket(m_descriptor, events, checker); waited != kNetOk)
            return waited;
    }
}

NetResult TlsChannel::Start(int descriptor, const std::shared_ptr<TlsContext> &context,
                            const TlsSessionRef &session, const TimeoutChecker &checker,
                            std::unique_ptr<TlsChannel> &channel, std::string &failureReason)
{
    channel.reset();
    failureReason.clear();
    const std::string host = context ? context->ExpectedHostName() : std::string();
    // Without a host name the certificate's name could not be checked: refuse.
    if (!context || host.empty()) {
        failureReason = "no server host name to check the certificate against";
        return kNetTlsHandshakeFailed;
    }
    // A context whose trusted roots cannot be read could verify no server: the TLS library is
    // not usable, as when the context itself could not be made.
    if (!context->LoadTrustStore()) {
        failureReason = "the trusted root certificates could not be loaded";
        return kNetTlsInitFailed;
    }
    SSL *tls = SSL_new(context->Context());
    BIO *bio = tls != nullptr ? BIO_new_socket(descriptor, BIO_NOCLOSE) : nullptr;
    if (bio == nullptr) {
        SSL_free(tls);
        failureReason = "the TLS library could not start a connection";
        return kNetTlsHandshakeFailed;
    }
    SSL_set_bio(tls, bio, bio);
    std::unique_ptr<TlsChannel> started(new TlsChannel(tls, descriptor));

    if (!NameExpectedHost(tls, host)) {
        failureReason = "the server host name cannot be checked: ";
        failureReason += host;
        return kNetTlsHandshakeFailed;
    }

    const TlsSessionRef offered = session ? session : context->GetSession();
    if (offered) {
        // A copy is offered: a connection that ends without a close notification marks its
        // session as not resumable, and that must not spoil the control connection's session
        // for the data connections that follow.
        SSL_SESSION *copy = SSL_SESSION_dup(offered.get());
        if (copy != nullptr) {
            SSL_set_session(tls, copy);
            SSL_SESSION_free(copy);
        }
    }

    // The handshake's time covers the whole exchange: once it is up, a reply that is there
    // already is not taken further.
    int done = 0;
    int error = SSL_ERROR_NONE;
    const NetResult waited = started->Retry([](SSL *ssl) { return SSL_connect(ssl); },
                                            TimeCheck::BeforeEachCall, checker, done, error);
    if (waited != kNetOk)
        return waited == kNetTimeout ? kNetTlsTimeout : waited;
    if (done <= 0) {
        // A certificate that fails the chain or the name check ends here too.
        failureReason = HandshakeFailureReason(tls, host);
        return kNetTlsHandshakeFailed;
    }
    context->SetSession(started->Session());
    channel = std::move(started);
    return kNetOk;
}

NetResult TlsChannel::Transfer(bool write, void *buffer, size_t size, size_t &count,
                               const TimeoutChecker &checker)
{
    const int chunk = size > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
    const auto call = [write, buffer, chunk](SSL *ssl) {
        return write ? SSL_write(ssl, buffer, chunk) : SSL_read(ssl, buffer, chunk);
    };
    int done = 0;
    int error = SSL_ERROR_NONE;
    // A time-out keeps the channel: the caller decides.
    if (const NetResult waited = Retry(call, TimeCheck::WhileWaiting, checker, done, error);
        waited != kNetOk)
        return waited;
    if (done > 0) {
        count = static_cast<size_t>(done);
        return kNetOk;
    }
    // The peer's close notification: TLS is over, the socket stays for Close.
    if (error == SSL_ERROR_ZERO_RETURN)
        return kNetTlsClosedByPeer;
    // Includes a peer that closed the socket without a close notification: the data may have
    // been cut short, so it is not taken as a clean end.
    return kNetTlsError;
}

NetResult TlsChannel::Read(void *buffer, size_t size, size_t &count, const TimeoutChecker &checker)
{
    return Transfer(false, buffer, size, count, checker);
}

NetResult TlsChannel::Write(const void *buffer, size_t size, size_t &count,
                            const TimeoutChecker &checker)
{
    // SSL_write only reads the buffer; the one transfer path takes it as void *.
    return Transfer(true, const_cast<void *>(buffer), size, count, checker);
}

NetResult TlsChannel::Shutdown(const TimeoutChecker &checker)
{
    if (checker.IsExpired())
        return kNetTlsTimeout;
    for (;;) {
        int done = 0;
        int error = SSL_ERROR_NONE;
        const NetResult waited = Retry([](SSL *ssl) { return SSL_shutdown(ssl); },
                                       TimeCheck::WhileWaiting, checker, done, error);
        if (waited != kNetOk)
            return waited == kNetTimeout ? kNetTlsTimeout : waited;
        if (done > 0)
            return kNetOk;
        if (done == 0) {
            // Our close notification is out; go on for the peer's.
            if (checker.IsExpired())
                return kNetTlsTimeout;
            continue;
        }
        return error == SSL_ERROR_SYSCALL ? kNetTlsShutdownSysError : kNetTlsError;
    }
}

TlsSessionRef TlsChannel::Session() const
{
    // A copy, never the live session: the library changes and frees the live one as tickets
    // arrive on this connection's thread, while a saved session is read by other connections.
    SSL_SESSION *live = SSL_get_session(m_tls);
    return live != nullptr ? AdoptTlsSession(SSL_SESSION_dup(live)) : TlsSessionRef();
}

} // namespace mirsand
