// TLS on connections, against the TLS test server made in the test and certificates of the
// test certificate authority (trusted through SSL_CERT_FILE).

#include "LoopbackSockets.h"
#include "TlsTestServer.h"

#include "ftp/net/Connector.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace mirsand {
namespace {

using test::ServerCertificate;
using test::TlsServerOptions;
using test::TlsTestServer;

using test::kLongTimeout;
using test::kLoopback;

class TlsConnectionTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { test::TrustTestCertificateAuthority(); }

    // A plain connection to the server through a connector whose TLS context expects host.
    static std::shared_ptr<NetConnection> ConnectTo(const TlsTestServer &server,
                                                    const std::string &host,
                                                    std::shared_ptr<Connector> &connector)
    {
        EXPECT_EQ(CreateConnector(ProxySettings{}, host, connector), kNetOk);
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::shared_ptr<NetConnection> connection;
        EXPECT_EQ(connector->ConnectByAddress(kLoopback, server.Port(), checker, connection),
                  kNetOk);
        return connection;
    }

    // ConnectTo, then the handshake and the server's "hello" line read over TLS (which also
    // takes in the session tickets the server sends after the handshake). Null on failure.
    static std::shared_ptr<NetConnection> SecuredTo(const TlsTestServer &server,
                                                    std::shared_ptr<Connector> &connector)
    {
        auto connection = ConnectTo(server, "localhost", connector);
        TimeoutChecker checker(nullptr, kLongTimeout);
        if (!connection || connection->StartTls(checker, nullptr) != kNetOk)
            return nullptr;
        EXPECT_EQ(ReadLine(*connection), "hello\r\n");
        return connection;
    }

    static std::string ReadLine(NetConnection &connection)
    {
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::string line;
        char byte = 0;
        while (byte != '\n') {
            size_t count = 0;
            if (connection.Receive(&byte, 1, count, checker) != kNetOk)
                return line + "<end>";
            line += byte;
        }
        return line;
    }
};

