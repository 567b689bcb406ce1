// The pooled connection against pyftpdlib: each server operation, and the envelope that
// connects, negotiates and tries again after transport failures.

#include "PoolTestSupport.h"

#include "ftp/SessionErrorTable.h"

#include "support/PyFtpServer.h"
#include "support/ServerProcess.h"
#include "support/SiteSupport.h"
#include "support/TestCertificateAuthority.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <thread>

namespace mirsand::test {
namespace {

TEST(FTPConnectionTest, DirectoryAndFileOperations)
{
    PyFtpServer server = PyFtpServer::Start({.mfmt = true});
    OpenPool open(server);
    const std::string root = server.Root();
    const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();

    connection->MakeDirectory("/docs");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/docs"));
    connection->MakeDirectory("/docs/old");
    EXPECT_TRUE(std::filesystem::is_directory(root + "/docs/old"));

    MemoryUploadSource source("report text");
    connection->UploadFile("/docs/report.txt", source);
    EXPECT_EQ(ReadTextFile(root + "/docs/report.txt"), "report text");
    EXPECT_EQ(source.rewinds, 1);

    FileTime time = 0;
    ASSERT_TRUE(CalendarToFileTime(CalendarTime{2024, 1, 15, 8, 5, 37, 0}, time));
    connection->SetFileTime(time, "/docs/report.txt");
    struct stat info = {};
    ASSERT_EQ(stat((root + "/docs/report.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, 1705305937);
    EXPECT_EQ(connection->GetFileTime("/docs/report.txt"), time);

    MemorySink sink;
    connection->DownloadFile("/docs/report.txt", sink);
    EXPECT_EQ(sink.data, "report text");
    EXPECT_EQ(sink.resets, 1);
    EXPECT_EQ(sink.finished, 1);

    SharedListEntryList entries = connection->ListDirectoryMlsd("/docs");
    ASSERT_EQ(entries->size(), 2u);
    const auto file = std::find_if(entries->begin(), entries->end(),
                                   [](const ListEntry &e) { return e.name == "report.txt"; });
    ASSERT_NE(file, entries->end());
    EXPECT_EQ(file->size, 11u);
    EXPECT_EQ(file->time, time);
    EXPECT_EQ(file->precision, 0);

    connection->Rename("/docs", "report.txt", "final.txt");
    EXPECT_TRUE(std::filesystem::exists(root + "/docs/final.txt"));
    connection->DeleteFile("/docs/final.txt");
    EXPECT_FALSE(std::filesystem::exists(root + "/docs/final.txt"));
    connection->RemoveDirectory("/docs/old");
    EXPECT_FALSE(std::filesystem::exists(root + "/docs/old"));
    entries = connection->ListDirectory("/docs");
    EXPECT_TRUE(entries->empty());

    // Refusals are final: no retry, no pause.
    EXPECT_EQ(CodeOf([&] { connection->ListDirectory("/missing"); }), 29);
    EXPECT_EQ(CodeOf([&] { connection->DeleteFile("/docs/missing.txt"); }), 30);
    EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), 0u);
}

// LIST asks for hidden entries ("-a"): vsftpd as installed leaves dot files out of a plain LIST.
// A server that refuses the option, or takes it for a name, gets plain LIST from then on; the
// pool remembers, so the option is tried once.
TEST(FTPConnectionTest, ListAsksForHiddenEntriesWhileTheServerTakesIt)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> reply; // to "LIST -a"; none: the server takes it
        std::vector<std::string> listCommands;
        HiddenListing learned;
    };
    const Case cases[] = {
        {"taken", {}, {"LIST -a", "LIST -a"}, HiddenListing::Works},
        {"refused", {"501 Unknown option"}, {"LIST -a", "LIST", "LIST"}, HiddenListing::Refused},
        {"a name",
         {"550 -a: No such file or directory"},
         {"LIST -a", "LIST", "LIST"},
         HiddenListing::Refused},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PyFtpOptions options;
        if (!c.reply.empty())
            options.replies.push_back({.command = "LIST", .argument = "-a", .reply = c.reply});
        PyFtpServer server = PyFtpServer::Start(options);
        WriteTextFile(server.Root() + "/.htaccess", "deny from all");
        OpenPool open(server);
        for (int i = 0; i < 2; ++i) {
            const SharedListEntryList entries = open.pool->Acquire()->ListDirectory("/");
            ASSERT_EQ(entries->size(), 1u);
            EXPECT_EQ((*entries)[0].name, ".htaccess");
        }
        EXPECT_EQ(open.pool->HiddenEntries(), c.learned);
        EXPECT_EQ(CommandsWithVerb(server, "LIST"), c.listCommands);
    }
}

// A listing whose final reply says the server cut it short (pure-ftpd: "226 Output truncated to
// 10000 matches") is no listing of the whole directory: it fails with the reply as its cause.
TEST(FTPConnectionTest, TruncatedListingIsAnError)
{
    for (const char *command : {"LIST", "MLSD"}) {
        SCOPED_TRACE(command);
        PyFtpServer server =
            PyFtpServer::Start({.dataFaults = {{.kind = DataFaultKind::Truncate,
                                                .command = command,
                                                .bytes = 1 << 20,
                                                .reply = {"226-Options: -a -l",
                                                          "226 Output truncated to 2 matches"}}}});
        WriteTextFile(server.Root() + "/a.txt", "a");
        OpenPool open(server);
        const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        try {
            if (std::string(command) == "LIST")
                connection->ListDirectory("/");
            else
                connection->ListDirectoryMlsd("/");
            ADD_FAILURE() << "the truncated listing was taken";
        } catch (const FTPException &failure) {
            EXPECT_EQ(failure.Code(), kSessionListParsingError);
            EXPECT_EQ(failure.Cause(), "226 Output truncated to 2 matches");
        }
        // The next listing is whole and taken.
        EXPECT_EQ(connection->ListDirectory("/")->size(), 1u);
    }
}

TEST(FTPConnectionTest, FileTimeBySetCommandTheServerLists)
{
    FileTime time = 0;
    ASSERT_TRUE(CalendarToFileTime(CalendarTime{2024, 1, 15, 8, 5, 37, 0}, time));
    for (const bool mfmt : {true, false}) {
        SCOPED_TRACE(mfmt ? "MFMT" : "MDTM");
        PyFtpServer server = PyFtpServer::Start({.mfmt = mfmt, .mdtmSet = !mfmt});
        WriteTextFile(server.Root() + "/a.txt", "a");
        OpenPool open(server);
        const size_t before = server.ReceivedCommands().size();
        open.pool->Acquire()->SetFileTime(time, "/a.txt");
        const std::vector<std::string> commands = CommandsAfter(server, before);
        // The time, and behind it the data connection of a next transfer.
        EXPECT_EQ(commands,
                  (std::vector<std::string>{
                      (mfmt ? "MFMT" : "MDTM") + std::string(" 20240115080537 /a.txt"), "PASV"}));
        struct stat info = {};
        ASSERT_EQ(stat((server.Root() + "/a.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_mtime, 1705305937);
    }
}

TEST(FTPConnectionTest, MlsdFactsAreSetOncePerConnection)
{
    PyFtpServer server = PyFtpServer::Start();
    OpenPool open(server);
    const size_t before = server.ReceivedCommands().size();
    {
        const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        connection->ListDirectoryMlsd("/");
        connection->ListDirectoryMlsd("/");
    }
    const std::vector<std::string> commands = CommandsAfter(server, before);
    EXPECT_EQ(CountOf(commands, "OPTS MLST type;size;modify;"), 1u);
    EXPECT_EQ(CountOf(commands, "MLSD /"), 2u);
}

// Each command names its item by the whole path, so nothing waits for a CWD: MLSD takes the
// directory as its argument, the changes take their paths. LIST keeps its CWD (some servers read
// its argument as options), and so does an item whose directory holds a pattern character,
// which a server might expand. TYPE goes once per connection: listings go in either type.
TEST(FTPConnectionTest, CommandsNameTheirItemsByPath)
{
    PyFtpServer server = PyFtpServer::Start();
    std::filesystem::create_directories(server.Root() + "/docs/a*b");
    OpenPool open(server);
    const size_t before = server.ReceivedCommands().size();
    {
        const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        connection->MakeDirectory("/docs/new");
        MemoryUploadSource first("one");
        connection->UploadFile("/docs/new/one.txt", first);
        connection->ListDirectoryMlsd("/docs/new");
        MemoryUploadSource second("two");
        connection->UploadFile("/docs/new/two.txt", second);
        FileTime time = 0;
        ASSERT_TRUE(CalendarToFileTime(CalendarTime{2024, 1, 15, 8, 5, 37, 0}, time));
        connection->SetFileTime(time, "/docs/new/two.txt");
        EXPECT_EQ(connection->GetFileTime("/docs/new/two.txt"), time);
        connection->ListDirectory("/docs/new");
        connection->DeleteFile("/docs/new/one.txt");
        MemoryUploadSource third("three");
        connection->UploadFile("/docs/a*b/three.txt", third);
        connection->ListDirectoryMlsd("/docs/a*b");
    }
    std::vector<std::string> commands;
    for (const std::string &line : CommandsAfter(server, before)) {
        if (line != "PASV")
            commands.push_back(line);
    }
    // The pool's opening logged the connection in already.
    const std::vector<std::string> expected = {
        "MKD /docs/new",
        "TYPE I",
        "STOR /docs/new/one.txt",
        "OPTS MLST type;size;modify;",
        "MLSD /docs/new",
        "STOR /docs/new/two.txt",
        "MFMT 20240115080537 /docs/new/two.txt",
        "MDTM /docs/new/two.txt",
        "CWD /docs/new",
        "LIST -a",
        "DELE /docs/new/one.txt",
        "CWD /docs/a*b",
        "STOR three.txt",
        "MLSD",
    };
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(ReadTextFile(server.Root() + "/docs/a*b/three.txt"), "three");
}

// A server that refuses MLSD's argument lists after a CWD; the pool remembers, so the argument
// is tried once. A directory that cannot be entered is refused either way.
TEST(FTPConnectionTest, MlsdOfAPathTheServerRefusesListsAfterACwd)
{
    PyFtpServer server = PyFtpServer::Start(
        {.replies = {{.command = "MLSD", .argument = "/docs", .reply = {"501 No arguments"}}}});
    std::filesystem::create_directories(server.Root() + "/docs");
    WriteTextFile(server.Root() + "/docs/seen.txt", "x");
    OpenPool open(server);
    const size_t before = server.ReceivedCommands().size();
    const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
    for (int i = 0; i < 2; ++i) {
        const SharedListEntryList entries = connection->ListDirectoryMlsd("/docs");
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].name, "seen.txt");
    }
    EXPECT_EQ(open.pool->MlsdPath(), MlsdPathListing::Refused);
    const std::vector<std::string> commands = CommandsAfter(server, before);
    EXPECT_EQ(CountOf(commands, "MLSD /docs"), 1u);
    EXPECT_EQ(CountOf(commands, "CWD /docs"), 1u); // the second listing is in /docs already
    EXPECT_EQ(CountOf(commands, "MLSD"), 2u);
    EXPECT_EQ(CodeOf([&] { connection->ListDirectoryMlsd("/missing"); }), 29);

    // A server that takes it: a missing directory is refused as a CWD into it would be.
    PyFtpServer plain = PyFtpServer::Start();
    OpenPool other(plain);
    EXPECT_EQ(CodeOf([&] { other.pool->Acquire()->ListDirectoryMlsd("/missing"); }), 29);
    EXPECT_EQ(other.pool->MlsdPath(), MlsdPathListing::Unknown);
    other.pool->Acquire()->ListDirectoryMlsd("/");
    EXPECT_EQ(other.pool->MlsdPath(), MlsdPathListing::Works);
}

TEST(FTPConnectionTest, ActiveModeListsThroughPort)
{
    PyFtpServer server = PyFtpServer::Start();
    WriteTextFile(server.Root() + "/seen.txt", "x");
    PoolSettings settings = SettingsFor(server);
    settings.transferMode = TransferMode::Active;
    OpenPool open(settings);
    EXPECT_EQ(open.pool->Options().activeMode, 1);
    const SharedListEntryList entries = open.pool->Acquire()->ListDirectory("/");
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].name, "seen.txt");
    const std::vector<std::string> commands = server.ReceivedCommands();
    EXPECT_EQ(CountOf(commands, "PASV"), 0u);
    EXPECT_EQ(commands[commands.size() - 2].rfind("PORT 127,0,0,1,", 0), 0u);

