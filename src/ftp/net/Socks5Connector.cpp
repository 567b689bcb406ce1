/*
 * Speaks SOCKS5 to a proxy over a plain TCP connection. Init resolves the proxy once and stores
 * it. Handshake opens the proxy connection and negotiates the method and login. Connect then sends
 * CONNECT and returns the proxy connection itself as the path to the target. Listen sends BIND,
 * reads the first reply with the proxy's listening address, and wraps the proxy connection in a
 * Socks5BindListener whose Accept waits for the second reply. Requests are built as byte vectors,
 * and replies are read one byte at a time, so nothing past a reply is taken from the stream.
 */
#include "ftp/net/Socks5Connector.h"

#include "base/TextHelpers.h"
#include "ftp/net/TcpConnect.h"

#include <arpa/inet.h>

#include <vector>

namespace mirsand {

namespace {

using Bytes = std::vector<uint8_t>;

// First byte of every request and reply. A reply that starts with anything else is a protocol
// error.
constexpr uint8_t kVersion = 5;
constexpr uint8_t kMethodNone = 0x00;
constexpr uint8_t kMethodUserPassword = 0x02;
constexpr uint8_t kCommandConnect = 0x01;
constexpr uint8_t kCommandBind = 0x02;
constexpr uint8_t kAddressIPv4 = 0x01;
constexpr uint8_t kAddressName = 0x03;
constexpr uint8_t kAddressIPv6 = 0x04;
constexpr uint8_t kUserPasswordVersion = 0x01;
// One length byte limits host names and login fields to 255 bytes.
constexpr size_t kMaxField = 255;

// Without TLS, Receive returns kNetOk only after at least one byte has arrived, so count needs no
// check here.
NetResult ReadByte(NetConnection &connection, const TimeoutChecker &checker, uint8_t &byte)
{
    size_t count = 0;
    return connection.Receive(&byte, 1, count, checker);
}

// Reads byte by byte so it never consumes data beyond the field. The first failure ends it, and
// earlier bytes stay filled.
NetResult ReadBytes(NetConnection &connection, const TimeoutChecker &checker, uint8_t *bytes,
                    size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        if (const NetResult result = ReadByte(connection, checker, bytes[i]); result != kNetOk)
            return result;
    }
    return kNetOk;
}

// High byte first, and only the low 16 bits count: port 21 gives 0x00 0x15.
void AppendPort(Bytes &request, uint32_t port)
{
    request.push_back(static_cast<uint8_t>((port >> 8) & 255));
    request.push_back(static_cast<uint8_t>(port & 255));
}

// The address is in host order and is written most significant byte first. 0xC0A80102 gives the
// type byte and then C0 A8 01 02.
void AppendIPv4(Bytes &request, uint32_t address)
{
    request.push_back(kAddressIPv4);
    for (int shift = 24; shift >= 0; shift -= 8)
        request.push_back(static_cast<uint8_t>((address >> shift) & 255));
}

// The address field of a request for a host given as text: dotted IPv4 text always goes as an
// address, anything else as a name for the proxy to resolve. A name that does not fit the one
// length byte is refused rather than cut (a cut name would be another host).
bool AppendHost(Bytes &request, const std::string &hostName)
{
    const std::string name = ToAnsi(hostName);
    in_addr ipv4{};
    if (inet_pton(AF_INET, name.c_str(), &ipv4) == 1 && name.find('\0') == std::string::npos) {
        // inet_pton yields network order, and ntohl turns it into the host order AppendIPv4
        // expects.
        AppendIPv4(request, ntohl(ipv4.s_addr));
        return true;
    }
    // An empty name, one over 255 bytes, or one holding NUL gives false. The callers report that
    // as kNetHostNotFound before any connection is opened.
    if (name.empty() || name.size() > kMaxField || name.find('\0') != std::string::npos)
        return false;
    request.push_back(kAddressName);
    request.push_back(static_cast<uint8_t>(name.size()));
    request.insert(request.end(), name.begin(), name.end());
    return true;
}

// The user name and password are converted to UTF-8 and cut to 255 bytes, unlike host names, which
// are refused.
void AppendField(Bytes &request, const std::string &text)
{
    const std::string bytes = ToUtf8(text).substr(0, kMaxField);
    request.push_back(static_cast<uint8_t>(bytes.size()));
    request.insert(request.end(), bytes.begin(), bytes.end());
}

NetResult SendRequest(NetConnection &connection, const Bytes &request,
                      const TimeoutChecker &checker)
{
    return SendAll(connection, request.data(), request.size(), checker);
}

// Reads and drops the address and port that end a reply.
NetResult SkipSocksAddress(NetConnection &connection, const TimeoutChecker &checker)
{
    // The type byte decides how many address bytes follow.
    uint8_t type = 0;
    if (const NetResult result = ReadByte(connection, checker, type); result != kNetOk)
        return result;
    size_t length = 0;
    switch (type) {
    case kAddressIPv4:
        length = 4;
        break;
    case kAddressName: {
        uint8_t nameLength = 0;
        if (const NetResult result = ReadByte(connection, checker, nameLength); result != kNetOk)
            return result;
        length = nameLength;
        break;
    }
    case kAddressIPv6:
        length = 16;
        break;
    default:
        return kNetProxyProtocolError;
    }
    // Sized for the longest case: a 255-byte name plus 2 port bytes.
    uint8_t scratch[255 + 2];
    // Reads the address plus the port. IPv4 reads 6 bytes, IPv6 reads 18, and a name of length 9
    // reads 11.
    return ReadBytes(connection, checker, scratch, length + 2);
}

// Code 0x04 maps to kNetHostNotFound, so it is reported like a name that does not resolve. Codes
// above 0x08 are not defined and give kNetProxyProtocolError.
NetResult MapSocksReply(uint8_t reply)
{
    switch (reply) {
    case 0x00:
        return kNetOk;
    case 0x04: // host unreachable
        return kNetHostNotFound;
    case 0x01: // general failure
    case 0x02: // not allowed by the rule set
    case 0x03: // network unreachable
    case 0x05: // connection refused
    case 0x06: // TTL expired
    case 0x07: // command not supported
    case 0x08: // address type not supported
        return kNetProxyFailure;
    default:
        return kNetProxyProtocolError;
    }
}

// Version, reply code and reserved byte that begin every reply.
NetResult ReadReplyHead(NetConnection &connection, const TimeoutChecker &checker, uint8_t &reply)
{
    uint8_t head[3];
    if (const NetResult result = ReadByte(connection, checker, head[0]); result != kNetOk)
        return result;
    // Checked before the other two bytes are read, so a non-SOCKS peer fails after one byte.
    if (head[0] != kVersion)
        return kNetProxyProtocolError;
    if (const NetResult result = ReadBytes(connection, checker, head + 1, 2); result != kNetOk)
        return result;
    // The reserved byte is read but not checked. The raw code goes back for the caller to map.
    reply = head[1];
    return kNetOk;
}

// A CONNECT or the second BIND reply: head, an address of any type, then the reply code.
NetResult ReadReply(NetConnection &connection, const TimeoutChecker &checker)
{
    uint8_t reply = 0;
    if (const NetResult result = ReadReplyHead(connection, checker, reply); result != kNetOk)
        return result;
    if (const NetResult result = SkipSocksAddress(connection, checker); result != kNetOk)
        return result;
    // The code is mapped only after the address is consumed, so an unknown address type reports
    // kNetProxyProtocolError ahead of any failure code.
    return MapSocksReply(reply);
}

} // namespace

