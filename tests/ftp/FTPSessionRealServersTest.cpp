// The session against real servers: logins, features and TLS as each server does them, and
// uploads and downloads of a few MiB round-tripping byte for byte over plain, explicit and
// implicit TLS, passive and active, directly and through a SOCKS5 proxy (BIND for active).

#include "SessionHarness.h"
#include "TransferHelpers.h"

#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/SocksProxyFixture.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Connects, secures and logs in as the pooled connection would, then sends one file up and
// back down through fresh data connections, checking the server's copy on disk too.
void RoundTrip(SessionHarness &harness, const FtpServerFixture &server, const Security &security,
               bool active, const std::string &name)
{
    FTPSession &session = *harness.session;
    // ASSERT_NO_FATAL_FAILURE ends this helper at once if ConnectSecured hit a fatal assertion, so
    // no transfer is tried on a session that never got connected, secured and logged in.
    ASSERT_NO_FATAL_FAILURE(ConnectSecured(session, security));
    // A little over 3 MiB, with 777 extra bytes so the size is not a whole number of MiB. The
    // second argument is the length of the file name.
    const std::string bytes = TestBytes(3 * 1024 * 1024 + 777, static_cast<uint32_t>(name.size()));
    MemorySource source(bytes);
    // Each transfer gets a fresh data connection from the chosen mode's opener, passed straight
    // into the call.
    session.StoreFile(name, source, active ? session.OpenActiveData() : session.OpenPassiveData());
    // The server's copy on disk is checked before the download, so a broken upload shows up apart
    // from a broken download.
    EXPECT_TRUE(ReadFile(server.Root() + "/" + name) == bytes) << "server copy differs";
    MemorySink sink;
    session.RetrieveFile(name, sink, active ? session.OpenActiveData() : session.OpenPassiveData());
    EXPECT_TRUE(sink.data == bytes) << "download differs";
    // A complete download must end its sink exactly once.
    EXPECT_EQ(sink.finishes, 1);
    session.Disconnect();
}

using StartServer = std::function<std::unique_ptr<FtpServerFixture>(TlsMode)>;

// Starts a new server for each security setting and runs a passive round trip, then an active one,
// on it. Each mode gets its own harness, so no session state carries from one mode to the next.
void RoundTripsOn(const StartServer &start, const std::vector<Security> &securities)
{
    for (const Security &security : securities) {
        // The server lives through both modes and goes when this iteration ends, so the next
        // setting starts on a new server with its own TLS mode.
        std::unique_ptr<FtpServerFixture> server = start(security.tls);
        for (bool active : {false, true}) {
            // The label joins the TLS mode's integer value, the mechanism and the mode, so a
            // failure names its case.
            SCOPED_TRACE(std::to_string(static_cast<int>(security.tls)) + security.mechanism +
                         (active ? " active" : " passive"));
            SessionHarness harness(TargetOf(*server));
            // The name joins the mode and the mechanism, for example "activeTLS.bin", or
            // "passive.bin" when the mechanism is empty. The two modes on one server therefore
            // write different files.
            RoundTrip(harness, *server, security, active,
                      std::string(active ? "active" : "passive") + security.mechanism + ".bin");
        }
    }
}

// vsftpd and proftpd refuse a data connection that does not resume the control connection's
// TLS session.
TEST(FTPSessionRealServersTest, VsftpdRoundTrips)
{
    // Explicit TLS is run with both AUTH mechanisms. The other two settings carry an empty
    // mechanism.
    RoundTripsOn(
        [](TlsMode tls) {
            return std::make_unique<VsftpdServer>(VsftpdServer::Start({.tls = tls}));
        },
        {{TlsMode::None, ""},
         {TlsMode::Explicit, "TLS"},
         {TlsMode::Explicit, "SSL"},
         {TlsMode::Implicit, ""}});
}

