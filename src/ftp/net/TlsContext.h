#pragma once

// The TLS client context shared by every connection of one connector: the verification set-up
// (system trust store, the FTP server's host name) and one saved session that new connections
// offer for resumption.
//
// The trust store is read on the first TLS handshake, not when the context is made: reading the
// system's bundle costs tens of milliseconds, and a plain FTP run never needs it.

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace mirsand {

// A reference on a TLS session; released with SSL_SESSION_free when the last copy goes.
using TlsSessionRef = std::shared_ptr<SSL_SESSION>;
// Takes over one reference that the caller already holds (from SSL_get1_session, say).
TlsSessionRef AdoptTlsSession(SSL_SESSION *session);

class TlsContext
{
public:
    // Returns null when the TLS library cannot make a context.
    static std::shared_ptr<TlsContext> Create(const std::string &expectedHostName);
    ~TlsContext();
    TlsContext(const TlsContext &) = delete;
    TlsContext &operator=(const TlsContext &) = delete;

    SSL_CTX *Context() const { return m_context; }
    // The host name every server certificate must carry (a DNS name or an IP address literal).
    const std::string &ExpectedHostName() const { return m_expectedHostName; }

    TlsSessionRef GetSession() const;
    void SetSession(const TlsSessionRef &session);

    // Loads the system's trusted roots (SSL_CERT_FILE / SSL_CERT_DIR override them) into the
    // context once; every handshake calls it first. Any number of threads may call it at once:
    // one loads, the others wait for it. False when loading failed (then on every call).
    bool LoadTrustStore();

    // How many times any context of the process has loaded the trust store.
    static uint64_t TrustStoreLoadCount();

private:
    TlsContext(SSL_CTX *context, std::string expectedHostName);

    SSL_CTX *m_context;
    const std::string m_expectedHostName;
    std::once_flag m_trustStoreOnce;
    bool m_trustStoreLoaded = false; // written once under m_trustStoreOnce
    mutable std::mutex m_mutex; // guards m_savedSession
    TlsSessionRef m_savedSession;
};

} // namespace mirsand
