// Data connections and transfers against the scriptable server: PASV and PORT, the reply codes
// of opening and ending a transfer, faults on the data connection, stops and listings.

#include "SessionHarness.h"
#include "TransferHelpers.h"

#include "ftp/ListEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Binary mode writes the bytes unchanged.
void WriteFile(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// RETR through a new passive data connection; the session code it fails with, or -1.
int Retrieve(FTPSession &session, const std::string &name, MemorySink &sink)
{
    // The passive data connection is opened inside the call, so a failure to open it also yields
    // its code.
    return SessionHarness::CodeOf(
        [&] { session.RetrieveFile(name, sink, session.OpenPassiveData()); });
}

// A scriptable server holding file.bin, and a session logged in with type I.
struct ServerWithFile
{
    // Starts a server with the given options and writes file.bin into its root. A harness is then
    // built with the given answer time-out in milliseconds, logged in and switched to TYPE I.
    ServerWithFile(const PyFtpOptions &options, const std::string &bytes, uint32_t timeout = 10000)
        : server(PyFtpServer::Start(options))
    {
        WriteFile(server.Root() + "/file.bin", bytes);
        SessionTarget target = TargetOf(server);
        target.answerTimeout = timeout;
        harness = std::make_unique<SessionHarness>(target);
        harness->ConnectAndLogin();
        harness->session->SetBinaryType();
    }
    FTPSession &Session() { return *harness->session; }

    // server is declared before harness, so it is built first, as the constructor body needs, and
    // destroyed after the session.
    PyFtpServer server;
    std::unique_ptr<SessionHarness> harness;
};

// Chooses PORT or PASV data by the flag.
std::shared_ptr<DataConnectionProvider> OpenData(FTPSession &session, bool active)
{
    return active ? session.OpenActiveData() : session.OpenPassiveData();
}

// A listening socket of our own on 127.0.0.1, for PASV replies that must name a live port: one
// the kernel picks, or one whose low byte is 255 (the largest a PASV number may be).
class LoopbackListener
{
public:
    // With lowByte255 the listener tries ports high*256+255 for high from 160 to 255 and keeps the
    // first that binds. For example, high 160 gives 41215. Otherwise the zeroed port lets the
    // kernel choose one.
    explicit LoopbackListener(bool lowByte255 = false)
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int high = 160; lowByte255 && high < 256; ++high) {
            address.sin_port = htons(static_cast<uint16_t>(high * 256 + 255));
            if (bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
                break;
        }
        // sin_port is still 0 here because the address was zero-initialised, so the kernel assigns
        // a free port.
        if (!lowByte255)
            bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(fd_, 4);
        socklen_t length = sizeof address;
        // getsockname reads back the port actually bound, which is kernel-chosen in the default
        // case.
        getsockname(fd_, reinterpret_cast<sockaddr *>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(FTPSessionTransferTest, RoundTripPassiveAndActive)
{
    for (TlsMode tls : {TlsMode::None, TlsMode::Explicit, TlsMode::Implicit}) {
        PyFtpServer server = PyFtpServer::Start({.tls = tls});
        SessionHarness harness(TargetOf(server));
        FTPSession &session = *harness.session;
        // Connect's flag is true only for implicit TLS. Explicit TLS is started after the connect
        // with AUTH.
        session.Connect(tls == TlsMode::Implicit);
        if (tls == TlsMode::Explicit) {
            ASSERT_TRUE(session.StartTls("TLS"));
        }
        session.Login();
        // PBSZ and PROT follow the login for both TLS modes, so data connections are protected as
        // well.
        if (tls != TlsMode::None) {
            session.SetProtectionBufferSize();
            session.SetPrivateProtection();
        }
        session.SetBinaryType();
        for (bool active : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(tls)) + (active ? " active" : " passive"));
            const std::string name = active ? "active.bin" : "passive.bin";
            // Each mode uses a different second argument, so its upload differs from the other
            // mode's.
            const std::string bytes = TestBytes(3 * 1024 * 1024 + 12345, active ? 2 : 3);
            MemorySource source(bytes);
            session.StoreFile(name, source, OpenData(session, active));
            EXPECT_TRUE(ReadFile(server.Root() + "/" + name) == bytes);
            MemorySink sink;
            session.RetrieveFile(name, sink, OpenData(session, active));
            EXPECT_TRUE(sink.data == bytes);
            EXPECT_EQ(sink.finishes, 1);
        }
        // Only the two active transfers, the upload and the download, send PORT, and each
        // advertises 127.0.0.1.
        const auto commands = server.ReceivedCommands();
        EXPECT_EQ(
            std::count_if(commands.begin(), commands.end(),
                          [](const std::string &c) { return c.rfind("PORT 127,0,0,1,", 0) == 0; }),
            2);
        // Transfers that complete normally send no ABOR.
        EXPECT_EQ(CountReceived(server, "ABOR"), 0u);
    }
}

TEST(FTPSessionTransferTest, EmptyUpload)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    MemorySource source("");
    // Even with nothing to read, STOR must create the file on the server.
    harness.session->StoreFile("empty.txt", source, harness.session->OpenPassiveData());
    EXPECT_TRUE(std::filesystem::exists(server.Root() + "/empty.txt"));
    EXPECT_EQ(std::filesystem::file_size(server.Root() + "/empty.txt"), 0u);
}

