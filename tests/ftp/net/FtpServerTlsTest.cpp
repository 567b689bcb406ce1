// TLS and data connections against real FTP servers: the handshake verifies the chain and the
// host name, and a data connection resumes the control connection's current session.

#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include "FtpExchange.h"

#include "ftp/net/Connector.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

using test::FtpExchange;
using test::FtpServerFixture;
using test::kAnswerTimeout;
using test::PassivePort;
using test::PyFtpOptions;
using test::PyFtpServer;
using test::ServerCertificate;
using test::TlsMode;
using test::VsftpdOptions;
using test::VsftpdServer;

// The real servers under test: pyftpdlib, and vsftpd, which refuses a data connection whose TLS
// session is not the control connection's.
struct ServerKind
{
    // name labels the SCOPED_TRACE output so a failure shows which server it came from; start
    // launches a fresh server with the given TLS mode and certificate and returns it as the common
    // fixture type, so the test loops need not know which server they hold.
    const char *name;
    std::unique_ptr<FtpServerFixture> (*start)(TlsMode, ServerCertificate);
};

// Both tests loop over these two entries, so every case runs once against pyftpdlib and once
// against vsftpd. The lambdas capture nothing, which is what lets them convert to the plain
// function pointer in ServerKind.
const ServerKind kServers[] = {
    {"pyftpdlib",
     [](TlsMode mode, ServerCertificate certificate) -> std::unique_ptr<FtpServerFixture> {
         PyFtpOptions options;
         options.tls = mode;
         options.certificate = certificate;
         // The started server is moved onto the heap so that both server types can be returned as
         // one unique_ptr<FtpServerFixture>; that pointer keeps the server running until it is
         // destroyed.
         return std::make_unique<PyFtpServer>(PyFtpServer::Start(options));
     }},
    {"vsftpd",
     [](TlsMode mode, ServerCertificate certificate) -> std::unique_ptr<FtpServerFixture> {
         VsftpdOptions options;
         options.tls = mode;
         options.certificate = certificate;
         // With this set, PassiveListingOverTls passes against vsftpd only because ListOverTls
         // hands the control connection's TlsSession to the data connection's StartTls.
         options.requireSslReuse = true;
         return std::make_unique<VsftpdServer>(VsftpdServer::Start(options));
     }},
};

class FtpServerTlsTest : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite, so certificates issued by the test authority
    // can verify in every handshake below.
    static void SetUpTestSuite() { test::TrustTestCertificateAuthority(); }

    // Connects to the server by the name that its certificate must carry, reads the greeting
    // (after the handshake for implicit TLS) and, for explicit TLS, asks for TLS.
    static NetResult OpenSecured(const std::string &expectedHost, int port, TlsMode mode,
                                 std::shared_ptr<Connector> &connector,
                                 std::unique_ptr<FtpExchange> &exchange)
    {
        // The connector is created with expectedHost, and the handshake checks the certificate
        // against that name; the address actually dialled is chosen separately in the next call.
        EXPECT_EQ(CreateConnector(ProxySettings{}, expectedHost, connector), kNetOk);
        TimeoutChecker checker(nullptr, kAnswerTimeout);
        std::shared_ptr<NetConnection> control;
        // The test servers listen on 127.0.0.1 whatever name the certificate is checked for.
        if (const NetResult result = connector->ConnectByName("127.0.0.1", port, checker, control);
            result != kNetOk)
            return result;
        // The exchange shares the same NetConnection, so replies read after StartTls come through
        // whatever that connection now carries.
        exchange = std::make_unique<FtpExchange>(control);
        // With implicit TLS the handshake comes first, so the 220 greeting is left unread here and
        // the caller reads it only after a successful handshake.
        if (mode == TlsMode::Implicit)
            return control->StartTls(checker, nullptr);
        // With explicit TLS the greeting arrives in clear text, and AUTH TLS must be answered with
        // 234 before the handshake starts on the same socket.
        EXPECT_EQ(exchange->ReadReply(), 220);
        EXPECT_EQ(exchange->Command("AUTH TLS"), 234);
        return control->StartTls(checker, nullptr);
    }
};

