#include "ftp/net/TlsContext.h"

#include <openssl/ssl.h>

namespace mirsand {

namespace {

std::atomic<uint64_t> g_trustStoreLoads{0};

} // namespace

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
    // The chain is checked against the system's trusted roots (LoadTrustStore, before the
    // first handshake); the host name is set on each connection. There is no way to turn
    // either check off.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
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

bool TlsContext::LoadTrustStore()
{
    std::call_once(m_trustStoreOnce, [this] {
        g_trustStoreLoads.fetch_add(1, std::memory_order_relaxed);
        m_trustStoreLoaded = SSL_CTX_set_default_verify_paths(m_context) == 1;
    });
    return m_trustStoreLoaded;
}

uint64_t TlsContext::TrustStoreLoadCount()
{
    return g_trustStoreLoads.load(std::memory_order_relaxed);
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
