// The times of many files asked with MDTM sent ahead of their replies (FTPConnection::
// GetFileTimes): on the real servers and pyftpdlib, over TLS too, every time reaches its own
// file; a server that is slow, refuses one name, closes with 421 or drops the connection in the
// middle still gives each file its own time or the failure of the right name; one that loses
// commands sent ahead, refuses them or answers more than it was asked is asked again one name
// at a time; a stop ends it without leaving replies behind on the connection.

#include "LiveServers.h"
#include "PoolTestSupport.h"

#include "ftp/SessionErrorTable.h"

#include "support/ServerProcess.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {
namespace {

std::string NameOf(size_t index)
{
    return "f" + std::to_string(index) + ".txt";
}

// count files in the server's root, each with its own time.
std::vector<std::string> MakeFiles(const FtpServerFixture &server, size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) {
        const std::string path = server.Root() + "/" + NameOf(i);
        WriteTextFile(path, "x");
        const utimbuf times{TimeOf(i), TimeOf(i)};
        EXPECT_EQ(::utime(path.c_str(), &times), 0);
        names.push_back(NameOf(i));
    }
    return names;
}

struct Asked
{
    std::map<size_t, FileTime> times; // what each index got last
    size_t answered = 0;
    SessionErrorCode code = -1; // of the failure, -1 when none
};

Asked AskTimes(FTPConnection &connection, const std::vector<std::string> &names,
               const std::function<void(size_t)> &afterEach = {},
               const std::string &directory = "/")
{
    Asked asked;
    asked.code = CodeOf([&] {
        connection.GetFileTimes(directory, names, asked.answered, [&](size_t index, FileTime time) {
            asked.times[index] = time;
            if (afterEach)
                afterEach(index);
        });
    });
    return asked;
}

void ExpectOwnTimes(const Asked &asked, size_t count)
{
    EXPECT_EQ(asked.code, -1);
    EXPECT_EQ(asked.answered, count);
    ASSERT_EQ(asked.times.size(), count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(asked.times.at(i), FileTimeOf(i)) << NameOf(i);
}

// Whether the log shows a command sent before the reply to the one before it: two MDTM lines
// with no reply between them.
bool SentAhead(const CapturingLogSink &log)
{
    bool previousWasMdtm = false;
    for (const std::string &text : log.Texts()) {
        const bool mdtm = text.rfind("MDTM ", 0) == 0;
        if (mdtm && previousWasMdtm)
            return true;
        previousWasMdtm = mdtm;
    }
    return false;
}

TEST(FileTimesAheadTest, EveryFileGetsItsOwnTimeOnTheServers)
{
    TrustTestCertificateAuthority();
    // More files than are sent ahead at once: the window moves on as replies come.
    const size_t count = FTPSession::kCommandsAhead + 9;
    for (const LiveServer &server : LiveServers()) {
        for (const TlsMode tls : {TlsMode::None, TlsMode::Explicit}) {
            SCOPED_TRACE(std::string(server.name) + (tls == TlsMode::None ? " plain" : " TLS"));
            const std::unique_ptr<FtpServerFixture> fixture = server.start(tls);
            const std::vector<std::string> names = MakeFiles(*fixture, count);
            PoolSettings settings = SettingsFor(*fixture);
            if (tls != TlsMode::None)
                settings.encryption = Encryption::Explicit;
            OpenPool open(settings);
            const Asked asked =
                AskTimes(*open.pool->Acquire(), names, {}, server.chroot ? "/" : fixture->Root());
            ExpectOwnTimes(asked, count);
            EXPECT_TRUE(SentAhead(*open.log));
            EXPECT_TRUE(open.pool->AnswersInOrder());
            EXPECT_EQ(open.log->Count("*** New session started ***"), 1u);
        }
    }
}

// Faults of a server that answers in order: each file still gets its own time, or the failure
// names the file it concerns; commands sent ahead go on being sent ahead.
TEST(FileTimesAheadTest, ServerThatAnswersInOrderDespiteFaults)
{
    const std::string bTime = "213 " + FormatFTPTime(FileTimeOf(1));
    const struct
    {
        const char *name;
        ScriptedReply rule;
        SessionErrorCode code; // of the failure, -1 when none
        size_t answered;       // names answered
        size_t asksOfLast;     // how often the last name was sent
        bool connected;        // the connection is still up after it
        size_t timeouts;       // "*** Timeout 1 second(s) ***" lines: retries
    } cases[] = {
        {"a slow reply, the others wait for it",
         {.command = "MDTM", .argument = "/f1.txt", .delaySeconds = 0.3, .inOrder = true},
         -1,
         3,
         1,
         true,
         0},
        {"a multi-line reply",
         {.command = "MDTM",
          .argument = "/f0.txt",
          .reply = {"213-Modification time follows", "213 " + FormatFTPTime(FileTimeOf(0))}},
         -1,
         3,
         1,
         true,
         0},
        {"the middle name refused",
         {.command = "MDTM", .argument = "/f1.txt", .reply = {"550 f1.txt: gone"}},
         kSessionFileNotAccessed,
         1,
         1,
         true,
         0},
        {"421 in the middle",
         {.command = "MDTM",
          .argument = "/f1.txt",
          .reply = {"421 Too busy"},
          .closeAfterReply = true},
         kSessionServiceNotAvailable,
         1,
         1,
         false,
         0},
        // The connection drops after the second reply: the third name is asked again on a new
        // connection, and only it.
        {"the connection dropped after the second reply",
         {.command = "MDTM",
          .argument = "/f1.txt",
          .reply = {bTime},
          .times = 1,
          .closeAfterReply = true},
         -1,
         3,
         2,
         true,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PyFtpServer server = PyFtpServer::Start({.replies = {c.rule}});
        const std::vector<std::string> names = MakeFiles(server, 3);
        OpenPool open(server);
        const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        const Asked asked = AskTimes(*connection, names);
        EXPECT_EQ(asked.code, c.code);
        EXPECT_EQ(asked.answered, c.answered);
        for (const auto &[index, time] : asked.times)
            EXPECT_EQ(time, FileTimeOf(index)) << NameOf(index);
        EXPECT_EQ(asked.times.size(), c.answered);
        // What the client sent (a server that closes does not read what came after).
        EXPECT_EQ(open.log->Count("MDTM /f0.txt"), 1u);
        EXPECT_EQ(open.log->Count("MDTM /f2.txt"), c.asksOfLast);
        EXPECT_TRUE(SentAhead(*open.log));
        EXPECT_TRUE(open.pool->AnswersInOrder());
        EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), c.timeouts);
        EXPECT_EQ(connection->Session().IsConnected(), c.connected);
        // Nothing of it is left on the connection: the next reply read is its own.
        const size_t sessions = open.log->Count("*** New session started ***");
        EXPECT_EQ(connection->GetFileTime("/f2.txt"), FileTimeOf(2));
        EXPECT_EQ(open.log->Count("*** New session started ***"), sessions + (c.connected ? 0 : 1));
    }
}

