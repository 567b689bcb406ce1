// The time set after an upload (MFMT, or MDTM with a time) and the next transfer's PASV sent
// together: the next upload on the connection finds its data connection open. On the real
// servers and pyftpdlib, over TLS too, every file arrives whole with its time; a command between
// the two costs only the prepared connection; a refused time is the upload's failure and the
// connection goes on; a server that answers out of step, loses the PASV, refuses it or closes
// after the time's reply still leaves the time set; active mode sends nothing ahead.

#include "LiveServers.h"
#include "PoolTestSupport.h"

#include "ftp/SessionErrorTable.h"

#include "support/PyFtpServer.h"
#include "support/ServerProcess.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {
namespace {

time_t ModifiedOf(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mtime : 0;
}

// Uploads count files to the directory (a server path) on the connection, each followed by its
// time.
void UploadWithTimes(FTPConnection &connection, const std::string &directory, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        MemoryUploadSource source("file " + std::to_string(i));
        const std::string path = directory + "/f" + std::to_string(i) + ".txt";
        connection.UploadFile(path, source);
        connection.SetFileTime(FileTimeOf(i), path);
    }
}

void ExpectUploaded(const std::string &folder, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const std::string path = folder + "/f" + std::to_string(i) + ".txt";
        EXPECT_EQ(ReadTextFile(path), "file " + std::to_string(i)) << path;
        EXPECT_EQ(ModifiedOf(path), TimeOf(i)) << path;
    }
}

// Whether the log shows PASV sent right behind a time set, before its reply.
size_t TimesWithPasvAhead(const CapturingLogSink &log)
{
    size_t count = 0;
    bool previousWasTimeSet = false;
    for (const std::string &text : log.Texts()) {
        if (text == "PASV" && previousWasTimeSet)
            ++count;
        previousWasTimeSet =
            text.rfind("MFMT ", 0) == 0 || (text.rfind("MDTM ", 0) == 0 && text.find(' ', 5) == 19);
    }
    return count;
}

TEST(TimeSetAheadTest, NextUploadFindsItsDataConnectionOnTheServers)
{
    TrustTestCertificateAuthority();
    const size_t count = 4;
    for (const LiveServer &server : LiveServers()) {
        for (const TlsMode tls : {TlsMode::None, TlsMode::Explicit}) {
            SCOPED_TRACE(std::string(server.name) + (tls == TlsMode::None ? " plain" : " TLS"));
            const std::unique_ptr<FtpServerFixture> fixture = server.start(tls);
            PoolSettings settings = SettingsFor(*fixture);
            if (tls != TlsMode::None)
                settings.encryption = Encryption::Explicit;
            OpenPool open(settings);
            const std::string root = server.RootPath(*fixture);
            UploadWithTimes(*open.pool->Acquire(), root == "/" ? "" : root, count);
            ExpectUploaded(fixture->Root(), count);
            // One PASV for the first upload, then one behind each time set.
            EXPECT_EQ(open.log->Count("PASV"), count + 1);
            EXPECT_EQ(TimesWithPasvAhead(*open.log), count);
            EXPECT_TRUE(open.pool->AnswersInOrder());
        }
    }
}

TEST(TimeSetAheadTest, CommandBetweenCostsOnlyThePreparedConnection)
{
    PyFtpServer server = PyFtpServer::Start();
    OpenPool open(server);
    const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
    UploadWithTimes(*connection, "", 1);
    const size_t before = server.ReceivedCommands().size();
    connection->MakeDirectory("/d");
    MemoryUploadSource source("after");
    connection->UploadFile("/d/after.txt", source);
    EXPECT_EQ(ReadTextFile(server.Root() + "/d/after.txt"), "after");
    EXPECT_EQ(CommandsAfter(server, before),
              (std::vector<std::string>{"MKD /d", "PASV", "STOR /d/after.txt"}));
    // A listing takes a prepared connection as an upload does (its MLST facts set before).
    connection->ListDirectoryMlsd("/d");
    connection->SetFileTime(FileTimeOf(0), "/d/after.txt");
    const size_t listed = server.ReceivedCommands().size();
    EXPECT_EQ(connection->ListDirectoryMlsd("/d")->size(), 1u);
    EXPECT_EQ(CountOf(CommandsAfter(server, listed), "PASV"), 0u);
}

// Faults around the PASV sent ahead: the time's reply decides the outcome.
TEST(TimeSetAheadTest, TimeReplyDecidesWhateverBecomesOfThePasv)
{
    const struct
    {
        const char *name;
        ScriptedReply rule;
        SessionErrorCode code; // of the time set, -1 when it succeeds
        bool inOrder;          // the pool still sends ahead afterwards
    } cases[] = {
        {"the time refused",
         {.command = "MFMT", .reply = {"550 f0.txt: not allowed"}, .times = 1},
         kSessionFileNotAccessed,
         true},
        // The upload's own PASV goes first (skip).
        {"the PASV refused",
         {.command = "PASV", .reply = {"425 No ports"}, .times = 1, .skip = 1},
         -1,
         true},
        {"421 to the PASV",
         {.command = "PASV",
          .reply = {"421 Closing"},
          .times = 1,
          .skip = 1,
          .closeAfterReply = true},
         -1,
         true},
        {"the connection closed after the time's reply",
         {.command = "PASV", .times = 1, .skip = 1, .drop = true},
         -1,
         true},
        {"the PASV answered first",
         {.command = "MFMT", .reply = {"227 Entering Passive Mode (127,0,0,1,4,1)."}, .times = 1},
         -1,
         false},
        {"the PASV lost", {.command = "PASV", .times = 1, .skip = 1, .ignore = true}, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PyFtpServer server = PyFtpServer::Start({.replies = {c.rule}});
        WriteTextFile(server.Root() + "/f0.txt", "file 0");
        PoolSettings settings = SettingsFor(server);
        settings.answerTimeout = 2;
        OpenPool open(settings);
        const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        MemoryUploadSource first("file 0");
        connection->UploadFile("/f0.txt", first);
        EXPECT_EQ(CodeOf([&] { connection->SetFileTime(FileTimeOf(0), "/f0.txt"); }), c.code);
        EXPECT_EQ(ModifiedOf(server.Root() + "/f0.txt") == TimeOf(0), c.code == -1);
        EXPECT_EQ(open.pool->AnswersInOrder(), c.inOrder);
        EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), 0u);
        // The connection goes on: the next upload and its time.
        MemoryUploadSource second("file 1");
        connection->UploadFile("/f1.txt", second);
        connection->SetFileTime(FileTimeOf(1), "/f1.txt");
        EXPECT_EQ(ReadTextFile(server.Root() + "/f1.txt"), "file 1");
        EXPECT_EQ(ModifiedOf(server.Root() + "/f1.txt"), TimeOf(1));
    }
}

TEST(TimeSetAheadTest, ActiveModeSendsNothingAhead)
{
    PyFtpServer server = PyFtpServer::Start();
    PoolSettings settings = SettingsFor(server);
    settings.transferMode = TransferMode::Active;
    OpenPool open(settings);
    UploadWithTimes(*open.pool->Acquire(), "", 2);
    ExpectUploaded(server.Root(), 2);
    EXPECT_EQ(CountOf(server.ReceivedCommands(), "PASV"), 0u);
    EXPECT_EQ(TimesWithPasvAhead(*open.log), 0u);
}

} // namespace
} // namespace mirsand::test