TEST(FTPSessionTransferTest, PassiveReplies)
{
    LoopbackListener listener;
    // The live port is split as a PASV reply states it: for example, 41215 gives 160 and 255.
    const std::string p1 = std::to_string(listener.Port() / 256);
    const std::string p2 = std::to_string(listener.Port() % 256);
    struct Case
    {
        std::string reply;
        int code; // -1: a data connection was opened
    };
    // Each PASV is answered by the next reply in this table. Malformed forms all give 20: missing
    // parentheses, a number above 255, too few numbers, no closing parenthesis, a semicolon and an
    // empty field.
    const std::vector<Case> cases = {
        {"227 Entering Passive Mode (127,0,0,1," + p1 + "," + p2 + ").", -1},
        {"227 =(127,0,0,1," + p1 + "," + p2 + ") and more text", -1},
        // The address is never used: a data connection always goes to the control peer.
        {"227 Entering Passive Mode (10,1,2,3," + p1 + "," + p2 + ")", -1},
        {"227 Entering Passive Mode (0,0,0,0," + p1 + "," + p2 + ")", -1},
        {"227 Entering Passive Mode 127,0,0,1," + p1 + "," + p2, 20},
        {"227 Entering Passive Mode (127,0,0,1,256,1)", 20},
        {"227 Entering Passive Mode (127,0,0,1,4)", 20},
        {"227 Entering Passive Mode (127,0,0,1,4,51", 20},
        {"227 Entering Passive Mode (127;0,0,1,4,51)", 20},
        {"227 Entering Passive Mode (127,0,0,1,4,1234)", 20},
        {"227 Entering Passive Mode (127,0,0,1,,51)", 20},
        {"502 Not implemented", 18},
        {"500 Huh", 20},
        {"421 Closing", 19},
    };
    PyFtpOptions options;
    for (const Case &c : cases) {
        // With times = 1 each rule is used once, so the n-th PASV gets the n-th reply.
        options.replies.push_back({.command = "PASV", .reply = {c.reply}, .times = 1});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    // The 421 case is last: a 19 leaves the session disconnected, and this loop never reconnects.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->OpenPassiveData(); }), c.code);
    }
}

