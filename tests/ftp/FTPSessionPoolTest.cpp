// The pool against pyftpdlib: the TLS probe, FEAT and SYST on opening, lending and returning
// sessions, the idle close and the states its listener hears.

#include "PoolTestSupport.h"

#include "support/PyFtpServer.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace mirsand::test {
namespace {

TEST(FTPSessionPoolTest, ProbeOnAServerWithoutTls)
{
    PyFtpServer server = PyFtpServer::Start();
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log);

    PoolSettings settings = SettingsFor(server);
    settings.encryption = Encryption::Auto;
    pool->Open(settings);
    EXPECT_EQ(pool->Options().securityMode, ConnectionOptions::kNoTls);
    EXPECT_EQ(pool->Options().tlsMechanism, "");
    EXPECT_EQ(pool->Info().system, "UNIX Type: L8");
    EXPECT_TRUE(pool->Info().features.mlst);
    EXPECT_TRUE(pool->Info().features.utf8);
    EXPECT_FALSE(pool->Info().features.auth);
    EXPECT_EQ(pool->SlotCount(), 3u);
    // Everything ran on session 0, which stays logged in.
    EXPECT_EQ(server.ReceivedCommands(),
              (std::vector<std::string>{"AUTH TLS", "AUTH SSL", "USER " + server.User(),
                                        "PASS " + server.Password(), "FEAT", "SYST"}));
    for (const CapturedLine &line : log->Lines())
        EXPECT_EQ(line.session, 0) << line.text;
    EXPECT_EQ(pool->State(), PoolState::Connected);

    // Explicit encryption on the same server is refused after both mechanisms failed.
    settings.encryption = Encryption::Explicit;
    EXPECT_EQ(CodeOf([&] { pool->Open(settings); }), 28);
    EXPECT_EQ(pool->Info(), ServerInfo{});
}