TEST_F(FtpServerTlsTest, HandshakeVerifiesChainAndHost)
{
    struct Case
    {
        const char *what;
        TlsMode mode;
        ServerCertificate certificate;
        std::string expectedHost;
        NetResult result;
    };
    const Case cases[] = {
        {"explicit, trusted", TlsMode::Explicit, ServerCertificate::Trusted, "localhost", kNetOk},
        {"implicit, trusted", TlsMode::Implicit, ServerCertificate::Trusted, "127.0.0.1", kNetOk},
        {"explicit, untrusted root", TlsMode::Explicit, ServerCertificate::Untrusted, "localhost",
         kNetTlsHandshakeFailed},
        {"explicit, another host's certificate", TlsMode::Explicit, ServerCertificate::WrongHost,
         "localhost", kNetTlsHandshakeFailed},
        {"implicit, untrusted root", TlsMode::Implicit, ServerCertificate::Untrusted, "127.0.0.1",
         kNetTlsHandshakeFailed},
        {"implicit, another host's certificate", TlsMode::Implicit, ServerCertificate::WrongHost,
         "127.0.0.1", kNetTlsHandshakeFailed},
    };
    for (const ServerKind &kind : kServers) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.what);
            // Each case gets its own server, which is shut down when started goes out of scope at
            // the end of the iteration.
            const auto started = kind.start(c.mode, c.certificate);
            const FtpServerFixture &server = *started;
            std::shared_ptr<Connector> connector;
            std::unique_ptr<FtpExchange> exchange;
            EXPECT_EQ(OpenSecured(c.expectedHost, server.Port(), c.mode, connector, exchange),
                      c.result);
            // Commands are sent only after a successful handshake. 331 asks for the password, 230
            // confirms the login and 221 answers QUIT, which shows that the secured channel
            // carries whole replies.
            if (c.result == kNetOk) {
                if (c.mode == TlsMode::Implicit) {
                    EXPECT_EQ(exchange->ReadReply(), 220);
                }
                EXPECT_EQ(exchange->Command("USER " + server.User()), 331);
                EXPECT_EQ(exchange->Command("PASS " + server.Password()), 230);
                EXPECT_EQ(exchange->Command("QUIT"), 221);
            }
        }
    }
}

// Logs in over TLS, then lists the root over a passive TLS data connection that offers the
// control connection's current session; returns the listing.
std::string ListOverTls(Connector &connector, FtpExchange &control, const std::string &user,
                        const std::string &password)
{
    EXPECT_EQ(control.Command("USER " + user), 331);
    EXPECT_EQ(control.Command("PASS " + password), 230);
    // PBSZ 0 followed by PROT P selects private protection, so the server expects the data
    // connection to be secured as well.
    EXPECT_EQ(control.Command("PBSZ 0"), 200);
    EXPECT_EQ(control.Command("PROT P"), 200);
    std::string pasv;
    // The 227 reply text is kept so that PassivePort can compute the port as p1 * 256 + p2.
    EXPECT_EQ(control.Command("PASV", &pasv), 227);
    TimeoutChecker checker(nullptr, kAnswerTimeout);
    std::shared_ptr<NetConnection> data;
    // ConnectToPeer dials the control connection's peer at that port; the host numbers in the 227
    // reply are not used.
    EXPECT_EQ(connector.ConnectToPeer(control.Connection(), PassivePort(pasv), checker, data),
              kNetOk);
    // If the connect failed, returning marker text makes the caller's search for the file name
    // fail instead of dereferencing a null connection.
    if (!data)
        return "<no data connection>";
    // LIST goes out after the TCP connect but before the data handshake. Either 125 or 150 counts
    // as the opening reply.
    const int opening = control.Command("LIST");
    EXPECT_TRUE(opening == 125 || opening == 150) << opening;
    // Offering the control connection's current session lets the data handshake resume that
    // session, which vsftpd with requireSslReuse demands.
    EXPECT_EQ(data->StartTls(checker, control.Connection().TlsSession()), kNetOk);
    std::string listing;
    char buffer[4096];
    NetResult result;
    size_t count = 0;
    while ((result = data->Receive(buffer, sizeof buffer, count, checker)) == kNetOk)
        listing.append(buffer, count);
    // The server may end the data stream with a TLS close or a plain TCP close; either one counts
    // as the end of the listing.
    EXPECT_TRUE(result == kNetTlsClosedByPeer || result == kNetClosedByPeer) << result;
    data->Close(checker);
    // The 226 on the control connection is read only after the data side is closed, which
    // completes the transfer.
    EXPECT_EQ(control.ReadReply(), 226);
    return listing;
}

TEST_F(FtpServerTlsTest, PassiveListingOverTls)
{
    for (const ServerKind &kind : kServers) {
        for (const TlsMode mode : {TlsMode::Explicit, TlsMode::Implicit}) {
            SCOPED_TRACE(std::string(kind.name) +
                         (mode == TlsMode::Explicit ? ", explicit" : ", implicit"));
            const auto started = kind.start(mode, ServerCertificate::Trusted);
            const FtpServerFixture &server = *started;
            // A file is placed in the server root so the listing must contain its name, not merely
            // arrive empty.
            test::WriteTextFile(server.Root() + "/listed.txt", "x");
            std::shared_ptr<Connector> connector;
            std::unique_ptr<FtpExchange> exchange;
            ASSERT_EQ(OpenSecured("localhost", server.Port(), mode, connector, exchange), kNetOk);
            if (mode == TlsMode::Implicit) {
                EXPECT_EQ(exchange->ReadReply(), 220);
            }
            EXPECT_NE(ListOverTls(*connector, *exchange, server.User(), server.Password())
                          .find("listed.txt"),
                      std::string::npos);
        }
    }
}

} // namespace
} // namespace mirsand
