// The SOCKS5 client through real proxies: dante (CONNECT and BIND) and microsocks (CONNECT),
// with and without user name and password, to a real FTP server.

#include "support/PyFtpServer.h"
#include "support/SocksProxyFixture.h"

#include "FtpExchange.h"

#include "ftp/net/Connector.h"
#include "ftp/net/TcpConnect.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

using test::DanteProxy;
using test::FtpExchange;
using test::kAnswerTimeout;
using test::MicrosocksProxy;
using test::PassivePort;
using test::PyFtpServer;
using test::SocksProxyFixture;
using test::SocksProxyOptions;

// Pairs the label shown in SCOPED_TRACE with a factory for that proxy, so one loop can run the
// same steps against dante and microsocks.
struct ProxyKind
{
    const char *name;
    // Takes whether the proxy must demand a user name and password. Returns the fixture through
    // its base type, and the caller owns it.
    std::unique_ptr<SocksProxyFixture> (*start)(bool requireLogin);
};

// Wraps the DanteProxy that Start returns in a heap object of the base type, so both kinds share
// one factory signature.
const ProxyKind kDante{"dante", [](bool requireLogin) -> std::unique_ptr<SocksProxyFixture> {
                           return std::make_unique<DanteProxy>(
                               DanteProxy::Start(SocksProxyOptions{requireLogin}));
                       }};
const ProxyKind kMicrosocks{"microsocks",
                            [](bool requireLogin) -> std::unique_ptr<SocksProxyFixture> {
                                return std::make_unique<MicrosocksProxy>(
                                    MicrosocksProxy::Start(SocksProxyOptions{requireLogin}));
                            }};

// Builds a SOCKS5 connector aimed at the fixture's host and port with the given credentials. Empty
// strings are passed on as they are, and the "none offered" refusal cases depend on that.
std::shared_ptr<Connector> Through(const SocksProxyFixture &proxy, const std::string &user,
                                   const std::string &password)
{
    ProxySettings settings;
    // decltype names the enum of ProxySettings::type without spelling out its type.
    settings.type = decltype(settings.type)::Socks5;
    settings.host = proxy.Host();
    settings.port = static_cast<uint32_t>(proxy.Port());
    settings.userName = user;
    settings.password = password;
    std::shared_ptr<Connector> connector;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(CreateConnector(settings, "127.0.0.1", connector), kNetOk);
    return connector;
}

// Logs in on a control connection made through the connector.
std::unique_ptr<FtpExchange> LogIn(Connector &connector, const PyFtpServer &server)
{
    // No stop signal is given, so only kAnswerTimeout can end the waits.
    TimeoutChecker checker(nullptr, kAnswerTimeout);
    std::shared_ptr<NetConnection> control;
    EXPECT_EQ(connector.ConnectByName(server.Host(), server.Port(), checker, control), kNetOk);
    // Returning null lets the caller's ASSERT_NE end the test instead of dereferencing nothing.
    if (!control)
        return nullptr;
    // The connection reports the FTP server's port, not the proxy's, even though the socket goes
    // to the proxy.
    EXPECT_EQ(control->RemotePort(), static_cast<uint32_t>(server.Port()));
    auto exchange = std::make_unique<FtpExchange>(control);
    // 220 is the greeting, 331 asks for the password and 230 confirms the login.
    EXPECT_EQ(exchange->ReadReply(), 220);
    EXPECT_EQ(exchange->Command("USER " + server.User()), 331);
    EXPECT_EQ(exchange->Command("PASS " + server.Password()), 230);
    return exchange;
}

// Collects bytes until Receive returns anything but kNetOk. Only the peer closing counts as a
// proper end, which is how the server marks the end of a listing. After a time-out or an error the
// EXPECT fails, but the text read so far is still returned.
std::string ReadToEnd(NetConnection &data)
{
    TimeoutChecker checker(nullptr, kAnswerTimeout);
    std::string text;
    char buffer[4096];
    size_t count = 0;
    NetResult result;
    while ((result = data.Receive(buffer, sizeof buffer, count, checker)) == kNetOk)
        text.append(buffer, count);
    EXPECT_EQ(result, kNetClosedByPeer);
    return text;
}

TEST(Socks5ProxyTest, PassiveListingThroughTheProxy)
{
    PyFtpServer server = PyFtpServer::Start();
    test::WriteTextFile(server.Root() + "/through-proxy.txt", "x");
    // One FTP server serves every combination, while a fresh proxy is started for each of the
    // four.
    for (const ProxyKind &kind : {kDante, kMicrosocks}) {
        for (const bool login : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (login ? ", with login" : ", no login"));
            const auto proxy = kind.start(login);
            auto connector = Through(*proxy, proxy->User(), proxy->Password());
            auto control = LogIn(*connector, server);
            ASSERT_NE(control, nullptr);
            std::string pasv;
            // The PASV reply text is kept so that PassivePort can take the data port from it.
            ASSERT_EQ(control->Command("PASV", &pasv), 227);
            TimeoutChecker checker(nullptr, kAnswerTimeout);
            std::shared_ptr<NetConnection> data;
            // The data connection also goes through the proxy, using the control connection and
            // the port from the PASV reply.
            ASSERT_EQ(
                connector->ConnectToPeer(control->Connection(), PassivePort(pasv), checker, data),
                kNetOk);
            // 125 means the data connection is already open and 150 that it is about to open. Both
            // are valid openings for LIST.
            const int opening = control->Command("LIST");
            EXPECT_TRUE(opening == 125 || opening == 150) << opening;
            EXPECT_NE(ReadToEnd(*data).find("through-proxy.txt"), std::string::npos);
            // The 226 completion reply is read only after the data has been read to its end.
            EXPECT_EQ(control->ReadReply(), 226);
        }
    }
}