TEST(FTPSessionPoolTest, ProbeFindsExplicitTls)
{
    TrustTestCertificateAuthority();
    struct Case
    {
        const char *what;
        std::vector<ScriptedReply> replies;
        Encryption encryption;
        std::string mechanism;
        std::vector<std::string> probe;
    };
    const std::vector<Case> cases = {
        {"AUTH TLS taken", {}, Encryption::Auto, "TLS", {"AUTH TLS"}},
        {"AUTH TLS refused, AUTH SSL taken",
         {{.command = "AUTH", .argument = "TLS", .reply = {"504 Not this one."}}},
         Encryption::Explicit,
         "SSL",
         {"AUTH TLS", "AUTH SSL"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpServer server = PyFtpServer::Start({.tls = TlsMode::Explicit, .replies = c.replies});
        StopSignal stop;
        auto log = std::make_shared<CapturingLogSink>();
        const auto pool = FTPSessionPool::Create(&stop, log);
        PoolSettings settings = SettingsFor(server);
        settings.encryption = c.encryption;
        settings.encoding =
            ServerEncoding::WindowsDefault; // so that the switch to UTF-8 is asked for
        pool->Open(settings);
        EXPECT_EQ(pool->Options().securityMode, ConnectionOptions::kExplicitTls);
        EXPECT_EQ(pool->Options().tlsMechanism, c.mechanism);
        EXPECT_TRUE(pool->Info().features.pbsz && pool->Info().features.prot);

        std::vector<std::string> expected = c.probe;
        for (const std::string &command : {"USER " + server.User(), "PASS " + server.Password(),
                                           std::string("FEAT"), std::string("SYST")})
            expected.push_back(command);
        EXPECT_EQ(server.ReceivedCommands(), expected);

        // The first borrowed connection sends what the cleared server information of the
        // opening held back, then protects the data channel before the listing.
        const SharedListEntryList entries = pool->Acquire()->ListDirectory("/");
        EXPECT_TRUE(entries->empty());
        const std::vector<std::string> all = server.ReceivedCommands();
        EXPECT_EQ(
            std::vector<std::string>(all.begin() + static_cast<long>(expected.size()), all.end()),
            (std::vector<std::string>{"OPTS UTF8 ON", "PBSZ 0", "PROT P", "CWD /", "PASV",
                                      "LIST -a"}));
        EXPECT_EQ(log->Count("*** SSL enabled ***"), 1u);
    }
}

TEST(FTPSessionPoolTest, LendsEachSessionOnce)
{
    PyFtpServer server = PyFtpServer::Start();
    StopSignal stop;
    const auto pool = FTPSessionPool::Create(&stop, nullptr);
    PoolSettings settings = SettingsFor(server);
    settings.connectionCount = 1;
    pool->Open(settings);
    ASSERT_EQ(pool->SlotCount(), 1u);

    std::unique_ptr<FTPConnection> first = pool->Acquire();
    ASSERT_TRUE(first);
    EXPECT_FALSE(pool->Acquire());
    EXPECT_EQ(pool->State(), PoolState::InUse);

    // A session that belongs to no slot changes nothing.
    pool->Release(std::make_shared<FTPSession>(nullptr, nullptr, &stop, ConnectionSettings{}));
    EXPECT_FALSE(pool->Acquire());
    EXPECT_EQ(pool->State(), PoolState::InUse);

    FTPSession *session = &first->Session();
    first.reset();
    EXPECT_EQ(pool->State(), PoolState::Connected);
    std::unique_ptr<FTPConnection> again = pool->Acquire();
    ASSERT_TRUE(again);
    EXPECT_EQ(&again->Session(), session);

    // With several slots the first free one is lent, connected or not.
    settings.connectionCount = 3;
    again.reset();
    pool->Open(settings);
    auto a = pool->Acquire();
    auto b = pool->Acquire();
    auto c = pool->Acquire();
    ASSERT_TRUE(a && b && c);
    EXPECT_FALSE(pool->Acquire());
    FTPSession *second = &b->Session();
    b.reset();
    auto d = pool->Acquire();
    ASSERT_TRUE(d);
    EXPECT_EQ(&d->Session(), second);
    EXPECT_FALSE(d->Session().IsConnected());
}

TEST(FTPSessionPoolTest, SessionCountIsKeptToItsRange)
{
    PyFtpServer server = PyFtpServer::Start();
    StopSignal stop;
    const auto pool = FTPSessionPool::Create(&stop, nullptr);
    PoolSettings settings = SettingsFor(server);
    settings.connectionCount = 0;
    pool->Open(settings);
    EXPECT_EQ(pool->SlotCount(), 1u);
    settings.connectionCount = 25;
    pool->Open(settings);
    EXPECT_EQ(pool->SlotCount(), 10u);
}

TEST(FTPSessionPoolTest, IdleSessionsCloseAndTheListenerHearsEachState)
{
    PyFtpServer server = PyFtpServer::Start();
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    // A check every 100 ms, closing sessions quiet for more than a second.
    const auto pool = FTPSessionPool::Create(&stop, log, {.checkInterval = 100, .idleLimit = 1000});
    pool->Open(SettingsFor(server));
    StateRecorder recorder(*pool);
    pool->SetStateListener(&recorder);
    ASSERT_EQ(pool->State(), PoolState::Connected);

    pool->Acquire()->ListDirectory("/");
    ASSERT_TRUE(recorder.WaitFor(PoolState::NoSession));
    EXPECT_EQ(log->Count("*** Session finished ***"), 1u);
    EXPECT_EQ(server.ReceivedCommands().back(), "QUIT");

    // The next use connects and logs in again.
    {
        const std::unique_ptr<FTPConnection> connection = pool->Acquire();
        EXPECT_FALSE(connection->Session().IsConnected());
        connection->ListDirectory("/");
    }
    EXPECT_EQ(log->Count("*** New session started ***"), 2u);
    const std::vector<std::string> commands = server.ReceivedCommands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "USER " + server.User()), 2);

    // Idle again, it is closed again; then nothing changes any more.
    ASSERT_TRUE(recorder.WaitFor(PoolState::NoSession, 2));
    EXPECT_EQ(
        recorder.States(),
        (std::vector<PoolState>{PoolState::InUse, PoolState::Connected, PoolState::NoSession,
                                PoolState::InUse, PoolState::Connected, PoolState::NoSession}));
    pool->SetStateListener(nullptr);
}