    // The program-wide default decides when the project leaves it open.
    settings.transferMode = TransferMode::ProgramDefault;
    settings.defaultTransferMode = DataConnectionMode::Active;
    open.pool->Open(settings);
    EXPECT_EQ(open.pool->Options().activeMode, 1);
    settings.defaultTransferMode = DataConnectionMode::Passive;
    open.pool->Open(settings);
    EXPECT_EQ(open.pool->Options().activeMode, 0);
}

TEST(FTPConnectionTest, DroppedDataConnectionsAreTriedAgainFromTheStart)
{
    const std::string bytes = PatternBytes(3 * 1024 * 1024 + 17);
    PyFtpServer server = PyFtpServer::Start({.dataFaults = {
                                                 {.kind = DataFaultKind::Drop, .command = "STOR"},
                                                 {.kind = DataFaultKind::Drop, .command = "RETR"},
                                                 {.kind = DataFaultKind::Drop, .command = "LIST"},
                                             }});
    OpenPool open(server);
    const std::unique_ptr<FTPConnection> connection = open.pool->Acquire();

    MemoryUploadSource source(bytes);
    connection->UploadFile("/big.bin", source);
    EXPECT_EQ(source.rewinds, 2);
    EXPECT_TRUE(ReadTextFile(server.Root() + "/big.bin") == bytes);
    EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), 1u);

    MemorySink sink;
    connection->DownloadFile("/big.bin", sink);
    EXPECT_EQ(sink.resets, 2);
    EXPECT_TRUE(sink.data == bytes);
    EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), 2u);

    const SharedListEntryList entries = connection->ListDirectory("/");
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ((*entries)[0].size, bytes.size());
    EXPECT_EQ(open.log->Count("*** Timeout 1 second(s) ***"), 3u);

    const std::vector<std::string> commands = server.ReceivedCommands();
    EXPECT_EQ(CountOf(commands, "STOR /big.bin"), 2u);
    EXPECT_EQ(CountOf(commands, "RETR big.bin"), 2u);
    EXPECT_EQ(CountOf(commands, "LIST -a"), 2u);
    // A data connection failure leaves the control connection up: one login in all.
    EXPECT_EQ(CountOf(commands, "USER " + server.User()), 1u);
    // The timeout line goes to the log of the session that pauses, as a session event.
    for (const CapturedLine &line : open.log->Lines()) {
        if (line.text == "*** Timeout 1 second(s) ***") {
            EXPECT_EQ(line.session, 0);
            EXPECT_EQ(line.encoding, kEncodingAnsi);
        }
    }
}