TEST(FTPSessionRealServersTest, ProftpdRoundTrips)
{
    // Explicit TLS is tried here only with the "SSL" mechanism.
    RoundTripsOn(
        [](TlsMode tls) {
            return std::make_unique<ProftpdServer>(ProftpdServer::Start({.tls = tls}));
        },
        {{TlsMode::None, ""}, {TlsMode::Explicit, "SSL"}, {TlsMode::Implicit, ""}});
}

// pure-ftpd has no implicit TLS and no AUTH SSL; its 150 and 226 replies have several lines.
TEST(FTPSessionRealServersTest, PureFtpdRoundTrips)
{
    // Only plain and explicit "TLS" are run, matching the limits stated above.
    RoundTripsOn(
        [](TlsMode tls) {
            return std::make_unique<PureFtpdServer>(PureFtpdServer::Start({.tls = tls}));
        },
        {{TlsMode::None, ""}, {TlsMode::Explicit, "TLS"}});
}

TEST(FTPSessionRealServersTest, ThroughSocks5)
{
    // One proxy, which requires a login, serves every case. Each TLS mode below gets its own
    // server.
    DanteProxy proxy = DanteProxy::Start({.requireLogin = true});
    for (TlsMode tls : {TlsMode::None, TlsMode::Explicit, TlsMode::Implicit}) {
        VsftpdServer server = VsftpdServer::Start({.tls = tls});
        for (bool active : {false, true}) {
            // The label uses CONNECT for passive and BIND for active, the two proxy requests the
            // header comment names for these modes.
            SCOPED_TRACE(std::to_string(static_cast<int>(tls)) + (active ? " BIND" : " CONNECT"));
            SessionTarget target = TargetOf(server);
            // Only the proxy settings change from the direct target. The control and data
            // connections are to go through the proxy using these credentials.
            target.proxy.type = ProxyKind::Socks5;
            target.proxy.host = proxy.Host();
            target.proxy.port = static_cast<uint32_t>(proxy.Port());
            target.proxy.userName = proxy.User();
            target.proxy.password = proxy.Password();
            SessionHarness harness(target);
            // The mechanism is always "TLS". The file names repeat across TLS modes, but each mode
            // uploads to a new server.
            RoundTrip(harness, server, {tls, "TLS"}, active,
                      std::string(active ? "bind" : "connect") + ".bin");
        }
    }
}

TEST(FTPSessionRealServersTest, ProxyFailures)
{
    PyFtpServer server = PyFtpServer::Start();
    MicrosocksProxy proxy = MicrosocksProxy::Start({.requireLogin = true});
    struct Case
    {
        const char *what;
        std::string user;
        std::string password;
        // The port is kept per case so the last case can aim at a port with nothing listening.
        int port;
        int code;
    };
    // The cases are a bad password, no credentials at all, and a free loopback port. Each fails
    // with its own session code.
    const Case cases[] = {
        {"wrong password", proxy.User(), "wrong", proxy.Port(), 26},
        {"no login offered", "", "", proxy.Port(), 25},
        {"nobody listening", proxy.User(), proxy.Password(), FreeLoopbackPort(), 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SessionTarget target = TargetOf(server);
        target.proxy = {ProxyKind::Socks5, proxy.Host(), static_cast<uint32_t>(c.port), c.user,
                        c.password};
        SessionHarness harness(target);
        // CodeOf runs the call and gives the session code it failed with, or -1 if it did not
        // fail.
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->Connect(false); }), c.code);
        // A failed proxy handshake must leave the session disconnected, not half open.
        EXPECT_FALSE(harness.session->IsConnected());
    }
    // microsocks knows no BIND (reply 7): active mode through it fails as a proxy failure.
    SessionTarget target = TargetOf(server);
    target.proxy = {ProxyKind::Socks5, proxy.Host(), static_cast<uint32_t>(proxy.Port()),
                    proxy.User(), proxy.Password()};
    SessionHarness harness(target);
    // Connecting and logging in through the proxy succeed here. Only active mode, which needs
    // BIND, reaches the failure.
    harness.ConnectAndLogin();
    EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->OpenActiveData(); }), 23);
    // The proxy failure is logged exactly once for the single failed request.
    EXPECT_EQ(harness.log->Count("*** Proxy server failure ***"), 1u);
}