// Active mode through SOCKS BIND. The proxy listens, the address it reports goes into PORT, and
// the server's connection to the proxy is relayed to the test.
TEST(Socks5ProxyTest, ActiveListingThroughDanteBind)
{
    PyFtpServer server = PyFtpServer::Start();
    test::WriteTextFile(server.Root() + "/bound.txt", "x");
    for (const bool login : {false, true}) {
        SCOPED_TRACE(login ? "with login" : "no login");
        DanteProxy proxy = DanteProxy::Start(SocksProxyOptions{login});
        auto connector = Through(proxy, proxy.User(), proxy.Password());
        auto control = LogIn(*connector, server);
        ASSERT_NE(control, nullptr);

        TimeoutChecker checker(nullptr, kAnswerTimeout);
        std::shared_ptr<DataListener> listener;
        ASSERT_EQ(connector->Listen(control->Connection(), checker, listener), kNetOk);
        const uint32_t a = listener->Address();
        const uint32_t p = listener->Port();
        // dante listens on all its addresses or on 127.0.0.1: either way the server is sent to
        // an address it can reach on this machine.
        EXPECT_EQ(a, 0x7F000001u);
        const std::string port = "PORT " + std::to_string(a >> 24) + "," +
                                 std::to_string((a >> 16) & 255) + "," +
                                 std::to_string((a >> 8) & 255) + "," + std::to_string(a & 255) +
                                 "," + std::to_string(p >> 8) + "," + std::to_string(p & 255);
        ASSERT_EQ(control->Command(port), 200);
        // LIST goes out before Accept, because the server connects only once it has a transfer to
        // make. Accepting first would just wait until the time-out.
        const int opening = control->Command("LIST");
        EXPECT_TRUE(opening == 125 || opening == 150) << opening;
        std::shared_ptr<NetConnection> data;
        ASSERT_EQ(listener->Accept(checker, data), kNetOk);
        EXPECT_NE(ReadToEnd(*data).find("bound.txt"), std::string::npos);
        EXPECT_EQ(control->ReadReply(), 226);
    }
}

// Each way a proxy can refuse must come back as its own NetResult, and must leave no connection
// behind.
TEST(Socks5ProxyTest, ProxyRefusalsMapToResults)
{
    PyFtpServer server = PyFtpServer::Start();
    struct Case
    {
        const char *what;
        const ProxyKind *kind;
        bool requireLogin;
        std::string user;     // "=" takes the proxy's own
        std::string password; // "=" takes the proxy's own
        std::string host;
        bool closedPort;
        NetResult result;
    };
    const Case cases[] = {
        {"dante wants a login, none offered", &kDante, true, "", "", "127.0.0.1", false,
         kNetProxyNoMethod},
        {"dante, wrong password", &kDante, true, "=", "wrong", "127.0.0.1", false,
         kNetProxyAuthFailed},
        {"dante, unknown user", &kDante, true, "nobody-here", "x", "127.0.0.1", false,
         kNetProxyAuthFailed},
        {"dante, target refuses", &kDante, false, "", "", "127.0.0.1", true, kNetProxyFailure},
        {"microsocks wants a login, none offered", &kMicrosocks, true, "", "", "127.0.0.1", false,
         kNetProxyNoMethod},
        {"microsocks, wrong password", &kMicrosocks, true, "=", "wrong", "127.0.0.1", false,
         kNetProxyAuthFailed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto proxy = c.kind->start(c.requireLogin);
        // "=" stands for the proxy's own credential, so a case can pair the right user with a
        // wrong password.
        auto connector = Through(*proxy, c.user == "=" ? proxy->User() : c.user,
                                 c.password == "=" ? proxy->Password() : c.password);
        TimeoutChecker checker(nullptr, kAnswerTimeout);
        std::shared_ptr<NetConnection> connection;
        uint32_t port = static_cast<uint32_t>(server.Port());
        // Swaps the server's port for one nothing listens on. The proxy is then the one that
        // reports the failed connect.
        if (c.closedPort) {
            // A port that was free a moment ago and that nobody listens on.
            port = static_cast<uint32_t>(test::FreeLoopbackPort());
        }
        EXPECT_EQ(connector->ConnectByName(c.host, port, checker, connection), c.result);
        // On every refusal the out parameter stays null.
        EXPECT_EQ(connection, nullptr);
    }
}

TEST(Socks5ProxyTest, MicrosocksRefusesBind)
{
    // Started with default options, so no login is needed. That lets the test reach the BIND step
    // itself.
    MicrosocksProxy proxy = MicrosocksProxy::Start();
    auto connector = Through(proxy, "", "");
    // Only the addresses of the control connection matter to the BIND request.
    NetConnection control(nullptr, std::make_shared<SocketHandle>(-1), 0x7F000001, 0x7F000001, 21,
                          "127.0.0.1");
    TimeoutChecker checker(nullptr, kAnswerTimeout);
    std::shared_ptr<DataListener> listener;
    // Listen sends BIND. microsocks refuses it, which maps to kNetProxyFailure with no listener.
    EXPECT_EQ(connector->Listen(control, checker, listener), kNetProxyFailure);
    EXPECT_EQ(listener, nullptr);
}

} // namespace
} // namespace mirsand