TEST(FTPConnectionTest, ReconnectionCountIsTheNumberOfTries)
{
    // The greeting comes long after the answer time-out of one second: every try times out.
    struct Case
    {
        uint32_t reconnectionCount;
        size_t tries;
    };
    for (const Case c : {Case{3, 3}, Case{1, 1}, Case{0, 1}}) {
        SCOPED_TRACE(c.reconnectionCount);
        PyFtpServer server = PyFtpServer::Start({.greetingDelaySeconds = 30});
        StopSignal stop;
        auto log = std::make_shared<CapturingLogSink>();
        const auto pool = FTPSessionPool::Create(&stop, log);
        PoolSettings settings = SettingsFor(server);
        settings.answerTimeout = 1;
        settings.reconnectionCount = c.reconnectionCount;
        EXPECT_EQ(CodeOf([&] { pool->Open(settings); }), 10);
        EXPECT_EQ(log->Count("*** New session started ***"), c.tries);
        EXPECT_EQ(log->Count("*** FTP-server answer timeout ***"), c.tries);
        EXPECT_EQ(log->Count("*** Timeout 1 second(s) ***"), c.tries - 1);
    }
}

TEST(FTPConnectionTest, StopCutsThePauseBeforeARetryShort)
{
    PyFtpServer server = PyFtpServer::Start({.greetingDelaySeconds = 60});
    StopSignal stop;
    auto log = std::make_shared<CapturingLogSink>();
    const auto pool = FTPSessionPool::Create(&stop, log);
    PoolSettings settings = SettingsFor(server);
    settings.answerTimeout = 1;
    settings.reconnectionTimeout = 20;
    std::thread canceller([&] {
        if (log->WaitFor("*** Timeout 20 second(s) ***"))
            stop.Set();
    });
    const SessionErrorCode code = CodeOf([&] { pool->Open(settings); });
    canceller.join();
    EXPECT_EQ(code, 1);
    // The pause ended the operation: no second try was made.
    EXPECT_EQ(log->Count("*** New session started ***"), 1u);
}

