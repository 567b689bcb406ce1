// The SOCKS5 client against a scripted proxy made in the test: the replies that real proxies
// never send (IPv6 and name addresses, every reply code, a wrong version, refused methods) and
// the exact bytes the client sends.

#include "LoopbackSockets.h"

#include "ftp/net/Connector.h"
#include "ftp/net/TcpConnect.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace mirsand {
namespace {

using Bytes = std::vector<uint8_t>;

using test::kLongTimeout;
using test::kLoopback;
using test::LoopbackListener;

// What the scripted proxy answers, step by step. An empty step closes the connection there.
struct ProxyScript
{
    // Version 5 followed by method 0, which means no authentication.
    Bytes methodReply{5, 0};
    // Sub-negotiation version 1 with status 0, which means success.
    Bytes authReply{1, 0};
    // Version 5, code 0 for success, a reserved 0, address type 1 with four IPv4 bytes, then a
    // two-byte port.
    Bytes firstReply{5, 0, 0, 1, 10, 0, 0, 1, 0x12, 0x34};
    // Sent straight after firstReply, and only if it is not empty; it stands for the second BIND
    // reply, which announces the incoming connection.
    Bytes secondReply; // BIND only
    // Written after all the replies, so on success the client's first data read must return
    // exactly this text.
    std::string payload = "hello";
};

// What the client sent, field by field.
struct ProxyRecord
{
    // Version, method count and the offered methods.
    Bytes greeting;
    // Version, user length, user name, password length and password.
    Bytes auth;
    // Version, command, reserved byte, address type, address and two-byte port.
    Bytes request;
};

// Reads one byte per recv so it never takes bytes of the next field. It returns false on a close
// or an error, and any bytes already read stay in into.
bool ReadExactly(int fd, Bytes &into, size_t count)
{
    while (count > 0) {
        uint8_t byte;
        if (::recv(fd, &byte, 1, 0) != 1)
            return false;
        into.push_back(byte);
        --count;
    }
    return true;
}

// MSG_NOSIGNAL makes a write to a client that has already closed fail instead of raising SIGPIPE.
// A partial send also counts as failure.
bool WriteAll(int fd, const Bytes &bytes)
{
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
}

// One SOCKS5 conversation on 127.0.0.1, run on its own thread.
class ScriptedProxy
{
public:
    // The thread starts in the constructor body, after m_listener is already bound and listening,
    // so a client may connect to Port() as soon as construction returns.
    explicit ScriptedProxy(ProxyScript script)
        : m_script(std::move(script))
    {
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedProxy()
    {
        // Shutdown makes an Accept still waiting return -1 when no client ever came, so the join
        // cannot hang.
        m_listener.Shutdown();
        if (m_thread.joinable())
            m_thread.join();
    }
    uint32_t Port() const { return m_listener.Port(); }
    // Only after the client is done (the proxy thread has finished reading by then or never will).
    ProxyRecord Record()
    {
        // Joining first ensures the proxy thread has stopped writing m_record before it is copied.
        if (m_thread.joinable())
            m_thread.join();
        return m_record;
    }

private:
    void Serve()
    {
        // Only one client is accepted; each conversation needs its own ScriptedProxy.
        const int fd = m_listener.Accept();
        if (fd < 0)
            return;
        Converse(fd);
        // Wait for the client to finish before closing, so it reads everything sent.
        uint8_t scratch[64];
        ::shutdown(fd, SHUT_WR);
        // The half-close tells the client that nothing more will follow. The loop ends when recv
        // returns 0 or an error, that is, once the client has closed its side.
        while (::recv(fd, scratch, sizeof scratch, 0) > 0) {
        }
        ::close(fd);
    }

    void Converse(int fd)
    {
        Bytes &greeting = m_record.greeting;
        // greeting[1] is the method count, so the second read takes exactly that many method
        // bytes: for {5, 1, 0} it reads 2 bytes and then 1.
        if (!ReadExactly(fd, greeting, 2) || !ReadExactly(fd, greeting, greeting[1]))
            return;
        // An empty methodReply closes the connection before any answer is sent.
        if (m_script.methodReply.empty() || !WriteAll(fd, m_script.methodReply))
            return;
        // Method 2 (user and password) is followed by the sub-negotiation; only 0 goes straight to
        // the request.
        if (m_script.methodReply.size() == 2 && m_script.methodReply[1] == 2) {
            Bytes &auth = m_record.auth;
            // auth.back() is the password length byte just read, so the last read takes exactly
            // that many password bytes.
            if (!ReadExactly(fd, auth, 2) || !ReadExactly(fd, auth, auth[1]) ||
                !ReadExactly(fd, auth, 1) || !ReadExactly(fd, auth, auth.back()))
                return;
            if (m_script.authReply.empty() || !WriteAll(fd, m_script.authReply))
                return;
            // A nonzero status ends the conversation right after the reply, as a proxy rejecting
            // the credentials would.
            if (m_script.authReply[1] != 0)
                return;
        } else if (m_script.methodReply.size() != 2 || m_script.methodReply[1] != 0) {
            // Any other method answer, such as a wrong version, 0xFF or a method never offered,
            // ends the conversation once it is sent.
            return;
        }
        Bytes &request = m_record.request;
        // Version, command, reserved byte and address type.
        if (!ReadExactly(fd, request, 4))
            return;
        size_t addressLength = 0;
        // Type 1 is four IPv4 bytes, and type 3 is a name preceded by a length byte. Any other
        // type ends the conversation, since the requests tested here use only these two.
        if (request[3] == 1) {
            addressLength = 4;
        } else if (request[3] == 3) {
            if (!ReadExactly(fd, request, 1))
                return;
            addressLength = request.back();
        } else {
            return;
        }
        // The address is followed by the two-byte port.
        if (!ReadExactly(fd, request, addressLength + 2))
            return;
        if (m_script.firstReply.empty() || !WriteAll(fd, m_script.firstReply))
            return;
        if (!m_script.secondReply.empty() && !WriteAll(fd, m_script.secondReply))
            return;
        // The payload comes after every reply, so a client that reads past its reply would find
        // these bytes missing later.
        if (!m_script.payload.empty())
            WriteAll(fd, Bytes(m_script.payload.begin(), m_script.payload.end()));
    }

    ProxyScript m_script;
    // Written only by the proxy thread, and read through Record once that thread has been joined.
    ProxyRecord m_record;
    LoopbackListener m_listener;
    std::thread m_thread;
};

std::shared_ptr<Connector> ProxyConnector(uint32_t proxyPort, const std::string &user = "",
                                          const std::string &password = "")
{
    ProxySettings proxy;
    proxy.type = ProxyKind::Socks5;
    proxy.host = "127.0.0.1";
    proxy.port = proxyPort;
    proxy.userName = user;
    proxy.password = password;
    std::shared_ptr<Connector> connector;
    EXPECT_EQ(CreateConnector(proxy, "ftp.example", connector), kNetOk);
    return connector;
}

// Stops once at least size bytes have arrived or a receive fails, so a short result shows the
// connection ended early.
std::string ReadAll(NetConnection &connection, size_t size)
{
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::string text;
    char buffer[64];
    while (text.size() < size) {
        size_t count = 0;
        if (connection.Receive(buffer, sizeof buffer, count, checker) != kNetOk)
            break;
        text.append(buffer, count);
    }
    return text;
}

// address must already start with its type byte. With kIPv4Address the reply is {version, code, 0,
// 1, 10, 0, 0, 7, 0x04, 0x01}, ten bytes in all.
Bytes Reply(uint8_t version, uint8_t code, const Bytes &address)
{
    Bytes reply{version, code, 0};
    reply.insert(reply.end(), address.begin(), address.end());
    reply.push_back(0x04); // port 1025
    reply.push_back(0x01);
    return reply;
}

// Address type 1 followed by four address bytes.
const Bytes kIPv4Address{1, 10, 0, 0, 7};

TEST(ScriptedSocksTest, ConnectRepliesMapToResults)
{
    // Type 4 followed by 16 bytes; the client has to skip all of them plus the port before the
    // payload starts.
    Bytes ipv6Address{4};
    for (uint8_t i = 0; i < 16; ++i)
        ipv6Address.push_back(static_cast<uint8_t>(0xA0 + i));
    // Type 3, length 5, then five name bytes.
    const Bytes nameAddress{3, 5, 'p', 'r', 'o', 'x', 'y'};

    struct Case
    {
        const char *what;
        Bytes methodReply;
        Bytes firstReply;
        NetResult expected;
    };
    // Code 4 is the only reply code mapped to kNetHostNotFound; codes 1 to 3 and 5 to 8 give
    // kNetProxyFailure, and 9 gives a protocol error. Both 0xFF and a method that was never
    // offered give kNetProxyNoMethod. A reply cut off after three bytes gives kNetClosedByPeer.
    const Case cases[] = {
        {"success, IPv4 address", {5, 0}, Reply(5, 0, kIPv4Address), kNetOk},
        {"success, IPv6 address skipped whole", {5, 0}, Reply(5, 0, ipv6Address), kNetOk},
        {"success, name address skipped whole", {5, 0}, Reply(5, 0, nameAddress), kNetOk},
        {"general failure", {5, 0}, Reply(5, 1, kIPv4Address), kNetProxyFailure},
        {"not allowed", {5, 0}, Reply(5, 2, kIPv4Address), kNetProxyFailure},
        {"network unreachable", {5, 0}, Reply(5, 3, kIPv4Address), kNetProxyFailure},
        {"host unreachable", {5, 0}, Reply(5, 4, kIPv4Address), kNetHostNotFound},
        {"connection refused", {5, 0}, Reply(5, 5, kIPv4Address), kNetProxyFailure},
        {"TTL expired", {5, 0}, Reply(5, 6, kIPv4Address), kNetProxyFailure},
        {"command not supported", {5, 0}, Reply(5, 7, kIPv4Address), kNetProxyFailure},
        {"address type not supported", {5, 0}, Reply(5, 8, kIPv4Address), kNetProxyFailure},
        {"unknown reply code", {5, 0}, Reply(5, 9, kIPv4Address), kNetProxyProtocolError},
        {"unknown address type", {5, 0}, Reply(5, 0, {7, 1, 2, 3, 4}), kNetProxyProtocolError},
        {"reply of another version", {5, 0}, Reply(4, 0, kIPv4Address), kNetProxyProtocolError},
        {"greeting answer of another version", {4, 0}, {}, kNetProxyProtocolError},
        {"no acceptable method", {5, 0xFF}, {}, kNetProxyNoMethod},
        {"a method never offered", {5, 1}, {}, kNetProxyNoMethod},
        {"proxy closes before the method", {}, {}, kNetClosedByPeer},
        {"proxy closes in the reply", {5, 0}, {5, 0, 0}, kNetClosedByPeer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProxyScript script;
        script.methodReply = c.methodReply;
        script.firstReply = c.firstReply;
        if (c.expected != kNetOk)
            script.payload.clear(); // so the reply really ends where the script says
        ScriptedProxy proxy(script);
        auto connector = ProxyConnector(proxy.Port());
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::shared_ptr<NetConnection> connection;
        EXPECT_EQ(connector->ConnectByName("ftp.example", 21, checker, connection), c.expected);
        if (c.expected == kNetOk) {
            ASSERT_NE(connection, nullptr);
            // Every byte of the reply was taken, and nothing beyond it.
            EXPECT_EQ(ReadAll(*connection, 5), "hello");
            EXPECT_EQ(connection->RemotePort(), 21u); // the FTP port, not the proxy's
            EXPECT_EQ(connection->TargetHost(), "ftp.example");
        } else {
            EXPECT_EQ(connection, nullptr);
        }
    }
}

TEST(ScriptedSocksTest, RequestsCarryTheTargetAsAddressOrName)
{
    struct Case
    {
        std::string host;
        uint32_t port;
        Bytes request;
    };
    // The bytes are version 5, command 1 (CONNECT), reserved 0, then the address type. A name is
    // sent as its length (11 here) followed by its bytes, and the port is big-endian: 0x1234
    // becomes 0x12, 0x34.
    const Case cases[] = {
        // Dotted IPv4 text always goes as an address, never as a name.
        {"192.168.1.20", 21, {5, 1, 0, 1, 192, 168, 1, 20, 0, 21}},
        {"ftp.example",
         0x1234,
         {5, 1, 0, 3, 11, 'f', 't', 'p', '.', 'e', 'x', 'a', 'm', 'p', 'l', 'e', 0x12, 0x34}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.host);
        // The default script: no authentication, a successful reply and "hello".
        ScriptedProxy proxy({});
        auto connector = ProxyConnector(proxy.Port());
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::shared_ptr<NetConnection> connection;
        ASSERT_EQ(connector->ConnectByName(c.host, c.port, checker, connection), kNetOk);
        // Closing the client end lets the proxy's drain loop finish, so the join inside Record
        // returns.
        connection.reset();
        const ProxyRecord record = proxy.Record();
        EXPECT_EQ(record.greeting, (Bytes{5, 1, 0})); // without a user only "no authentication"
        EXPECT_TRUE(record.auth.empty());
        EXPECT_EQ(record.request, c.request);
    }

    ScriptedProxy proxy({});
    auto connector = ProxyConnector(proxy.Port());
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<NetConnection> connection;
    // 0x0A000203 goes out as 10, 0, 2, 3, and port 990 (3 * 256 + 222) as 0x03, 0xDE.
    ASSERT_EQ(connector->ConnectByAddress(0x0A000203, 990, checker, connection), kNetOk);
    connection.reset();
    EXPECT_EQ(proxy.Record().request, (Bytes{5, 1, 0, 1, 10, 0, 2, 3, 0x03, 0xDE}));
}

TEST(ScriptedSocksTest, UserAndPasswordSubNegotiation)
{
    struct Case
    {
        const char *what;
        Bytes authReply;
        NetResult expected;
    };
    // Only status byte 0 is accepted. An empty reply closes the connection, which surfaces as
    // kNetClosedByPeer.
    const Case cases[] = {
        {"accepted", {1, 0}, kNetOk},
        {"rejected", {1, 1}, kNetProxyAuthFailed},
        {"rejected, other status", {1, 0xFF}, kNetProxyAuthFailed},
        {"version byte is not checked", {7, 0}, kNetOk},
        {"proxy closes instead", {}, kNetClosedByPeer},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProxyScript script;
        script.methodReply = {5, 2};
        script.authReply = c.authReply;
        ScriptedProxy proxy(script);
        // The ü is two bytes in UTF-8 (0xC3 0xBC), so the user name length is 7 rather than 6; the
        // space in the password is sent as is.
        auto connector = ProxyConnector(proxy.Port(), "jürgen", "pa ss");
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::shared_ptr<NetConnection> connection;
        EXPECT_EQ(connector->ConnectByName("ftp.example", 21, checker, connection), c.expected);
        connection.reset();
        const ProxyRecord record = proxy.Record();
        EXPECT_EQ(record.greeting, (Bytes{5, 1, 2})); // with a user only "user and password"
        // Version 1, length 7 and the seven user bytes, then length 5 and the five password bytes.
        const Bytes expectedAuth{1,   7, 'j', 0xC3, 0xBC, 'r', 'g', 'e',
                                 'n', 5, 'p', 'a',  ' ',  's', 's'};
        EXPECT_EQ(record.auth, expectedAuth);
    }
}

TEST(ScriptedSocksTest, OverlongFieldsAreHandled)
{
    // A name that does not fit the length byte is refused before anything is sent: cut short
    // it would name another host.
    ScriptedProxy proxy({});
    // The 256-byte host name is one byte over what the length byte can hold. The 300-byte
    // credentials do not come into play because the request is refused first.
    auto connector = ProxyConnector(proxy.Port(), std::string(300, 'u'), std::string(300, 'p'));
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<NetConnection> connection;
    EXPECT_EQ(connector->ConnectByName(std::string(256, 'h'), 21, checker, connection),
              kNetHostNotFound);
    EXPECT_EQ(connection, nullptr);

    // User name and password are cut to 255 bytes each, as the field allows.
    ProxyScript script;
    script.methodReply = {5, 2};
    ScriptedProxy userProxy(script);
    auto userConnector =
        ProxyConnector(userProxy.Port(), std::string(300, 'u'), std::string(300, 'p'));
    ASSERT_EQ(userConnector->ConnectByName("ftp.example", 21, checker, connection), kNetOk);
    connection.reset();
    const ProxyRecord record = userProxy.Record();
    // 1 version byte, 1 length byte, 255 user bytes, 1 length byte and 255 password bytes, 513 in
    // all. auth[1] is the user length, and auth[257] (2 + 255) is the password length.
    ASSERT_EQ(record.auth.size(), 1u + 1 + 255 + 1 + 255);
    EXPECT_EQ(record.auth[1], 255);
    EXPECT_EQ(record.auth[257], 255);
}

TEST(ScriptedSocksTest, ProxyHostMustResolve)
{
    ProxySettings proxy;
    proxy.type = ProxyKind::Socks5;
    proxy.host = "no-such-proxy.invalid";
    std::shared_ptr<Connector> connector;
    EXPECT_EQ(CreateConnector(proxy, "ftp.example", connector), kNetProxyHostNotFound);
    EXPECT_EQ(connector, nullptr);

    // The host now resolves, so kNetSocketError comes from the cast type value alone.
    proxy.type = static_cast<ProxyKind>(7);
    proxy.host = "127.0.0.1";
    EXPECT_EQ(CreateConnector(proxy, "ftp.example", connector), kNetSocketError);
}

// A control connection through the scripted proxy, as a session would hold it.
std::shared_ptr<NetConnection> ControlThrough(const std::shared_ptr<Connector> &connector,
                                              const std::string &host, uint32_t port)
{
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<NetConnection> connection;
    EXPECT_EQ(connector->ConnectByName(host, port, checker, connection), kNetOk);
    return connection;
}

TEST(ScriptedSocksTest, BindRepliesMapToResults)
{
    struct Case
    {
        const char *what;
        Bytes firstReply;
        Bytes secondReply;
        NetResult listenResult;
        uint32_t address;
        NetResult acceptResult;
    };
    const Case cases[] = {
        {"address given", Reply(5, 0, {1, 10, 0, 0, 9}), Reply(5, 0, kIPv4Address), kNetOk,
         0x0A000009, kNetOk},
        // A proxy listening on all its addresses: the PORT command must name the proxy.
        {"0.0.0.0 means the proxy", Reply(5, 0, {1, 0, 0, 0, 0}), Reply(5, 0, kIPv4Address), kNetOk,
         kLoopback, kNetOk},
        {"first reply not IPv4", Reply(5, 0, {3, 1, 'x'}), {}, kNetProxyProtocolError, 0, 0},
        {"first reply refused", Reply(5, 7, {1, 0, 0, 0, 0}), {}, kNetProxyFailure, 0, 0},
        {"second reply refused", Reply(5, 0, kIPv4Address), Reply(5, 5, kIPv4Address), kNetOk,
         0x0A000007, kNetProxyFailure},
        {"second reply with IPv6 address", Reply(5, 0, kIPv4Address),
         Reply(5, 0, Bytes{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), kNetOk, 0x0A000007,
         kNetOk},
        {"second reply of another version", Reply(5, 0, kIPv4Address), Reply(4, 0, kIPv4Address),
         kNetOk, 0x0A000007, kNetProxyProtocolError},
    };
    // The control connection goes through a separate proxy to ftp.example port 2121 (0x0849),
    // which is what every BIND request below must name.
    ScriptedProxy controlProxy({});
    auto controlConnector = ProxyConnector(controlProxy.Port());
    auto control = ControlThrough(controlConnector, "ftp.example", 2121);
    ASSERT_NE(control, nullptr);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProxyScript script;
        script.firstReply = c.firstReply;
        script.secondReply = c.secondReply;
        // The payload is sent only when Accept is expected to succeed; otherwise the connection
        // ends right after the second reply.
        script.payload = c.acceptResult == kNetOk ? "data!" : "";
        ScriptedProxy proxy(script);
        auto connector = ProxyConnector(proxy.Port());
        TimeoutChecker checker(nullptr, kLongTimeout);
        std::shared_ptr<DataListener> listener;
        EXPECT_EQ(connector->Listen(*control, checker, listener), c.listenResult);
        if (c.listenResult != kNetOk) {
            EXPECT_EQ(listener, nullptr);
            continue;
        }
        ASSERT_NE(listener, nullptr);
        EXPECT_EQ(listener->Address(), c.address);
        EXPECT_EQ(listener->Port(), 0x0401u);
        std::shared_ptr<NetConnection> data;
        // Accept reads the second reply and turns the proxy connection into the data connection.
        EXPECT_EQ(listener->Accept(checker, data), c.acceptResult);
        if (c.acceptResult == kNetOk) {
            ASSERT_NE(data, nullptr);
            EXPECT_EQ(ReadAll(*data, 5), "data!");
            // Taken once: the connection now carries data, not replies.
            std::shared_ptr<NetConnection> again;
            // A second Accept on the same listener fails with kNetTransferError.
            EXPECT_EQ(listener->Accept(checker, again), kNetTransferError);
        }
        // Both are released so the proxy's drain loop ends and Record can join its thread.
        data.reset();
        listener.reset();
        // BIND names the control connection's host and port.
        EXPECT_EQ(proxy.Record().request, (Bytes{5, 2, 0, 3, 11, 'f', 't', 'p', '.', 'e', 'x', 'a',
                                                 'm', 'p', 'l', 'e', 0x08, 0x49}));
    }
}

TEST(ScriptedSocksTest, PassiveDataGoesToTheControlConnectionsHost)
{
    ScriptedProxy controlProxy({});
    auto connector = ProxyConnector(controlProxy.Port());
    auto control = ControlThrough(connector, "ftp.example", 21);
    ASSERT_NE(control, nullptr);

    ScriptedProxy dataProxy({});
    auto dataConnector = ProxyConnector(dataProxy.Port());
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<NetConnection> data;
    // Through a proxy the data connection names the control connection's target host, not an
    // address, with port 50000 sent as 0xC3, 0x50 (195 * 256 + 80).
    ASSERT_EQ(dataConnector->ConnectToPeer(*control, 50000, checker, data), kNetOk);
    data.reset();
    EXPECT_EQ(dataProxy.Record().request, (Bytes{5, 1, 0, 3, 11, 'f', 't', 'p', '.', 'e', 'x', 'a',
                                                 'm', 'p', 'l', 'e', 0xC3, 0x50}));
}

} // namespace
} // namespace mirsand
