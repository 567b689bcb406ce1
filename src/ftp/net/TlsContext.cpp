#include "ftp/net/TlsContext.h"

#include <openssl/ssl.h>

namespace mirsand {

TlsSessionRef AdoptTlsSession(SSL_SESSION *session)
{
    if (session == nullptr)
        return {};
    return TlsSessionRef(session, [](SSL_SESSION *s) { SSL_SESSION_free(s); });
}

std::shared_ptr<TlsContext> TlsContext::Create(const std::string &expectedHostName)
{
    SSL_CTX *context = SSL_CTX_new(TLS_method());
    if (context == nullptr)
        return {};
    // Sessions are kept by hand (one per context, below), not in the library's cache.
    SSL_CTX_set_session_cache_mode(context, SSL_SESS_CACHE_OFF);
    // Send reports partial progress like a plain send.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE);
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    // The chain is checked against the system's trusted roots (SSL_CERT_FILE / SSL_CERT_DIR
    // override them); the host name is set on each connection. There is no way to turn
    // either check off.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(context) != 1) {
        SSL_CTX_free(context);
        return {};
    }
    return std::shared_ptr<TlsContext>(new TlsContext(context, expectedHostName));
}

TlsContext::TlsContext(SSL_CTX *context, std::string expectedHostName)
    : m_context(context)
    , m_expectedHostName(std::move(expectedHostName))
{}

TlsContext::~TlsContext()
{
    m_savedSession.reset();
    SSL_CTX_free(m_context);
}

TlsSessionRef TlsContext::GetSession() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_savedSession;
}

void TlsContext::SetSession(const TlsSessionRef &session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (session.get() != m_savedSession.get())
        m_savedSession = session;
}

} // namespace mirsand
