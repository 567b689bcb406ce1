#pragma once

// A small TLS server made in the test with OpenSSL, on 127.0.0.1, for what the FTP servers do
// not let a test choose: when the handshake stalls, when the close notification comes, which
// protocol version is spoken, and whether a connection resumed its session. It serves one
// connection at a time on its own thread: handshake, "hello\r\n", then (unless silent) an echo
// of every line until the client closes.

#include "LoopbackSockets.h"
#include "support/TestCertificateAuthority.h"

#include <openssl/ssl.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace mirsand::test {

struct TlsServerOptions
{
    ServerCertificate certificate = ServerCertificate::Trusted;
    int maxVersion = 0;                 // e.g. TLS1_2_VERSION; 0 = the newest
    bool stallHandshake = false;        // accept the connection but never answer the handshake
    bool closeNotifyAfterHello = false; // send the close notification right after "hello"
    // After "hello" neither read nor answer anything until the client goes: its sends fill the
    // socket, its reads find nothing, its close notification is never answered.
    bool silentAfterHello = false;
};

// What happened to one accepted connection.
struct TlsServerRecord
{
    bool handshakeDone = false;
    bool sessionReused = false;
};

class TlsTestServer
{
public:
    explicit TlsTestServer(const TlsServerOptions &options = {});
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer &) = delete;
    TlsTestServer &operator=(const TlsTestServer &) = delete;

    uint32_t Port() const { return m_listener.Port(); }
    // Connections served so far (the one in progress is added when it ends).
    std::vector<TlsServerRecord> Records() const;
    // Waits until count connections have ended.
    std::vector<TlsServerRecord> WaitForRecords(size_t count) const;

private:
    void Serve();
    void ServeOne(int fd);

    TlsServerOptions m_options;
    SSL_CTX *m_context = nullptr;
    LoopbackListener m_listener;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<TlsServerRecord> m_records;
    std::thread m_thread;
};

} // namespace mirsand::test
