/*
 * Runs a loopback TLS server on its own thread whose behaviour the test picks through
 * TlsServerOptions. The constructor loads the certificate into one SSL_CTX and then starts Serve,
 * which accepts one connection at a time and hands each to ServeOne. ServeOne appends a
 * TlsServerRecord under m_mutex once the connection ends, and Records and WaitForRecords read that
 * list from the test thread. The destructor raises m_stop, and every wait loop here checks it at
 * least every 50 ms, so the join ends.
 */
#include "TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace mirsand::test {

namespace {

// Waits for the descriptor while the server is not asked to stop; false when it is.
bool WaitReadable(int fd, const std::atomic<bool> &stop)
{
    // Polls in 50 ms slices, so a stop request is seen within about 50 ms even when no client
    // comes.
    while (!stop.load()) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 50) > 0)
            return true;
    }
    return false;
}

} // namespace

TlsTestServer::TlsTestServer(const TlsServerOptions &options)
    : m_options(options)
{
    const CertificateFiles &files = TestCertificateAuthority::Get().Files(options.certificate);
    m_context = SSL_CTX_new(TLS_server_method());
    if (m_context == nullptr ||
        SSL_CTX_use_certificate_chain_file(m_context, files.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context, files.key.c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("TLS test server: cannot load the certificate");
    if (options.maxVersion != 0)
        SSL_CTX_set_max_proto_version(m_context, options.maxVersion);
    // Gives cached sessions a context to be kept under, so a client that resumes can be recognised
    // and SSL_session_reused can report it.
    static const unsigned char kSessionContext[] = "mirsand-test";
    SSL_CTX_set_session_id_context(m_context, kSessionContext, sizeof kSessionContext - 1);

    // Started last, so Serve never sees a context that is not fully set up.
    m_thread = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer()
{
    // Raised before the join, so the loops in Serve and ServeOne leave and the join returns; the
    // context is freed only after the thread has finished using it.
    m_stop = true;
    m_thread.join();
    SSL_CTX_free(m_context);
}

std::vector<TlsServerRecord> TlsTestServer::Records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

std::vector<TlsServerRecord> TlsTestServer::WaitForRecords(size_t count) const
{
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_records.size() >= count)
                return m_records;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void TlsTestServer::Serve()
{
    while (WaitReadable(m_listener.Descriptor(), m_stop)) {
        const int fd = m_listener.Accept();
        // A failed accept is skipped and the loop goes back to waiting.
        if (fd < 0)
            continue;
        ServeOne(fd);
        ::close(fd);
    }
}

void TlsTestServer::ServeOne(int fd)
{
    TlsServerRecord record;
    // A stalled connection leaves its record with both flags false.
    if (m_options.stallHandshake) {
        // Read and ignore until the client gives up.
        char scratch[256];
        while (WaitReadable(fd, m_stop) && ::recv(fd, scratch, sizeof scratch, 0) > 0) {
        }
    } else {
        // A blocking socket with a receive time-out, so a silent client cannot hold the thread.
        timeval limit{0, 200000};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL *tls = SSL_new(m_context);
        SSL_set_fd(tls, fd);
        int accepted = 0;
        // Each receive time-out surfaces as SSL_ERROR_WANT_READ, so the handshake is retried about
        // every 200 ms until it succeeds, fails another way or the server stops.
        while (!m_stop.load()) {
            accepted = SSL_accept(tls);
            if (accepted > 0 || SSL_get_error(tls, accepted) != SSL_ERROR_WANT_READ)
                break;
        }
        if (accepted > 0) {
            record.handshakeDone = true;
            record.sessionReused = SSL_session_reused(tls) == 1;
            SSL_write(tls, "hello\r\n", 7);
            if (m_options.closeNotifyAfterHello)
                SSL_shutdown(tls);
            if (m_options.silentAfterHello) {
                // Wait for the client's hang-up without reading a byte.
                pollfd entry{fd, POLLRDHUP, 0};
                // poll returns nonzero once the peer hangs up or the socket errors, which ends the
                // wait.
                while (!m_stop.load() && ::poll(&entry, 1, 50) == 0) {
                }
            }
            char buffer[4096];
            // Echoes each block back until a write fails, the client closes or the server stops.
            while (!m_options.silentAfterHello && !m_stop.load()) {
                const int got = SSL_read(tls, buffer, sizeof buffer);
                if (got > 0) {
                    if (SSL_write(tls, buffer, got) <= 0)
                        break;
                    continue;
                }
                const int error = SSL_get_error(tls, got);
                if (error == SSL_ERROR_WANT_READ)
                    continue;
                if (error == SSL_ERROR_ZERO_RETURN)
                    SSL_shutdown(tls); // answer the client's close notification
                break;
            }
        }
        SSL_free(tls);
    }
    // Added only after the connection is done, which is why Records never shows the one in
    // progress.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_records.push_back(record);
}

} // namespace mirsand::test