TEST(FTPConnectionTest, ExplicitTlsRefusedOnAReconnectFailsWithoutLogin)
{
    TrustTestCertificateAuthority();
    // AUTH TLS is taken when the pool opens and refused afterwards.
    PyFtpServer server = PyFtpServer::Start(
        {.tls = TlsMode::Explicit,
         .replies = {{.command = "AUTH", .reply = {"534 Not now."}, .skip = 1}}});
    OpenPool open([&] {
        PoolSettings settings = SettingsFor(server);
        settings.encryption = Encryption::Explicit;
        return settings;
    }());
    ASSERT_EQ(open.pool->Options().securityMode, ConnectionOptions::kExplicitTls);
    open.pool->CloseAll();
    const size_t before = server.ReceivedCommands().size();

    EXPECT_EQ(CodeOf([&] { open.pool->Acquire()->ListDirectory("/"); }), 28);
    EXPECT_EQ(CommandsAfter(server, before), (std::vector<std::string>{"AUTH TLS"}));
    EXPECT_EQ(open.log->Count("*** Secure connection error ***"), 1u);
}

// A Windows-1252 pool on a server that takes OPTS UTF8 ON only after the login (pyftpdlib answers
// 530 before it), with every connection lent at once: each one must read and send names in the
// encoding the pool's first connection settled on, or send no name at all.
TEST(FTPConnectionTest, EveryConnectionOfAPoolSpeaksOneEncoding)
{
    const std::string utf8Name = "x-\xC3\xB1.txt"; // "x-ñ.txt" as the server stores it
    struct Case
    {
        const char *what;
        std::vector<ScriptedReply> replies;
        std::string listedName; // what the working connections read
        std::vector<int> codes; // per connection: -1 works, else the code of its failure
    };
    const ScriptedReply refused{
        .command = "OPTS", .argument = "UTF8 ON", .reply = {"504 Not now."}};
    const Case cases[] = {
        {"OPTS taken only after the login", {}, utf8Name, {-1, -1, -1}},
        {"the later connections cannot switch",
         {[&] {
             ScriptedReply rule = refused;
             rule.skip = 1;
             return rule;
         }()},
         utf8Name,
         {-1, 20, 20}},
        // The first connection keeps the start encoding (refused before and after its login, it
        // is not asked again on that connection), so the pool reads Windows-1252.
        {"only the later connections switch",
         {[&] {
             ScriptedReply rule = refused;
             rule.times = 2;
             return rule;
         }()},
         "x-\xC3\x83\xC2\xB1.txt",
         {-1, 20, 20}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpServer server = PyFtpServer::Start({.replies = c.replies});
        WriteFileAt(server.Root() + "/e/" + utf8Name, "there");
        PoolSettings settings = SettingsFor(server);
        settings.encoding = ServerEncoding::WindowsDefault;
        settings.connectionCount = 3;
        OpenPool open(settings);

        std::vector<std::unique_ptr<FTPConnection>> held;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            SCOPED_TRACE("connection " + std::to_string(i));
            held.push_back(open.pool->Acquire());
            ASSERT_TRUE(held.back());
            FTPConnection &connection = *held.back();
            SharedListEntryList entries;
            EXPECT_EQ(CodeOf([&] { entries = connection.ListDirectory("/e"); }), c.codes[i]);
            MemoryUploadSource source("new");
            const std::string uploaded = "y" + std::to_string(i) + "-\xC3\xB1.txt";
            EXPECT_EQ(CodeOf([&] { connection.UploadFile("/e/" + uploaded, source); }), c.codes[i]);
            if (c.codes[i] != -1)
                continue;
            ASSERT_TRUE(entries);
            ASSERT_GE(entries->size(), 1u);
            EXPECT_EQ(entries->front().name, c.listedName);
            if (c.listedName == utf8Name) {
                EXPECT_EQ(ReadTextFile(server.Root() + "/e/" + uploaded), "new");
            }
        }

        // Server connection k + 1 is session k. One that fails sent nothing but the
        // negotiation and the login: no CWD, no listing, no STOR.
        for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
            const int session = command.connection - 1;
            if (session < 0 || c.codes[static_cast<size_t>(session)] == -1)
                continue;
            const std::string verb = command.line.substr(0, command.line.find(' '));
            EXPECT_TRUE(verb == "OPTS" || verb == "USER" || verb == "PASS")
                << "session " << session << " sent " << command.line;
        }
        // Where the server wants the login first, the switch is asked for again right after it.
        if (c.replies.empty()) {
            std::vector<std::string> second;
            for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
                if (command.connection == 2)
                    second.push_back(command.line.substr(0, 4));
            }
            ASSERT_GE(second.size(), 4u);
            EXPECT_EQ(std::vector<std::string>(second.begin(), second.begin() + 4),
                      (std::vector<std::string>{"OPTS", "USER", "PASS", "OPTS"}));
        }
    }
}

