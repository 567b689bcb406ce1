// Plain TCP connections against sockets made in the test on 127.0.0.1.

#include "LoopbackSockets.h"

#include "ftp/net/Connector.h"
#include "ftp/net/TcpConnect.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace mirsand {
namespace {

using test::ConnectToLoopback;
using test::kLongTimeout;
using test::kLoopback;
using test::LoopbackListener;
using test::StopDuring;

// A port that nobody listens on: bound, then closed.
uint32_t ClosedPort()
{
    // The port is read while the listener is still open. The listener closes when the function
    // returns, so the returned number names a port that nobody is listening on any more.
    LoopbackListener listener;
    return listener.Port();
}

// Default ProxySettings give a connector with no proxy. Its host is what TargetHost reports for
// connections made by address.
std::shared_ptr<Connector> DirectConnectorFor(const std::string &host)
{
    std::shared_ptr<Connector> connector;
    // EXPECT, since ASSERT is only allowed in functions that return void.
    EXPECT_EQ(CreateConnector(ProxySettings{}, host, connector), kNetOk);
    return connector;
}

// A direct connection to the listener and the listener's end of it.
struct ConnectedPair
{
    std::shared_ptr<Connector> connector;
    std::shared_ptr<NetConnection> connection;
    // Stays -1 if Accept fails. The tests close this descriptor themselves.
    int peer = -1;
};

// Connects first and accepts afterwards on the same thread. This works because the system
// completes the handshake into the listen queue before Accept is called.
ConnectedPair ConnectTo(const LoopbackListener &listener)
{
    ConnectedPair pair;
    pair.connector = DirectConnectorFor("127.0.0.1");
    TimeoutChecker checker(nullptr, kLongTimeout);
    EXPECT_EQ(
        pair.connector->ConnectByAddress(kLoopback, listener.Port(), checker, pair.connection),
        kNetOk);
    pair.peer = listener.Accept();
    EXPECT_GE(pair.peer, 0);
    return pair;
}

TEST(ResolveHostTest, NamesAndAddresses)
{
    uint32_t address = 0;
    EXPECT_EQ(ResolveHost("127.0.0.1", address), kNetOk);
    EXPECT_EQ(address, kLoopback);
    EXPECT_EQ(ResolveHost("localhost", address), kNetOk);
    // localhost may map to any 127.x.x.x address, so only the first byte is checked.
    EXPECT_EQ(address >> 24, 127u);
    EXPECT_EQ(ResolveHost("", address), kNetHostNotFound);
    EXPECT_EQ(ResolveHost("no-such-host.invalid", address), kNetHostNotFound);
    EXPECT_EQ(ResolveHost(std::string("127.0.0.1\0.evil", 15), address), kNetHostNotFound);
    EXPECT_EQ(FormatIPv4(kLoopback), "127.0.0.1");
}

TEST(TcpConnectionTest, ConnectToClosedPortFails)
{
    auto connector = DirectConnectorFor("127.0.0.1");
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<NetConnection> connection;
    // Nothing listens on the port, so the connect is refused and the out parameter stays null.
    EXPECT_EQ(connector->ConnectByName("127.0.0.1", ClosedPort(), checker, connection),
              kNetConnectFailed);
    EXPECT_EQ(connection, nullptr);
    // A name that does not resolve fails before any connect is tried.
    EXPECT_EQ(connector->ConnectByName("no-such-host.invalid", 21, checker, connection),
              kNetHostNotFound);
}

TEST(TcpConnectionTest, SendReceiveAndPeerClose)
{
    LoopbackListener listener;
    auto connector = DirectConnectorFor("127.0.0.1");
    TimeoutChecker checker(nullptr, kLongTimeout);
    std::shared_ptr<NetConnection> connection;
    ASSERT_EQ(connector->ConnectByName("localhost", listener.Port(), checker, connection), kNetOk);
    EXPECT_EQ(connection->RemotePort(), listener.Port());
    EXPECT_EQ(connection->RemoteAddress(), kLoopback);
    EXPECT_EQ(connection->LocalAddress(), kLoopback);
    EXPECT_EQ(connection->TargetHost(), "localhost");

    const int peer = listener.Accept();
    ASSERT_GE(peer, 0);
    const std::string hello = "220 hello\r\n";
    ASSERT_EQ(::send(peer, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));

    std::string received;
    // A 4-byte buffer splits the 11-byte greeting over at least three Receive calls.
    char buffer[4];
    while (received.size() < hello.size()) {
        size_t count = 0;
        ASSERT_EQ(connection->Receive(buffer, sizeof buffer, count, checker), kNetOk);
        ASSERT_GT(count, 0u);
        received.append(buffer, count);
    }
    EXPECT_EQ(received, hello);

    // A few MiB: more than the socket buffers take at once, so Send is partial and SendAll loops.
    std::vector<char> big(4 << 20, 'x');
    // Drains the peer side at the same time. Without it, SendAll would fill both socket buffers
    // and block until the time-out. Closing the peer after every byte has arrived is what makes
    // the next Receive see kNetClosedByPeer.
    std::thread reader([&] {
        size_t total = 0;
        char sink[65536];
        while (total < big.size()) {
            const ssize_t n = ::recv(peer, sink, sizeof sink, 0);
            // Ends on an error or an early close too, so the thread cannot hang and the join
            // returns.
            if (n <= 0)
                break;
            total += static_cast<size_t>(n);
        }
        EXPECT_EQ(total, big.size());
        ::close(peer);
    });
    EXPECT_EQ(SendAll(*connection, big.data(), big.size(), checker), kNetOk);
    reader.join();

    size_t count = 0;
    // The peer has closed, so this Receive reports it and drops the socket, as IsConnected then
    // shows.
    EXPECT_EQ(connection->Receive(buffer, sizeof buffer, count, checker), kNetClosedByPeer);
    EXPECT_FALSE(connection->IsConnected());
    // Every later call on the dropped connection: no socket.
    EXPECT_EQ(connection->Receive(buffer, sizeof buffer, count, checker), kNetTransferError);
    EXPECT_EQ(connection->Send("x", 1, count, checker), kNetTransferError);
    EXPECT_EQ(connection->Close(checker), kNetTransferError);
    EXPECT_EQ(connection->StartTls(checker, nullptr), kNetTransferError);
    EXPECT_EQ(connection->TlsShutdown(checker), kNetTransferError);
}

TEST(TcpConnectionTest, GracefulCloseWaitsForThePeer)
{
    LoopbackListener listener;
    auto [connector, connection, peer] = ConnectTo(listener);
    TimeoutChecker checker(nullptr, kLongTimeout);
    EXPECT_EQ(connection->TargetHost(), "127.0.0.1");
    // Runs on its own thread, because Close blocks until the peer ends its side.
    std::thread server([&] {
        // Sends a last word, reads to the end, then closes: Close must see all of it through.
        ::send(peer, "bye", 3, 0);
        char scratch[16];
        while (::recv(peer, scratch, sizeof scratch, 0) > 0) {
        }
        ::close(peer);
    });
    // Succeeds only after the peer's "bye" and its close have come through.
    EXPECT_EQ(connection->Close(checker), kNetOk);
    server.join();
    EXPECT_FALSE(connection->IsConnected());
}

TEST(TcpConnectionTest, CloseWithAPeerThatNeverClosesExpires)
{
    LoopbackListener listener;
    auto [connector, connection, peer] = ConnectTo(listener);
    // The peer stays open, so the 300 ms limit is the only thing that ends Close.
    TimeoutChecker checker(nullptr, 300);
    EXPECT_EQ(connection->Close(checker), kNetTimeout);
    EXPECT_FALSE(connection->IsConnected());
    // The socket is closed anyway: the peer reads the end.
    char scratch[4];
    // recv returning 0 is an orderly end of stream from the closed socket.
    EXPECT_EQ(::recv(peer, scratch, sizeof scratch, 0), 0);
    ::close(peer);
}

TEST(TcpConnectionTest, ReceiveWithoutDataEndsAtTheTimeOut)
{
    LoopbackListener listener;
    auto [connector, connection, peer] = ConnectTo(listener);
    TimeoutChecker checker(nullptr, 200);
    char buffer[4];
    size_t count = 0;
    EXPECT_EQ(connection->Receive(buffer, sizeof buffer, count, checker), kNetTimeout);
    // A time-out keeps the connection: the caller decides.
    EXPECT_TRUE(connection->IsConnected());
    ::send(peer, "a", 1, 0);
    // The checker's start now lies more than 200 ms back, so without a restart it would already
    // count as expired.
    checker.Restart();
    EXPECT_EQ(connection->Receive(buffer, sizeof buffer, count, checker), kNetOk);
    EXPECT_EQ(count, 1u);
    ::close(peer);
}

TEST(TcpConnectionTest, StopEndsAReceive)
{
    LoopbackListener listener;
    auto [connector, connection, peer] = ConnectTo(listener);
    char buffer[4];
    size_t count = 0;
    // A stop during the wait must come out as kNetTimeout, the same result as an expired time-out.
    EXPECT_EQ(StopDuring([&](const TimeoutChecker &checker) {
                  return connection->Receive(buffer, sizeof buffer, count, checker);
              }),
              kNetTimeout);
    ::close(peer);
}

TEST(TcpConnectionTest, StopEndsAConnectThatHangs)
{
    // A listener whose accept queue is full: the system drops further connection requests, so
    // a connect to it hangs in the handshake until something ends it.
    LoopbackListener listener(0);
    auto connector = DirectConnectorFor("127.0.0.1");
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        fillers.push_back(ConnectToLoopback(listener.Port(), true));
    }
    // Gives the system time to queue the filler connections before the test's own connect is
    // tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::shared_ptr<NetConnection> connection;
    EXPECT_EQ(StopDuring([&](const TimeoutChecker &checker) {
                  return connector->ConnectByAddress(kLoopback, listener.Port(), checker,
                                                     connection);
              }),
              kNetTimeout);
    // An interrupted connect leaves no connection behind.
    EXPECT_EQ(connection, nullptr);
    for (int fd : fillers)
        ::close(fd);
}

} // namespace
} // namespace mirsand
