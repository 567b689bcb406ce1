// Active-mode listeners and passive-mode data connections of the direct transport.

#include "LoopbackSockets.h"

#include "ftp/net/Connector.h"
#include "ftp/net/TcpConnect.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirsand {
namespace {

using test::ConnectToLoopback;
using test::kLongTimeout;
using test::kLoopback;

std::shared_ptr<Connector> Direct()
{
    std::shared_ptr<Connector> connector;
    EXPECT_EQ(CreateConnector(ProxySettings{}, "127.0.0.1", connector), kNetOk);
    return connector;
}

uint32_t LocalPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    return ntohs(address.sin_port);
}

// A control connection as the session would hold it: its local end is this machine's
// loopback address, its peer the given server address. Only the addresses matter to Listen.
std::shared_ptr<NetConnection> ControlWithPeer(uint32_t peerAddress)
{
    return std::make_shared<NetConnection>(nullptr, std::make_shared<SocketHandle>(-1), kLoopback,
                                           peerAddress, 21, FormatIPv4(peerAddress));
}

TEST(DirectListenerTest, AcceptsTheServerAndAnnouncesTheLocalAddress)
{
    auto connector = Direct();
    auto control = ControlWithPeer(kLoopback);
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<DataListener> listener;
    ASSERT_EQ(connector->Listen(*control, checker, listener), kNetOk);
    EXPECT_EQ(listener->Address(), kLoopback);
    ASSERT_NE(listener->Port(), 0u);

    const int server = ConnectToLoopback(listener->Port());
    std::shared_ptr<NetConnection> data;
    ASSERT_EQ(listener->Accept(checker, data), kNetOk);
    EXPECT_EQ(data->RemotePort(), LocalPort(server)); // the peer's port
    EXPECT_EQ(data->LocalAddress(), kLoopback);
    ASSERT_EQ(::send(server, "listing", 7, 0), 7);
    ::close(server);
    std::string received;
    char buffer[16];
    size_t count = 0;
    NetResult result;
    while ((result = data->Receive(buffer, sizeof buffer, count, checker)) == kNetOk)
        received.append(buffer, count);
    EXPECT_EQ(result, kNetClosedByPeer);
    EXPECT_EQ(received, "listing");
}

TEST(DirectListenerTest, ConnectionsFromOtherHostsAreTurnedAway)
{
    auto connector = Direct();
    // The FTP server is elsewhere (the address is only compared, never contacted); whoever
    // connects from this machine is someone else.
    auto control = ControlWithPeer(0x0A000001);
    TimeoutChecker checker(nullptr, 500);
    std::shared_ptr<DataListener> listener;
    ASSERT_EQ(connector->Listen(*control, checker, listener), kNetOk);

    const int intruder = ConnectToLoopback(listener->Port());
    std::shared_ptr<NetConnection> data;
    EXPECT_EQ(listener->Accept(checker, data), kNetTimeout);
    EXPECT_EQ(data, nullptr);
    // The intruder's connection was closed at once: it reads the end (or a reset).
    char byte;
    EXPECT_LE(::recv(intruder, &byte, 1, 0), 0);
    ::close(intruder);
}

TEST(DirectListenerTest, PassiveDataGoesToTheControlPeer)
{
    // Two listeners stand for the server's control and data ports.
    auto connector = Direct();
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<DataListener> controlPort;
    std::shared_ptr<DataListener> dataPort;
    auto local = ControlWithPeer(kLoopback);
    ASSERT_EQ(connector->Listen(*local, checker, controlPort), kNetOk);
    ASSERT_EQ(connector->Listen(*local, checker, dataPort), kNetOk);

    std::shared_ptr<NetConnection> control;
    ASSERT_EQ(connector->ConnectByName("localhost", controlPort->Port(), checker, control), kNetOk);
    std::shared_ptr<NetConnection> data;
    ASSERT_EQ(connector->ConnectToPeer(*control, dataPort->Port(), checker, data), kNetOk);
    EXPECT_EQ(data->RemoteAddress(), control->RemoteAddress());
    EXPECT_EQ(data->RemotePort(), dataPort->Port());
    std::shared_ptr<NetConnection> accepted;
    EXPECT_EQ(dataPort->Accept(checker, accepted), kNetOk);
}

} // namespace
} // namespace mirsand