// Must succeed before any connect method, since Handshake uses the stored address and port. Only
// kNetHostNotFound becomes kNetProxyHostNotFound, which keeps proxy failures apart from target
// failures; other results pass unchanged.
NetResult Socks5Connector::Init(const std::string &host, uint32_t port, const std::string &userName,
                                const std::string &password)
{
    uint32_t address = 0;
    const NetResult resolved = ResolveHost(host, address);
    if (resolved != kNetOk)
        return resolved == kNetHostNotFound ? kNetProxyHostNotFound : resolved;
    m_proxyAddress = address;
    m_proxyPort = port;
    m_proxyUserName = userName;
    m_proxyPassword = password;
    return kNetOk;
}

NetResult Socks5Connector::Handshake(uint32_t targetPort, const std::string &targetHost,
                                     const std::shared_ptr<TlsContext> &tlsContext,
                                     const TimeoutChecker &checker,
                                     std::shared_ptr<NetConnection> &connection) const
{
    connection.reset();
    std::shared_ptr<NetConnection> proxy;
    // Connects to the proxy but records targetPort and targetHost, so the connection reports the
    // server's port and host rather than the proxy's.
    if (const NetResult result = TcpConnect(m_proxyAddress, m_proxyPort, targetPort, targetHost,
                                            tlsContext, checker, proxy);
        result != kNetOk)
        return result;

    const bool withUser = !m_proxyUserName.empty();
    // Offers exactly one method: user and password when a user name is set, otherwise none.
    const Bytes greeting{kVersion, 1, withUser ? kMethodUserPassword : kMethodNone};
    if (const NetResult result = SendRequest(*proxy, greeting, checker); result != kNetOk)
        return result;
    uint8_t answer[2];
    if (const NetResult result = ReadByte(*proxy, checker, answer[0]); result != kNetOk)
        return result;
    if (answer[0] != kVersion)
        return kNetProxyProtocolError;
    if (const NetResult result = ReadByte(*proxy, checker, answer[1]); result != kNetOk)
        return result;
    // Sends the login whenever the proxy picks this method.
    if (answer[1] == kMethodUserPassword) {
        Bytes login{kUserPasswordVersion};
        AppendField(login, m_proxyUserName);
        AppendField(login, m_proxyPassword);
        if (const NetResult result = SendRequest(*proxy, login, checker); result != kNetOk)
            return result;
        uint8_t status[2];
        if (const NetResult result = ReadBytes(*proxy, checker, status, 2); result != kNetOk)
            return result;
        // Only the status byte is checked; the version byte of the answer is ignored.
        if (status[1] != 0)
            return kNetProxyAuthFailed;
    } else if (answer[1] != kMethodNone) {
        return kNetProxyNoMethod;
    }
    // On each failure path, connection stays empty and the local proxy pointer releases the
    // connection when it goes out of scope.
    connection = std::move(proxy);
    return kNetOk;
}

