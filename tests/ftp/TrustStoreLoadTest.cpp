// The system's trusted roots are read on the first TLS handshake only: a plain run never reads
// them, a TLS run reads them once, however many sessions start TLS, and at once.

#include "PoolTestSupport.h"

#include "ftp/net/TlsContext.h"
#include "support/PyFtpServer.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <openssl/x509_vfy.h>

#include <atomic>
#include <thread>

namespace mirsand::test {
namespace {

PoolSettings SettingsFor(const PyFtpServer &server, Encryption encryption)
{
    PoolSettings settings =
        ServerSettings(server.Host(), server.Port(), server.User(), server.Password());
    settings.encryption = encryption;
    settings.connectionCount = 3;
    return settings;
}

// Every session of the pool lists the root at the same time.
void ListOnEverySessionAtOnce(FTPSessionPool &pool)
{
    std::vector<std::unique_ptr<FTPConnection>> connections;
    for (size_t i = 0; i < pool.SlotCount(); ++i)
        connections.push_back(pool.Acquire());
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (const std::unique_ptr<FTPConnection> &connection : connections) {
        workers.emplace_back([&failures, &connection] {
            try {
                connection->ListDirectoryMlsd("/");
            } catch (const FTPException &) {
                ++failures;
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(TrustStoreLoadTest, PlainRunsLoadNothing)
{
    TrustTestCertificateAuthority();
    PyFtpServer server = PyFtpServer::Start();
    // Plain, and "auto" on a server that refuses AUTH: no handshake, so no trusted roots.
    for (Encryption encryption : {Encryption::Plain, Encryption::Auto}) {
        SCOPED_TRACE(static_cast<uint32_t>(encryption));
        const uint64_t before = TlsContext::TrustStoreLoadCount();
        StopSignal stop;
        const auto pool = FTPSessionPool::Create(&stop, nullptr);
        pool->Open(SettingsFor(server, encryption));
        ASSERT_EQ(pool->Options().securityMode, ConnectionOptions::kNoTls);
        ListOnEverySessionAtOnce(*pool);
        pool->CloseAll();
        EXPECT_EQ(TlsContext::TrustStoreLoadCount(), before);
    }
}

TEST(TrustStoreLoadTest, TlsRunsLoadOnce)
{
    TrustTestCertificateAuthority();
    for (TlsMode mode : {TlsMode::Explicit, TlsMode::Implicit}) {
        SCOPED_TRACE(mode == TlsMode::Explicit ? "explicit" : "implicit");
        PyFtpServer server = PyFtpServer::Start({.tls = mode});
        const uint64_t before = TlsContext::TrustStoreLoadCount();
        StopSignal stop;
        auto log = std::make_shared<CapturingLogSink>();
        const auto pool = FTPSessionPool::Create(&stop, log);
        pool->Open(SettingsFor(server, mode == TlsMode::Explicit
                                           ? Encryption::Explicit
                                           : Encryption::Implicit));
        ListOnEverySessionAtOnce(*pool);
        pool->CloseAll();
        // Three control connections and their data connections, all verified.
        EXPECT_EQ(log->Count("*** SSL enabled ***"), 3u);
        EXPECT_EQ(TlsContext::TrustStoreLoadCount(), before + 1);
    }
}

// Handshakes that start together on a fresh context: one thread loads, the others wait for it
// and find the roots there.
TEST(TrustStoreLoadTest, ConcurrentFirstUsesLoadOnce)
{
    TrustTestCertificateAuthority();
    const std::shared_ptr<TlsContext> context = TlsContext::Create("localhost");
    ASSERT_NE(context, nullptr);
    const uint64_t before = TlsContext::TrustStoreLoadCount();
    constexpr int kThreads = 8;
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            // The test authority's root is in the store when LoadTrustStore returns.
            if (context->LoadTrustStore() && sk_X509_OBJECT_num(X509_STORE_get0_objects(
                                                 SSL_CTX_get_cert_store(context->Context()))) > 0)
                ++loaded;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(loaded.load(), kThreads);
    EXPECT_EQ(TlsContext::TrustStoreLoadCount(), before + 1);
    EXPECT_TRUE(context->LoadTrustStore());
    EXPECT_EQ(TlsContext::TrustStoreLoadCount(), before + 1);
}

} // namespace
} // namespace mirsand::test