TEST_F(TlsConnectionTest, CertificateChainAndHostAreVerified)
{
    struct Case
    {
        const char *what;
        ServerCertificate certificate;
        std::string expectedHost;
        NetResult result;
        std::string reason; // TlsFailureReason afterwards
    };
    const Case cases[] = {
        {"trusted, by name", ServerCertificate::Trusted, "localhost", kNetOk, ""},
        {"trusted, by address", ServerCertificate::Trusted, "127.0.0.1", kNetOk, ""},
        {"another address", ServerCertificate::Trusted, "127.0.0.2", kNetTlsHandshakeFailed,
         "IP address mismatch (the certificate does not name 127.0.0.2)"},
        {"another name", ServerCertificate::Trusted, "ftp.example", kNetTlsHandshakeFailed,
         "hostname mismatch (the certificate does not name ftp.example)"},
        {"no host to check", ServerCertificate::Trusted, "", kNetTlsHandshakeFailed,
         "no server host name to check the certificate against"},
        {"untrusted root", ServerCertificate::Untrusted, "localhost", kNetTlsHandshakeFailed,
         "unable to get local issuer certificate"},
        {"name of another host", ServerCertificate::WrongHost, "localhost", kNetTlsHandshakeFailed,
         "hostname mismatch (the certificate does not name localhost)"},
        {"name of another host, by address", ServerCertificate::WrongHost, "127.0.0.1",
         kNetTlsHandshakeFailed, "IP address mismatch (the certificate does not name 127.0.0.1)"},
        {"expired", ServerCertificate::Expired, "localhost", kNetTlsHandshakeFailed,
         "certificate has expired"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TlsServerOptions options;
        options.certificate = c.certificate;
        TlsTestServer server(options);
        std::shared_ptr<Connector> connector;
        auto connection = ConnectTo(server, c.expectedHost, connector);
        ASSERT_NE(connection, nullptr);
        TimeoutChecker checker(nullptr, kLongTimeout);
        EXPECT_EQ(connection->StartTls(checker, nullptr), c.result);
        EXPECT_EQ(connection->TlsFailureReason(), c.reason);
        if (c.result == kNetOk) {
            EXPECT_TRUE(connection->IsTlsActive());
            EXPECT_EQ(ReadLine(*connection), "hello\r\n");
        } else {
            // A failed handshake gives the connection up.
            EXPECT_FALSE(connection->IsConnected());
            EXPECT_FALSE(connection->IsTlsActive());
        }
    }
}

TEST_F(TlsConnectionTest, EchoAndGracefulClose)
{
    TlsTestServer server;
    std::shared_ptr<Connector> connector;
    auto connection = SecuredTo(server, connector);
    ASSERT_NE(connection, nullptr);
    TimeoutChecker checker(nullptr, kLongTimeout);

    // Blocks larger than one TLS record, each read back before the next goes out (one thread
    // per TLS object).
    for (int block = 0; block < 8; ++block) {
        const std::string data(40000, static_cast<char>('a' + block));
        ASSERT_EQ(SendAll(*connection, data.data(), data.size(), checker), kNetOk);
        std::string echoed;
        char buffer[16384];
        while (echoed.size() < data.size()) {
            size_t count = 0;
            ASSERT_EQ(connection->Receive(buffer, sizeof buffer, count, checker), kNetOk);
            echoed.append(buffer, count);
        }
        EXPECT_EQ(echoed, data);
    }

    EXPECT_EQ(connection->Close(checker), kNetOk);
    EXPECT_FALSE(connection->IsConnected());
    ASSERT_EQ(server.WaitForRecords(1).size(), 1u);
}

TEST_F(TlsConnectionTest, CloseNotificationFromThePeer)
{
    TlsServerOptions options;
    options.closeNotifyAfterHello = true;
    TlsTestServer server(options);
    std::shared_ptr<Connector> connector;
    auto connection = SecuredTo(server, connector);
    ASSERT_NE(connection, nullptr);
    TimeoutChecker checker(nullptr, kLongTimeout);
    char byte;
    size_t count = 0;
    EXPECT_EQ(connection->Receive(&byte, 1, count, checker), kNetTlsClosedByPeer);
    // TLS is over; the socket stays for the graceful close.
    EXPECT_FALSE(connection->IsTlsActive());
    EXPECT_TRUE(connection->IsConnected());
    EXPECT_EQ(connection->Close(checker), kNetOk);
}

TEST_F(TlsConnectionTest, StalledHandshakeEndsByTimeOutOrStop)
{
    TlsServerOptions options;
    options.stallHandshake = true;
    TlsTestServer server(options);

    {
        std::shared_ptr<Connector> connector;
        auto connection = ConnectTo(server, "localhost", connector);
        TimeoutChecker checker(nullptr, 200);
        EXPECT_EQ(connection->StartTls(checker, nullptr), kNetTlsTimeout);
        EXPECT_FALSE(connection->IsConnected());
    }
    {
        std::shared_ptr<Connector> connector;
        auto connection = ConnectTo(server, "localhost", connector);
        EXPECT_EQ(test::StopDuring([&](const TimeoutChecker &checker) {
                      return connection->StartTls(checker, nullptr);
                  }),
                  kNetTlsTimeout);
        EXPECT_FALSE(connection->IsConnected());
    }
}

// Every TLS call waits for the socket when the library wants it readable or writable first, and
// that wait ends by the time-out or a stop like any other: a read or a write keeps the
// connection for the caller to decide, a shutdown gives it up. The peer here says nothing after
// its "hello": a read finds nothing, sends fill the socket until it takes no more, and the
// close notification is never answered.
TEST_F(TlsConnectionTest, WaitsForTheSocketEndByTimeOutOrStop)
{
    using Call = std::function<NetResult(NetConnection &, const TimeoutChecker &)>;
    const Call receive = [](NetConnection &connection, const TimeoutChecker &checker) {
        char byte = 0;
        size_t count = 0;
        return connection.Receive(&byte, 1, count, checker);
    };
    const Call sendUntilFull = [](NetConnection &connection, const TimeoutChecker &checker) {
        const std::string block(256 * 1024, 'x');
        NetResult result = kNetOk;
        // Far more than any socket buffer holds: only a wait can end this loop early.
        for (int i = 0; i < 1024 && result == kNetOk; ++i)
            result = SendAll(connection, block.data(), block.size(), checker);
        return result;
    };
    const Call shutDown = [](NetConnection &connection, const TimeoutChecker &checker) {
        return connection.TlsShutdown(checker);
    };
    struct Case
    {
        const char *what;
        Call call;
        NetResult result;
        bool kept; // connected with TLS active afterwards, else dropped
    };
    const Case cases[] = {
        {"read, nothing comes", receive, kNetTimeout, true},
        {"write, the peer takes nothing", sendUntilFull, kNetTimeout, true},
        {"shutdown, no close notification comes back", shutDown, kNetTlsTimeout, false},
    };
    TlsServerOptions options;
    options.silentAfterHello = true;
    for (const Case &c : cases) {
        for (const bool byStop : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (byStop ? ", stopped" : ", timed out"));
            TlsTestServer server(options);
            std::shared_ptr<Connector> connector;
            auto connection = SecuredTo(server, connector);
            ASSERT_NE(connection, nullptr);
            NetResult result;
            if (byStop) {
                result = test::StopDuring(
                    [&](const TimeoutChecker &checker) { return c.call(*connection, checker); });
            } else {
                TimeoutChecker checker(nullptr, 200);
                result = c.call(*connection, checker);
            }
            EXPECT_EQ(result, c.result);
            EXPECT_EQ(connection->IsConnected(), c.kept);
            EXPECT_EQ(connection->IsTlsActive(), c.kept);
        }
    }
}