NetResult Socks5Connector::Connect(const std::string &targetHost, uint32_t port,
                                   const std::shared_ptr<TlsContext> &tlsContext,
                                   const TimeoutChecker &checker,
                                   std::shared_ptr<NetConnection> &connection) const
{
    connection.reset();
    // The request is built before any connection, so an unusable host name fails without
    // contacting the proxy.
    Bytes request{kVersion, kCommandConnect, 0};
    if (!AppendHost(request, targetHost))
        return kNetHostNotFound;
    AppendPort(request, port);

    std::shared_ptr<NetConnection> proxy;
    if (const NetResult result = Handshake(port, targetHost, tlsContext, checker, proxy);
        result != kNetOk)
        return result;
    if (const NetResult result = SendRequest(*proxy, request, checker); result != kNetOk)
        return result;
    if (const NetResult result = ReadReply(*proxy, checker); result != kNetOk)
        return result;
    // After a success reply, the same connection carries the target's bytes.
    connection = std::move(proxy);
    return kNetOk;
}

NetResult Socks5Connector::ConnectByAddress(uint32_t address, uint32_t port,
                                            const std::shared_ptr<TlsContext> &tlsContext,
                                            const TimeoutChecker &checker,
                                            std::shared_ptr<NetConnection> &connection)
{
    // The address becomes dotted text, which AppendHost sends back as an IPv4 address type.
    return Connect(FormatIPv4(address), port, tlsContext, checker, connection);
}