// 255 is a number a PASV reply may hold, in the address and in the port alike: a check that
// took it for too large would fail one data connection in 256.
TEST(FTPSessionTransferTest, PassiveNumbersUpTo255)
{
    // The binding loop must have found a port whose low byte is 255, or the test would not cover
    // that case.
    LoopbackListener listener(true);
    ASSERT_EQ(listener.Port() % 256, 255);
    const std::string p1 = std::to_string(listener.Port() / 256);
    PyFtpOptions options;
    // The second address is all 255s. The address part is not used for the connection, so both
    // replies must still connect.
    for (const char *address : {"127,0,0,1", "255,255,255,255"}) {
        options.replies.push_back(
            {.command = "PASV",
             .reply = {std::string("227 Entering Passive Mode (") + address + "," + p1 + ",255)"},
             .times = 1});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.session->Connect(false);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->OpenPassiveData(); }), -1) << i;
}

TEST(FTPSessionTransferTest, PassiveAddressOfAnotherHostStillReachesTheControlPeer)
{
    // The server names 127.0.0.2 but listens on 127.0.0.1 only.
    ServerWithFile fixture({.pasvAddress = "127.0.0.2"}, TestBytes(100000));
    MemorySink sink;
    // -1 means the retrieval succeeded, although the reply named a host the server does not listen
    // on.
    EXPECT_EQ(Retrieve(fixture.Session(), "file.bin", sink), -1);
    EXPECT_TRUE(sink.data == TestBytes(100000));
    const auto lines = fixture.harness->log->Texts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
        return line.rfind("227 ", 0) == 0 && line.find("(127,0,0,2,") != std::string::npos;
    }));
}

TEST(FTPSessionTransferTest, PortReplies)
{
    const std::pair<std::string, int> cases[] = {
        {"502 Not implemented", 20},
        {"500 Huh", 20},
        {"421 Closing", 19},
    };
    PyFtpOptions options;
    for (const auto &[reply, code] : cases) {
        options.replies.push_back({.command = "PORT", .reply = {reply}, .times = 1});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    // The first pass connects, because the harness starts disconnected. The 421 case is last, so
    // no reconnect happens in between.
    for (const auto &[reply, code] : cases) {
        SCOPED_TRACE(reply);
        if (!harness.session->IsConnected()) {
            harness.ConnectAndLogin();
        }
        EXPECT_EQ(SessionHarness::CodeOf([&] { harness.session->OpenActiveData(); }), code);
    }
}

// The order must match the verbs arrays below, which are indexed by this enum's integer value.
enum class Transfer
{
    Retrieve,
    List,
    Store,
};

int RunTransfer(FTPSession &session, Transfer transfer, const std::string &name)
{
    return SessionHarness::CodeOf([&] {
        // Opening the data connection inside CodeOf means a PASV failure also becomes the result.
        auto provider = session.OpenPassiveData();
        if (transfer == Transfer::Store) {
            // An upload sends 300000 bytes. LIST ignores the name.
            MemorySource source(TestBytes(300000));
            session.StoreFile(name, source, provider);
        } else if (transfer == Transfer::Retrieve) {
            MemorySink sink;
            session.RetrieveFile(name, sink, provider);
        } else {
            session.ListDirectory(provider);
        }
    });
}

TEST(FTPSessionTransferTest, OpeningReplies)
{
    struct Case
    {
        Transfer transfer;
        std::string reply;
        int code;
    };
    // For STOR, a 550 whose text says the file name is too long or invalid gives 32, while other
    // 550s give 30. For RETR, even a too-long-name 550 gives 30. The 421 case is last.
    const std::vector<Case> cases = {
        {Transfer::Retrieve, "450 Busy", 30},
        {Transfer::Retrieve, "550 No such file", 30},
        {Transfer::Retrieve, "553 Not allowed", 30},
        {Transfer::Retrieve, "502 Not implemented", 18},
        {Transfer::Retrieve, "500 Huh", 20},
        {Transfer::List, "450 Busy", 29},
        {Transfer::List, "550 No such directory", 29},
        {Transfer::List, "553 Not allowed", 29},
        {Transfer::List, "502 Not implemented", 18},
        {Transfer::Store, "450 Busy", 30},
        {Transfer::Store, "452 Disk full", 33},
        {Transfer::Store, "553 Bad file name", 32},
        {Transfer::Store, "502 Not implemented", 18},
        // A refusal of the file is the file's failure (and so names it), as for DELE.
        {Transfer::Store, "550 Permission denied", 30},
        {Transfer::Store, "451 Local error", 30},
        {Transfer::Store, "551 Page type unknown", 30},
        {Transfer::Store, "552 Quota exceeded", 33},
        {Transfer::Store, "500 Huh", 20},
        {Transfer::Store, "550 caseN: File name too long", 32},
        {Transfer::Store, "550 Filename invalid", 32},
        {Transfer::Retrieve, "550 File name too long", 30},
        {Transfer::Retrieve, "421 Closing", 19},
    };
    const char *verbs[] = {"RETR", "LIST", "STOR"};
    PyFtpOptions options;
    // RETR and STOR rules match only the argument "caseN", so each reply reaches exactly its own
    // transfer. LIST sends no argument, so its rules are used in order.
    for (size_t i = 0; i < cases.size(); ++i) {
        const int t = static_cast<int>(cases[i].transfer);
        ScriptedReply rule{.command = verbs[t], .reply = {cases[i].reply}, .times = 1};
        if (cases[i].transfer != Transfer::List) {
            rule.argument = "case" + std::to_string(i);
        }
        options.replies.push_back(rule);
    }
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(std::string(verbs[static_cast<int>(c.transfer)]) + " " + c.reply);
        EXPECT_EQ(RunTransfer(*harness.session, c.transfer, "case" + std::to_string(i)), c.code);
        // Only the 421 case, with 19, may leave the session disconnected.
        EXPECT_EQ(harness.session->IsConnected(), c.code != 19);
    }
    // A transfer refused at its opening sends no ABOR.
    EXPECT_EQ(CountReceived(server, "ABOR"), 0u); // refused openings need no ABOR
}