// Waits until the server has received the command line; false when it never comes.
bool WaitForCommand(const PyFtpServer &server, const std::string &line)
{
    for (int i = 0; i < 3000; ++i) {
        const std::vector<std::string> commands = server.ReceivedCommands();
        if (std::find(commands.begin(), commands.end(), line) != commands.end())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// The pool's goodbye to a session waits for the server's reply; a server that holds its reply
// to QUIT holds up only that session. Everything below happens while the server still holds
// the reply: it lets it go only at the end, and the goodbye then ends with the server's answer
// rather than with the client giving up.
TEST(FTPSessionPoolTest, HeldQuitReplyHoldsUpNoOtherSession)
{
    PyFtpServer server = PyFtpServer::Start({.replies = {{.command = "QUIT", .held = true}}});
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log);
    PoolSettings settings = SettingsFor(server);
    settings.connectionCount = 2;
    pool->Open(settings); // session 0 is connected, session 1 not yet
    ASSERT_EQ(pool->State(), PoolState::Connected);
    const FTPSession *closing = &pool->Acquire()->Session();

    std::atomic<bool> closed{false};
    std::thread closer([&] {
        pool->CloseAll();
        closed = true;
    });
    ASSERT_TRUE(WaitForCommand(server, "QUIT"));

    // The state answers, and the other session is lent and works; the one being closed is
    // lent to nobody.
    EXPECT_EQ(pool->State(), PoolState::Connected);
    {
        const std::unique_ptr<FTPConnection> other = pool->Acquire();
        ASSERT_TRUE(other);
        EXPECT_NE(&other->Session(), closing);
        EXPECT_EQ(pool->State(), PoolState::InUse);
        EXPECT_FALSE(pool->Acquire());
        EXPECT_EQ(other->GetSystemType(), "UNIX Type: L8");
    }
    EXPECT_EQ(pool->State(), PoolState::Connected);
    EXPECT_FALSE(closed);

    server.ReleaseHeldReplies();
    closer.join();
    const std::vector<std::string> goodbye = log->Texts(0);
    ASSERT_GE(goodbye.size(), 3u);
    EXPECT_EQ(goodbye[goodbye.size() - 3], "QUIT");
    EXPECT_EQ(goodbye[goodbye.size() - 2].rfind("221", 0), 0u) << goodbye[goodbye.size() - 2];
    EXPECT_EQ(goodbye.back(), "*** Session finished ***");
    // CloseAll closed the session that was connected when it began; the other one goes with
    // the pool.
    EXPECT_EQ(pool->State(), PoolState::Connected);
}

// Closing the pool sends every session's QUIT before it waits for any reply: with the replies
// held, the server receives all three goodbyes, and each session then ends.
TEST(FTPSessionPoolTest, EveryQuitGoesOutBeforeAnyReplyIsAwaited)
{
    PyFtpServer server = PyFtpServer::Start({.replies = {{.command = "QUIT", .held = true}}});
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log);
    PoolSettings settings = SettingsFor(server);
    settings.connectionCount = 3;
    pool->Open(settings);
    {
        std::vector<std::unique_ptr<FTPConnection>> lent;
        for (int i = 0; i < 3; ++i) {
            lent.push_back(pool->Acquire());
            ASSERT_TRUE(lent.back());
            EXPECT_EQ(lent.back()->GetSystemType(), "UNIX Type: L8");
        }
    }

    std::thread closer([&] { pool->CloseAll(); });
    const auto quits = [&] {
        const std::vector<std::string> commands = server.ReceivedCommands();
        return std::count(commands.begin(), commands.end(), "QUIT");
    };
    // Less than the 5 s a session waits for its reply to QUIT, after which one at a time would
    // send the next.
    for (int i = 0; i < 200 && quits() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(quits(), 3);
    server.ReleaseHeldReplies();
    closer.join();

    for (int session = 0; session < 3; ++session) {
        const std::vector<std::string> goodbye = log->Texts(session);
        EXPECT_EQ(std::count(goodbye.begin(), goodbye.end(), "QUIT"), 1) << session;
        ASSERT_FALSE(goodbye.empty());
        EXPECT_EQ(goodbye.back(), "*** Session finished ***") << session;
    }
    EXPECT_EQ(pool->State(), PoolState::NoSession);
}

// The same for the idle closing on the maintenance thread, with a single session: while it is
// being closed it is lent to nobody (the task queue asks again later), a caller that needs a
// session now waits for the goodbye to end, and the session it gets has started anew.
TEST(FTPSessionPoolTest, SessionClosedForIdlenessIsLentOnlyOnceClosed)
{
    PyFtpServer server = PyFtpServer::Start({.replies = {{.command = "QUIT", .held = true}}});
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log, {.checkInterval = 50, .idleLimit = 200});
    PoolSettings settings = SettingsFor(server);
    settings.connectionCount = 1;
    pool->Open(settings);
    ASSERT_TRUE(WaitForCommand(server, "QUIT"));

    EXPECT_EQ(pool->State(), PoolState::Connected);
    EXPECT_FALSE(pool->Acquire());

    std::atomic<bool> released{false};
    std::atomic<bool> lentBeforeRelease{false};
    std::thread waiter([&] {
        const std::unique_ptr<FTPConnection> connection = pool->AcquireAfterClosing();
        lentBeforeRelease = !released;
        ASSERT_TRUE(connection);
        EXPECT_FALSE(connection->Session().IsConnected());
        EXPECT_EQ(connection->GetSystemType(), "UNIX Type: L8");
    });
    // The waiter cannot be lent the session before the server has answered the QUIT.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    released = true;
    server.ReleaseHeldReplies();
    waiter.join();
    EXPECT_FALSE(lentBeforeRelease);
    // The waiter's SYST came on a new control connection, after the first one said goodbye.
    std::vector<ReceivedCommand> goodbyeAndSystem;
    for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
        if (command.line == "SYST" || command.line == "QUIT")
            goodbyeAndSystem.push_back(command);
    }
    ASSERT_GE(goodbyeAndSystem.size(), 3u);
    EXPECT_EQ(goodbyeAndSystem[0].line, "SYST"); // the pool's opening
    EXPECT_EQ(goodbyeAndSystem[0].connection, 1);
    EXPECT_EQ(goodbyeAndSystem[1].line, "QUIT");
    EXPECT_EQ(goodbyeAndSystem[1].connection, 1);
    EXPECT_EQ(goodbyeAndSystem[2].line, "SYST");
    EXPECT_EQ(goodbyeAndSystem[2].connection, 2);
}

} // namespace
} // namespace mirsand::test