TEST(FTPSessionRealServersTest, VsftpdNegotiation)
{
    VsftpdServer server = VsftpdServer::Start({.tls = TlsMode::Explicit});
    SessionHarness harness(TargetOf(server));
    FTPSession &session = *harness.session;
    // The argument false means no implicit TLS. Security starts afterwards with StartTls.
    session.Connect(false);
    EXPECT_GT(harness.log->Count("220 (vsFTPd 3.0.3)"), 0u);
    ASSERT_TRUE(session.StartTls("TLS"));
    // A refused SYST gives an empty string rather than a failure.
    EXPECT_EQ(session.QuerySystem(), ""); // 530 before the login
    session.EnableUtf8();                 // 200 even before the login
    // The encoding turns to UTF-8 only because the server accepted the option.
    EXPECT_EQ(session.Encoding(), kEncodingUtf8);
    session.Login();
    EXPECT_EQ(session.QuerySystem(), "UNIX Type: L8");
    // The flags come from parsing the FEAT reply. This server advertises MDTM and the TLS commands
    // but not MLST, MFMT or CLNT.
    const ServerFeatures features = session.QueryFeatures();
    EXPECT_TRUE(features.mdtm);
    EXPECT_TRUE(features.auth);
    EXPECT_TRUE(features.pbsz);
    EXPECT_TRUE(features.prot);
    EXPECT_FALSE(features.mlst);
    EXPECT_FALSE(features.mfmt);
    EXPECT_FALSE(features.clnt);
    // The log shows every reply line of the multi-line FEAT reply.
    EXPECT_GT(harness.log->Count("211-Features:"), 0u);
    EXPECT_GT(harness.log->Count(" AUTH TLS"), 0u);
    EXPECT_GT(harness.log->Count("211 End"), 0u);
    // Credentials are masked in the log, not sent as text.
    EXPECT_GT(harness.log->Count("USER ******"), 0u);
    EXPECT_GT(harness.log->Count("PASS ******"), 0u);
    // The raw password must not appear in any logged line, not only in the USER and PASS lines.
    for (const std::string &line : harness.log->Texts()) {
        EXPECT_EQ(line.find(server.Password()), std::string::npos) << line;
    }
}

TEST(FTPSessionRealServersTest, VsftpdCertificateProblems)
{
    // Both certificate faults must end the same way: code 28, a logged secure connection error,
    // and a session that is no longer connected.
    for (ServerCertificate certificate :
         {ServerCertificate::Untrusted, ServerCertificate::WrongHost}) {
        VsftpdServer server =
            VsftpdServer::Start({.tls = TlsMode::Explicit, .certificate = certificate});
        SessionHarness harness(TargetOf(server));
        harness.session->Connect(false);
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->StartTls("TLS"); }), 28);
        EXPECT_GT(harness.log->Count("*** Secure connection error ***"), 0u);
        EXPECT_FALSE(harness.session->IsConnected());
    }
}