TEST(FTPSessionTransferTest, EndReplies)
{
    struct Case
    {
        Transfer transfer;
        std::string reply; // sent after the server cut the data connection short
        int code;
    };
    // Every case cuts the data after 1000 bytes and then sends the reply. A 226 or a 250 still
    // counts as success, giving -1.
    const std::vector<Case> cases = {
        {Transfer::Retrieve, "226 Done anyway", -1}, {Transfer::Retrieve, "250 Done anyway", -1},
        {Transfer::Retrieve, "425 Cannot open", 8},  {Transfer::Retrieve, "426 Aborted", 8},
        {Transfer::Retrieve, "451 Local error", 30}, {Transfer::Retrieve, "552 Exceeded", 33},
        {Transfer::Retrieve, "500 Huh", 20},         {Transfer::List, "451 Local error", 29},
        {Transfer::List, "426 Aborted", 8},          {Transfer::Store, "425 Cannot open", 8},
        {Transfer::Store, "426 Aborted", 8},         {Transfer::Store, "451 Local error", 30},
        {Transfer::Store, "552 Quota exceeded", 33}, {Transfer::Retrieve, "421 Closing", 19},
    };
    // One server: each transfer takes the next fault scripted for its command.
    const char *verbs[] = {"RETR", "LIST", "STOR"};
    PyFtpOptions options;
    // Each fault holds the reply sent after the cut. The faults of one command are used in order.
    for (const Case &c : cases) {
        options.dataFaults.push_back({.kind = DataFaultKind::Truncate,
                                      .command = verbs[static_cast<int>(c.transfer)],
                                      .bytes = 1000,
                                      .reply = {c.reply}});
    }
    PyFtpServer server = PyFtpServer::Start(options);
    // At 200000 bytes the file is far longer than the 1000-byte cut.
    WriteFile(server.Root() + "/file.bin", TestBytes(200000));
    SessionHarness harness(TargetOf(server));
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(verbs[static_cast<int>(c.transfer)]) + " " + c.reply);
        // A connect happens only at the start, because the only disconnecting case, 421, comes
        // last.
        if (!harness.session->IsConnected()) {
            harness.ConnectAndLogin();
            harness.session->SetBinaryType();
        }
        EXPECT_EQ(RunTransfer(*harness.session, c.transfer, "file.bin"), c.code);
        EXPECT_EQ(harness.session->IsConnected(), c.code != 19);
    }
}

