// A pool of three sessions on vsftpd with explicit TLS, all three working at once; and the
// proxy the pool chooses.

#include "PoolTestSupport.h"

#include "support/PyFtpServer.h"
#include "support/SocksProxyFixture.h"
#include "support/TestCertificateAuthority.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace mirsand::test {
namespace {

TEST(PoolParallelTest, ThreeTlsSessionsUploadAndListAtOnce)
{
    // The servers' certificates come from the test authority, which must be trusted before any TLS
    // session is opened.
    TrustTestCertificateAuthority();
    VsftpdServer server = VsftpdServer::Start({.tls = TlsMode::Explicit});
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log);
    PoolSettings settings =
        ServerSettings(server.Host(), server.Port(), server.User(), server.Password());
    settings.encryption = Encryption::Explicit;
    // Three sessions, one for each worker thread below.
    settings.connectionCount = 3;
    pool->Open(settings);
    // Open already negotiated explicit TLS, so the options show it before any work starts.
    ASSERT_EQ(pool->Options().securityMode, ConnectionOptions::kExplicitTls);
    ASSERT_EQ(pool->Options().tlsMechanism, "TLS");

    // vsftpd does not change the root for its logins: paths are those of the file system.
    constexpr int kWorkers = 3;
    constexpr int kFilesEach = 4;
    std::vector<std::unique_ptr<FTPConnection>> connections;
    for (int i = 0; i < kWorkers; ++i) {
        connections.push_back(pool->Acquire());
        ASSERT_TRUE(connections.back());
    }
    // With all three sessions held, a fourth Acquire gets nothing.
    EXPECT_FALSE(pool->Acquire());

    // Each thread writes only its own slot in these vectors, so the threads share no element and
    // need no lock.
    std::vector<std::string> failures(kWorkers);
    std::vector<size_t> listed(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        // Each worker gets its own acquired connection; a connection is never used by two threads.
        workers.emplace_back([&, w] {
            try {
                FTPConnection &connection = *connections[static_cast<size_t>(w)];
                for (int f = 0; f < kFilesEach; ++f) {
                    // The size differs by worker and file, e.g. worker 2's file 3 has 262,144 +
                    // 2000 + 3 bytes, so a file written with another's bytes fails the comparison.
                    MemoryUploadSource source(PatternBytes(256 * 1024 + 1000 * w + f));
                    connection.UploadFile(server.Root() + "/w" + std::to_string(w) + "-" +
                                              std::to_string(f) + ".bin",
                                          source);
                    // The listing runs after every upload; it shows at least the worker's own
                    // files uploaded so far, plus whatever the other workers have added.
                    listed[static_cast<size_t>(w)] =
                        connection.ListDirectory(server.Root())->size();
                }
            } catch (const FTPException &e) {
                // The exception is caught inside the thread, since one leaving a std::thread
                // function ends the program; the code is kept for the check after join.
                failures[static_cast<size_t>(w)] = "session code " + std::to_string(e.Code());
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    // The three connections are dropped here, before the final listing acquires a session again.
    connections.clear();

    for (int w = 0; w < kWorkers; ++w) {
        EXPECT_EQ(failures[static_cast<size_t>(w)], "") << "worker " << w;
        EXPECT_GE(listed[static_cast<size_t>(w)], static_cast<size_t>(kFilesEach));
        for (int f = 0; f < kFilesEach; ++f) {
            const std::string name = "w" + std::to_string(w) + "-" + std::to_string(f) + ".bin";
            // The server root is a local folder, so the uploaded bytes are read straight from the
            // file system.
            EXPECT_TRUE(ReadTextFile(server.Root() + "/" + name) ==
                        PatternBytes(256 * 1024 + 1000 * w + f))
                << name;
        }
    }
    // Every listing line of the final state is there, and each session ran TLS of its own.
    const SharedListEntryList entries = pool->Acquire()->ListDirectory(server.Root());
    std::set<std::string> names;
    for (const ListEntry &entry : *entries)
        names.insert(entry.name);
    // Exactly twelve names: the folder holds only what the four uploads of each of the three
    // workers wrote.
    EXPECT_EQ(names.size(), static_cast<size_t>(kWorkers * kFilesEach));
    std::set<int> tlsSessions;
    for (const CapturedLine &line : log->Lines()) {
        if (line.text == "*** SSL enabled ***")
            tlsSessions.insert(line.session);
    }
    // Sessions 0, 1 and 2 each logged their own "SSL enabled" line.
    EXPECT_EQ(tlsSessions, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(log->Count("*** Timeout 1 second(s) ***"), 0u);
}

TEST(PoolParallelTest, ProxyChoice)
{
    // The proxy demands a login, so a wrong password makes the connection fail.
    MicrosocksProxy proxy = MicrosocksProxy::Start({.requireLogin = true});
    PyFtpServer server = PyFtpServer::Start();
    ProxySettings good;
    good.type = ProxyKind::Socks5;
    good.host = proxy.Host();
    good.port = static_cast<uint32_t>(proxy.Port());
    good.userName = proxy.User();
    good.password = proxy.Password();
    ProxySettings bad = good;
    // The bad settings differ from the good ones only in the password.
    bad.password += "-wrong";

    struct Case
    {
        const char *what;
        uint32_t proxyType;
        ProxySettings project; // only host, port, user and password are read
        ProxySettings programDefault;
        SessionErrorCode error;
    };
    // As the cases show, proxy type 2 takes the project's proxy, 0 the program's default (an empty
    // default means a direct connection), and 1 connects directly whatever both settings say.
    const std::vector<Case> cases = {
        {"the project's proxy", 2, good, bad, -1},
        {"the project's proxy with a wrong password", 2, bad, good, 26},
        {"the program's proxy", 0, bad, good, -1},
        {"the program's proxy with a wrong password", 0, good, bad, 26},
        {"the program's direct connection", 0, bad, ProxySettings{}, -1},
        {"direct", 1, bad, bad, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StopSignal stop;
        const auto pool = FTPSessionPool::Create(&stop, nullptr);
        PoolSettings settings =
            ServerSettings(server.Host(), server.Port(), server.User(), server.Password());
        settings.reconnectionCount = 1;
        settings.proxyType = static_cast<ProxyType>(c.proxyType);
        settings.proxyHostName = c.project.host;
        settings.proxyPort = c.project.port;
        settings.proxyUserName = c.project.userName;
        settings.proxyPassword = c.project.password;
        settings.defaultProxy = c.programDefault;
        // -1 stands for an Open that succeeded; only then is the server's system reply read.
        EXPECT_EQ(CodeOf([&] { pool->Open(settings); }), c.error);
        if (c.error == -1) {
            EXPECT_EQ(pool->Info().system, "UNIX Type: L8");
        }
    }
}

} // namespace
} // namespace mirsand::test