TEST(FTPSessionRealServersTest, ProftpdNegotiationAndMlsdOverTls)
{
    ProftpdServer server = ProftpdServer::Start({.tls = TlsMode::Explicit});
    // Writes a 4-byte file, which the size check below expects.
    std::ofstream(server.Root() + "/listed.txt") << "four";
    SessionHarness harness(TargetOf(server));
    FTPSession &session = *harness.session;
    session.Connect(false);
    ASSERT_TRUE(session.StartTls("TLS"));
    const ServerFeatures features = session.QueryFeatures();
    EXPECT_TRUE(features.clnt);
    EXPECT_TRUE(features.mlst);
    EXPECT_EQ(features.mlstFacts, 7u);
    EXPECT_TRUE(features.mfmt);
    EXPECT_TRUE(features.auth);
    EXPECT_TRUE(features.pbsz);
    EXPECT_TRUE(features.prot);
    // Here SYST succeeds before the login, unlike the other server's 530.
    EXPECT_EQ(session.QuerySystem(), "UNIX Type: L8"); // answered before the login
    session.SendClientInfo();
    session.EnableUtf8(); // 200
    EXPECT_EQ(session.Encoding(), kEncodingUtf8);
    session.Login();
    session.SetProtectionBufferSize();
    session.SetPrivateProtection();
    // The second call with the same facts sends nothing: the server is expected to receive the
    // OPTS MLST command only once.
    session.SetMlstFacts(7);
    session.SetMlstFacts(7);
    const SharedListEntryList entries = session.ListDirectoryMlsd(session.OpenPassiveData());
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().name, "listed.txt");
    EXPECT_EQ(entries->front().size, 4u);
    // The listed entry's precision is expected to be 0.
    EXPECT_EQ(entries->front().precision, 0);
    session.Disconnect();
    // The server's own record of received commands shows CLNT sent once with the client name and
    // "(UTF-8)".
    EXPECT_EQ(CountReceived(server, "CLNT Corvame Mirsand 1.6.0 (UTF-8)"), 1u);
    EXPECT_EQ(CountReceived(server, "OPTS MLST type;size;modify;"), 1u);
    // The server records one PASS while the session logs it masked, so the login happened once.
    EXPECT_EQ(CountReceived(server, "PASS (hidden)"), 1u);
    EXPECT_EQ(harness.log->Count("PASS ******"), 1u);
}

TEST(FTPSessionRealServersTest, PureFtpdNegotiation)
{
    PureFtpdServer server = PureFtpdServer::Start({.tls = TlsMode::Explicit});
    SessionHarness harness(TargetOf(server));
    FTPSession &session = *harness.session;
    session.Connect(false);
    // Every line of the multi-line greeting is logged.
    const auto lines = harness.log->Texts();
    // The greeting has several "220-" continuation lines, and each one must reach the log.
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("220-", 0) == 0; }),
              4);
    // A refused AUTH SSL returns false without throwing and leaves the connection plain, so AUTH
    // TLS can still follow.
    EXPECT_FALSE(session.StartTls("SSL")); // 500: no failure, still plain
    EXPECT_TRUE(session.StartTls("TLS"));
    // A 504 keeps ANSI and does not throw, although the command was sent.
    session.EnableUtf8(); // 504 keeps the start encoding and is no failure
    EXPECT_EQ(session.Encoding(), kEncodingAnsi);
    EXPECT_GT(harness.log->Count("OPTS UTF8 ON"), 0u);
    session.Login();
    EXPECT_TRUE(session.IsLoggedIn());
    const ServerFeatures features = session.QueryFeatures();
    EXPECT_TRUE(features.mlst);
    EXPECT_TRUE(features.mfmt);
    EXPECT_FALSE(features.clnt);
    session.Disconnect();
}

// The servers answer ABOR differently: vsftpd "426" (or "226" for an upload it took as
// complete) then "225", proftpd "426" then "226", pure-ftpd its transfer statistics then "226".
TEST(FTPSessionRealServersTest, StoppedTransfersLeaveTheControlConnectionInStep)
{
    {
        // Each server and harness sits in its own block, so both are gone before the next server
        // starts.
        VsftpdServer server = VsftpdServer::Start();
        SessionHarness harness(TargetOf(server));
        CheckStoppedTransfersKeepTheConnectionInStep(server, harness);
    }
    {
        ProftpdServer server = ProftpdServer::Start();
        SessionHarness harness(TargetOf(server));
        CheckStoppedTransfersKeepTheConnectionInStep(server, harness);
    }
    {
        PureFtpdServer server = PureFtpdServer::Start();
        SessionHarness harness(TargetOf(server));
        CheckStoppedTransfersKeepTheConnectionInStep(server, harness);
    }
}

} // namespace