NetResult Socks5Connector::ConnectByName(const std::string &hostName, uint32_t port,
                                         const std::shared_ptr<TlsContext> &tlsContext,
                                         const TimeoutChecker &checker,
                                         std::shared_ptr<NetConnection> &connection)
{
    return Connect(hostName, port, tlsContext, checker, connection);
}

NetResult Socks5Connector::ConnectToPeer(const NetConnection &control, uint32_t port,
                                         const std::shared_ptr<TlsContext> &tlsContext,
                                         const TimeoutChecker &checker,
                                         std::shared_ptr<NetConnection> &connection)
{
    // The proxy resolved the server for the control connection; it reaches the same host again.
    return Connect(control.TargetHost(), port, tlsContext, checker, connection);
}

NetResult Socks5Connector::Listen(const NetConnection &control,
                                  const std::shared_ptr<TlsContext> &tlsContext,
                                  const TimeoutChecker &checker,
                                  std::shared_ptr<DataListener> &listener)
{
    listener.reset();
    // BIND names the control connection's target host and its RemotePort, which through SOCKS5 is
    // the server port.
    Bytes request{kVersion, kCommandBind, 0};
    if (!AppendHost(request, control.TargetHost()))
        return kNetHostNotFound;
    AppendPort(request, control.RemotePort());

    std::shared_ptr<NetConnection> proxy;
    if (const NetResult result =
            Handshake(control.RemotePort(), control.TargetHost(), tlsContext, checker, proxy);
        result != kNetOk)
        return result;
    if (const NetResult result = SendRequest(*proxy, request, checker); result != kNetOk)
        return result;

    // The first reply names the address and port the proxy listens on for the server.
    uint8_t reply = 0;
    if (const NetResult result = ReadReplyHead(*proxy, checker, reply); result != kNetOk)
        return result;
    uint8_t type = 0;
    if (const NetResult result = ReadByte(*proxy, checker, type); result != kNetOk)
        return result;
    // Only an IPv4 bound address is taken, since the listener's Address is one 32-bit value.
    if (type != kAddressIPv4)
        return kNetProxyProtocolError;
    uint8_t bound[6];
    if (const NetResult result = ReadBytes(*proxy, checker, bound, 6); result != kNetOk)
        return result;
    // Mapped only after the whole first reply is read.
    if (const NetResult mapped = MapSocksReply(reply); mapped != kNetOk)
        return mapped;
    // Bytes 0A 00 00 05 04 D2 give address 0x0A000005 and port 1234.
    uint32_t address = (uint32_t{bound[0]} << 24) | (uint32_t{bound[1]} << 16) |
                       (uint32_t{bound[2]} << 8) | bound[3];
    const uint32_t port = (uint32_t{bound[4]} << 8) | bound[5];
    // A proxy listening on all its addresses answers 0.0.0.0: the server must be sent to the
    // address we reach the proxy at.
    if (address == 0)
        address = m_proxyAddress;
    // The listener takes ownership of the proxy connection, which must stay open for the second
    // reply.
    listener = std::make_shared<Socks5BindListener>(std::move(proxy), address, port);
    return kNetOk;
}

NetResult Socks5BindListener::Accept(const TimeoutChecker &checker,
                                     std::shared_ptr<NetConnection> &connection)
{
    connection.reset();
    // The second reply comes once the server has connected; after it, the proxy connection
    // carries the data. It can be taken only once.
    if (!m_proxyConnection)
        return kNetTransferError;
    // A failed or timed-out reply leaves m_proxyConnection in place.
    if (const NetResult result = ReadReply(*m_proxyConnection, checker); result != kNetOk)
        return result;
    connection = std::move(m_proxyConnection);
    return kNetOk;
}

} // namespace mirsand