// A server that lists UTF8 but refuses the switch (pure-ftpd answers 504) is asked before and
// after the login of each connection, not before every operation: each ask is a round trip, one
// per listing and per uploaded file (two where its time is set). A refusal before the login
// only ("503 Login with USER first.") is no refusal of the switch: it is asked again after it.
TEST(FTPConnectionTest, RefusedUtf8IsAskedAgainOnlyAfterTheLogin)
{
    struct Case
    {
        const char *what;
        ScriptedReply refusal;
        TextEncoding spoken;
    };
    const Case cases[] = {
        {"refused for good",
         {.command = "OPTS", .argument = "UTF8 ON", .reply = {"504 Not here."}},
         kEncodingAnsi},
        {"refused before the login only",
         {.command = "OPTS",
          .argument = "UTF8 ON",
          .reply = {"503 Login with USER first."},
          .times = 1},
         kEncodingUtf8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpServer server = PyFtpServer::Start({.replies = {c.refusal}});
        WriteFileAt(server.Root() + "/e/a.txt", "there");
        PoolSettings settings = SettingsFor(server);
        settings.encoding = ServerEncoding::WindowsDefault;
        OpenPool open(settings);
        std::unique_ptr<FTPConnection> connection = open.pool->Acquire();
        ASSERT_TRUE(connection);
        // The pool's opening connection is lent logged in already; a new one goes through the
        // whole exchange: OPTS, USER, PASS, OPTS, and then none before each operation.
        connection->Session().Disconnect();
        const size_t before = CountOf(server.ReceivedCommands(), "OPTS UTF8 ON");

        connection->ListDirectory("/e");
        MemoryUploadSource source("new");
        connection->UploadFile("/e/b.txt", source);
        connection->SetFileTime(CurrentFileTime(), "/e/b.txt");
        connection->ListDirectory("/e");
        EXPECT_EQ(CountOf(server.ReceivedCommands(), "OPTS UTF8 ON") - before, 2u);
        EXPECT_EQ(connection->NameEncoding(), c.spoken);
        EXPECT_EQ(ReadTextFile(server.Root() + "/e/b.txt"), "new");
    }
}

} // namespace
} // namespace mirsand::test