TEST(FTPSessionTransferTest, DownloadEndsItsSinkBeforeTheEndReply)
{
    // The server sends 5000 bytes, cuts the data connection and then sends 426.
    ServerWithFile fixture({.dataFaults = {{.kind = DataFaultKind::Truncate,
                                            .command = "RETR",
                                            .bytes = 5000,
                                            .reply = {"426 Connection closed; aborted."}}}},
                           TestBytes(200000));
    MemorySink sink;
    EXPECT_EQ(Retrieve(fixture.Session(), "file.bin", sink), 8);
    // The sink is ended once and holds exactly the bytes received before the cut.
    EXPECT_EQ(sink.finishes, 1);
    EXPECT_EQ(sink.data, TestBytes(200000).substr(0, 5000));
    // No ABOR is sent because the server had already sent its end reply.
    EXPECT_EQ(CountReceived(fixture.server, "ABOR"), 0u);
}

TEST(FTPSessionTransferTest, FailedDownloadsSendAbortAndGoOn)
{
    struct Case
    {
        const char *what;
        DataFault fault;
        uint32_t answerTimeout;
        int code;
        const char *text;
    };
    // A reset data connection gives 14. A stall with a 1000 ms answer time-out gives 11. Each is
    // logged once.
    const Case cases[] = {
        {"reset data connection",
         {.kind = DataFaultKind::Drop, .command = "RETR"},
         10000,
         14,
         "*** The data connection has been broken ***"},
        // A stalled transfer ends like every other data wait that expires.
        {"stalled transfer",
         {.kind = DataFaultKind::Stall, .command = "RETR", .seconds = 0},
         1000,
         11,
         "*** FTP-server data connection timeout ***"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ServerWithFile fixture({.dataFaults = {c.fault}}, TestBytes(500000), c.answerTimeout);
        MemorySink sink;
        EXPECT_EQ(Retrieve(fixture.Session(), "file.bin", sink), c.code);
        // A failed download must not end its sink.
        EXPECT_EQ(sink.finishes, 0);
        EXPECT_EQ(fixture.harness->log->Count(c.text), 1u);
        // The last command sent is ABOR, after the fault.
        EXPECT_EQ(fixture.server.ReceivedCommands().back(), "ABOR");
        // The control connection goes on: the ABOR exchange took exactly the replies sent.
        ASSERT_TRUE(fixture.Session().IsConnected());
        // MKD succeeding shows that no stray reply is left on the control connection.
        fixture.Session().MakeDirectory("after");
        EXPECT_TRUE(std::filesystem::is_directory(fixture.server.Root() + "/after"));
    }
}

TEST(FTPSessionTransferTest, StopDuringAStalledDownload)
{
    // The answer time-out is a minute: only the stop can end the wait with 1.
    ServerWithFile fixture(
        {.dataFaults = {{.kind = DataFaultKind::Stall, .command = "RETR", .seconds = 0}}},
        TestBytes(50000), 60000);
    // The data connection is opened before the stopper thread starts, so the 200 ms delay falls
    // within the RETR wait.
    auto provider = fixture.Session().OpenPassiveData();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        fixture.harness->stop.Set();
    });
    MemorySink sink;
    const int code =
        SessionHarness::CodeOf([&] { fixture.Session().RetrieveFile("file.bin", sink, provider); });
    // Joined before the checks, since destroying a joinable std::thread calls std::terminate.
    stopper.join();
    // Code 1 is the stop's code, and the session stays connected after it sends ABOR.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(fixture.harness->log->Count("*** Connection stopped ***"), 1u);
    EXPECT_EQ(fixture.server.ReceivedCommands().back(), "ABOR");
    EXPECT_TRUE(fixture.Session().IsConnected());
}