// A server that does not answer commands sent ahead one reply each, in order: none of the replies
// of the run is taken; the names are asked again one at a time on a new connection, and the pool
// sends nothing ahead any more.
TEST(FileTimesAheadTest, ServerOutOfStepIsAskedOneAtATime)
{
    const std::string cTime = "213 " + FormatFTPTime(FileTimeOf(2));
    const struct
    {
        const char *name;
        ScriptedReply rule;
    } cases[] = {
        {"loses a command sent ahead",
         {.command = "MDTM", .argument = "/f1.txt", .times = 1, .ignore = true}},
        {"refuses commands sent ahead",
         {.command = "MDTM",
          .argument = "/f1.txt",
          .reply = {"503 Bad sequence of commands"},
          .times = 1}},
        {"answers more than it was asked",
         {.command = "MDTM",
          .argument = "/f2.txt",
          .reply = {cTime + "\r\n200 Anything else?"},
          .times = 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PyFtpServer server = PyFtpServer::Start({.replies = {c.rule}});
        const std::vector<std::string> names = MakeFiles(server, 3);
        PoolSettings settings = SettingsFor(server);
        settings.answerTimeout = 2;
        OpenPool open(settings);
        const size_t before = server.ReceivedCommands().size();
        const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        ExpectOwnTimes(AskTimes(*connection, names), 3);
        EXPECT_FALSE(open.pool->AnswersInOrder());
        const std::vector<std::string> commands = CommandsAfter(server, before);
        for (const std::string &name : names)
            EXPECT_EQ(CountOf(commands, "MDTM /" + name), 2u) << name;
        // No pause before the second round: it is no failure of the link.
        EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), 0u);
        EXPECT_EQ(open.log->Count("*** New session started ***"), 2u);
        // From now on one at a time, and nothing left over on the connection.
        open.log->Clear();
        ExpectOwnTimes(AskTimes(*connection, names), 3);
        EXPECT_FALSE(SentAhead(*open.log));
    }
}

// A stop between replies: nothing more is sent, and the connection that still has replies on
// the way is dropped rather than left for the next command to read them as its own.
TEST(FileTimesAheadTest, StopLeavesNoRepliesBehind)
{
    PyFtpServer server = PyFtpServer::Start();
    const std::vector<std::string> names = MakeFiles(server, FTPSession::kCommandsAhead + 8);
    OpenPool open(server);
    const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
    const Asked asked = AskTimes(*connection, names, [&](size_t index) {
        if (index == 0)
            open.stop.Set();
    });
    EXPECT_EQ(asked.code, kSessionStopped);
    EXPECT_EQ(asked.answered, 1u);
    EXPECT_FALSE(connection->Session().IsConnected());
    const std::vector<std::string> texts = open.log->Texts();
    const auto stopped = std::find(texts.begin(), texts.end(), "*** Connection stopped ***");
    ASSERT_NE(stopped, texts.end());
    ASSERT_NE(stopped + 1, texts.end());
    EXPECT_EQ(*(stopped + 1), "*** Session finished ***");
    open.stop.Reset();
    EXPECT_EQ(connection->GetFileTime("/f3.txt"), FileTimeOf(3));
}

} // namespace
} // namespace mirsand::test