// The session a data connection offers is the control connection's session as it is when the
// data connection starts: under TLS 1.3 the resumable session arrives after the handshake.
TEST_F(TlsConnectionTest, DataConnectionsResumeTheControlSession)
{
    for (const int maxVersion : {0, TLS1_2_VERSION}) {
        SCOPED_TRACE(maxVersion == 0 ? "TLS 1.3" : "TLS 1.2");
        TlsServerOptions options;
        options.maxVersion = maxVersion;
        TlsTestServer server(options);
        std::shared_ptr<Connector> connector;
        auto control = SecuredTo(server, connector);
        ASSERT_NE(control, nullptr);
        TimeoutChecker checker(nullptr, kLongTimeout);
        const TlsSessionRef session = control->TlsSession();
        ASSERT_NE(session, nullptr);
        EXPECT_EQ(SSL_SESSION_is_resumable(session.get()), 1);

        // The control connection stays open (the test server serves one connection at a time,
        // so it is closed first here; the session outlives it).
        EXPECT_EQ(control->Close(checker), kNetOk);

        // A data connection that ends without a close notification must not spoil the
        // session for the next one.
        for (int i = 0; i < 2; ++i) {
            TimeoutChecker dataChecker(nullptr, kLongTimeout);
            std::shared_ptr<NetConnection> data;
            ASSERT_EQ(connector->ConnectByAddress(kLoopback, server.Port(), dataChecker, data),
                      kNetOk);
            ASSERT_EQ(data->StartTls(dataChecker, session), kNetOk);
            EXPECT_EQ(ReadLine(*data), "hello\r\n");
            data.reset(); // dropped, no close notification
        }
        const auto records = server.WaitForRecords(3);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_FALSE(records[0].sessionReused);
        EXPECT_TRUE(records[1].sessionReused);
        EXPECT_TRUE(records[2].sessionReused);
    }
}

// A connection started without a session offers the one its context saved at the last
// handshake. Under TLS 1.2 that session is resumable at once.
TEST_F(TlsConnectionTest, NewConnectionsOfferTheContextsSavedSession)
{
    TlsServerOptions options;
    options.maxVersion = TLS1_2_VERSION;
    TlsTestServer server(options);
    std::shared_ptr<Connector> connector;
    ASSERT_EQ(CreateConnector(ProxySettings{}, "localhost", connector), kNetOk);
    for (int i = 0; i < 2; ++i) {
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::shared_ptr<NetConnection> connection;
        ASSERT_EQ(connector->ConnectByAddress(kLoopback, server.Port(), checker, connection),
                  kNetOk);
        ASSERT_EQ(connection->StartTls(checker, nullptr), kNetOk);
        EXPECT_EQ(ReadLine(*connection), "hello\r\n");
        EXPECT_EQ(connection->Close(checker), kNetOk);
    }
    const auto records = server.WaitForRecords(2);
    EXPECT_FALSE(records[0].sessionReused);
    EXPECT_TRUE(records[1].sessionReused);
}

} // namespace
} // namespace mirsand