TEST(FTPSessionTransferTest, StopBetweenBlocks)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    CheckStoppedTransfersKeepTheConnectionInStep(server, harness);
    // The shared helper's stopped transfers must produce exactly two ABORs here.
    EXPECT_EQ(CountReceived(server, "ABOR"), 2u);
}

// The first Read fills the whole buffer with 'x'. Every later Read throws code 44, so the upload
// fails part way through. Rewind does nothing.
class FailingSource : public UploadSource
{
public:
    size_t Read(char *buffer, size_t size) override
    {
        if (reads++ > 0) {
            throw FTPException(44);
        }
        std::fill(buffer, buffer + size, 'x');
        return size;
    }
    void Rewind() override {}
    int reads = 0;
};

TEST(FTPSessionTransferTest, SourceFailureEndsTheUploadWithItsCode)
{
    PyFtpServer server = PyFtpServer::Start();
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    FailingSource source;
    // The source's own code, 44, comes out of StoreFile unchanged.
    EXPECT_EQ(SessionHarness::CodeOf([&] {
                  harness.session->StoreFile("up.bin", source, harness.session->OpenPassiveData());
              }),
              44);
    // The failed upload is aborted, and a later MKD shows the control connection is still usable.
    EXPECT_EQ(server.ReceivedCommands().back(), "ABOR");
    EXPECT_GT(harness.log->Count("*** Local file read error ***"), 0u);
    harness.session->MakeDirectory("after");
    EXPECT_TRUE(std::filesystem::is_directory(server.Root() + "/after"));
}

TEST(FTPSessionTransferTest, Listings)
{
    PyFtpServer server = PyFtpServer::Start();
    WriteFile(server.Root() + "/a.txt", "12345");
    std::filesystem::create_directory(server.Root() + "/dir");
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    FTPSession &session = *harness.session;
    // Both LIST and MLSD must give the same two entries, with the file's size and the directory
    // flag. MLSD first sets its facts.
    for (bool mlsd : {false, true}) {
        SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
        if (mlsd) {
            session.SetMlstFacts(7);
        }
        auto provider = session.OpenPassiveData();
        SharedListEntryList entries =
            mlsd ? session.ListDirectoryMlsd(provider) : session.ListDirectory(provider);
        ASSERT_EQ(entries->size(), 2u);
        const auto file = std::find_if(entries->begin(), entries->end(),
                                       [](const ListEntry &e) { return e.name == "a.txt"; });
        ASSERT_NE(file, entries->end());
        EXPECT_FALSE(file->directory);
        EXPECT_EQ(file->size, 5u);
        const auto dir = std::find_if(entries->begin(), entries->end(),
                                      [](const ListEntry &e) { return e.name == "dir"; });
        ASSERT_NE(dir, entries->end());
        EXPECT_TRUE(dir->directory);
    }
}

TEST(FTPSessionTransferTest, MlsdLineThatDoesNotParseAbortsTheListing)
{
    PyFtpOptions options;
    options.listingLines =
        std::vector<std::string>{"type=file;size=1;modify=20240101000000; good.txt", "garbage"};
    PyFtpServer server = PyFtpServer::Start(options);
    SessionHarness harness(TargetOf(server));
    harness.ConnectAndLogin();
    // A single unreadable MLSD line fails the whole listing with 34.
    EXPECT_EQ(SessionHarness::CodeOf(
                  [&] { harness.session->ListDirectoryMlsd(harness.session->OpenPassiveData()); }),
              34);
    // LIST skips what it cannot read.
    auto entries = harness.session->ListDirectory(harness.session->OpenPassiveData());
    // The lines are the same for LIST, and neither is readable as a LIST line, not even the
    // MLSD-style one. So the list is empty and the skip is logged.
    EXPECT_TRUE(entries->empty());
    EXPECT_GT(harness.log->Count("*** Unparsed string ***"), 0u);
}

} // namespace
