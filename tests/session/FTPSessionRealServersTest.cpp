// The session against real servers: logins, features and TLS as each server does them, and
// uploads and downloads of a few MiB round-tripping byte for byte over plain, explicit and
// implicit TLS, passive and active, directly and through a SOCKS5 proxy (BIND for active).

#include "SessionHarness.h"
#include "TransferHelpers.h"

#include "support/SocksProxyFixture.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

using namespace mirsand;
using namespace mirsand::test;

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Security
{
    TlsMode tls;
    const char *mechanism; // AUTH argument for explicit TLS
};

// Connects, secures and logs in as the pooled connection would, then sends one file up and
// back down through fresh data connections, checking the server's copy on disk too.
void RoundTrip(SessionHarness &harness, const FtpServerFixture &server, const Security &security,
               bool active, const std::string &name)
{
    FTPSession &session = *harness.session;
    session.Connect(security.tls == TlsMode::Implicit);
    if (security.tls == TlsMode::Explicit) {
        ASSERT_TRUE(session.StartTls(security.mechanism));
    }
    session.Login();
    if (security.tls != TlsMode::None) {
        session.SetProtectionBufferSize();
        session.SetPrivateProtection();
    }
    session.SetBinaryType();
    const std::string bytes = TestBytes(3 * 1024 * 1024 + 777, static_cast<uint32_t>(name.size()));
    MemorySource source(bytes);
    session.StoreFile(name, source, active ? session.OpenActiveData() : session.OpenPassiveData());
    EXPECT_TRUE(ReadFile(server.Root() + "/" + name) == bytes) << "server copy differs";
    MemorySink sink;
    session.RetrieveFile(name, sink, active ? session.OpenActiveData() : session.OpenPassiveData());
    EXPECT_TRUE(sink.data == bytes) << "download differs";
    EXPECT_EQ(sink.finishes, 1);
    session.Disconnect();
}

TEST(FTPSessionRealServersTest, VsftpdRoundTrips)
{
    const Security securities[] = {
        {TlsMode::None, ""},
        {TlsMode::Explicit, "TLS"},
        {TlsMode::Explicit, "SSL"},
        {TlsMode::Implicit, ""},
    };
    for (const Security &security : securities) {
        // vsftpd refuses a data connection that does not resume the control connection's TLS
        // session.
        VsftpdServer server = VsftpdServer::Start({.tls = security.tls});
        for (bool active : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(security.tls)) + security.mechanism +
                         (active ? " active" : " passive"));
            SessionHarness harness(TargetOf(server));
            RoundTrip(harness, server, security, active,
                      std::string(active ? "active" : "passive") + security.mechanism + ".bin");
        }
    }
}

TEST(FTPSessionRealServersTest, ThroughSocks5)
{
    DanteProxy proxy = DanteProxy::Start({.requireLogin = true});
    for (TlsMode tls : {TlsMode::None, TlsMode::Explicit, TlsMode::Implicit}) {
        VsftpdServer server = VsftpdServer::Start({.tls = tls});
        for (bool active : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(tls)) + (active ? " BIND" : " CONNECT"));
            SessionTarget target = TargetOf(server);
            target.proxy.type = ProxySettings::kSocks5;
            target.proxy.host = proxy.Host();
            target.proxy.port = static_cast<uint32_t>(proxy.Port());
            target.proxy.userName = proxy.User();
            target.proxy.password = proxy.Password();
            SessionHarness harness(target);
            RoundTrip(harness, server, {tls, "TLS"}, active,
                      std::string(active ? "bind" : "connect") + ".bin");
        }
    }
}

TEST(FTPSessionRealServersTest, VsftpdNegotiation)
{
    VsftpdServer server = VsftpdServer::Start({.tls = TlsMode::Explicit});
    SessionHarness harness(TargetOf(server));
    FTPSession &session = *harness.session;
    session.Connect(false);
    EXPECT_TRUE(harness.log->Contains("220 (vsFTPd 3.0.3)"));
    ASSERT_TRUE(session.StartTls("TLS"));
    EXPECT_EQ(session.QuerySystem(), ""); // 530 before the login
    session.EnableUtf8();                 // 200 even before the login
    EXPECT_EQ(session.Encoding(), kEncodingUtf8);
    session.Login();
    EXPECT_EQ(session.QuerySystem(), "UNIX Type: L8");
    const ServerFeatures features = session.QueryFeatures();
    EXPECT_TRUE(features.mdtm);
    EXPECT_TRUE(features.auth);
    EXPECT_TRUE(features.pbsz);
    EXPECT_TRUE(features.prot);
    EXPECT_FALSE(features.mlst);
    EXPECT_FALSE(features.mfmt);
    EXPECT_FALSE(features.clnt);
    // The log shows every reply line of the multi-line FEAT reply.
    EXPECT_TRUE(harness.log->Contains("211-Features:"));
    EXPECT_TRUE(harness.log->Contains(" AUTH TLS"));
    EXPECT_TRUE(harness.log->Contains("211 End"));
    EXPECT_TRUE(harness.log->Contains("USER ******"));
    EXPECT_TRUE(harness.log->Contains("PASS ******"));
    for (const std::string &line : harness.log->Lines()) {
        EXPECT_EQ(line.find(server.Password()), std::string::npos) << line;
    }
}

TEST(FTPSessionRealServersTest, VsftpdCertificateProblems)
{
    for (ServerCertificate certificate :
         {ServerCertificate::Untrusted, ServerCertificate::WrongHost}) {
        VsftpdServer server =
            VsftpdServer::Start({.tls = TlsMode::Explicit, .certificate = certificate});
        SessionHarness harness(TargetOf(server));
        harness.session->Connect(false);
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->StartTls("TLS"); }), 28);
        EXPECT_TRUE(harness.log->Contains("*** Secure connection error ***"));
        EXPECT_FALSE(harness.session->IsConnected());
    }
}

} // namespace
