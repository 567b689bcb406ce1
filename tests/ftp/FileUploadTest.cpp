// Uploads of local files through the local file reader on real servers, plain and TLS, passive
// and active: every data connection reads the file's blocks into the session's buffer and sends
// them, so all must store the same bytes and give the same progress reports, and a stop or a
// file that changes while it is sent must end all of them the same way.

#include "SessionHarness.h"
#include "TransferHelpers.h"

#include "ftp/LocalFileReader.h"
#include "ftp/ProgressObserver.h"
#include "ftp/ProgressStep.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace mirsand;
using namespace mirsand::test;

namespace {

const Security kPlain{TlsMode::None, ""};

std::string SecurityName(const Security &security)
{
    return security.tls == TlsMode::None ? "plain" : std::string("TLS ") + security.mechanism;
}

// Records the positions the reader reports; onReport (when set) runs after each with the
// number of reports so far.
class RecordingObserver : public ProgressObserver
{
public:
    void OnStepBegin(const ProgressStep &) override {}
    void OnStepProgress(const ProgressStep &step) override
    {
        positions.push_back(step.position);
        if (onReport) {
            onReport(positions.size());
        }
    }
    void OnStepEnd(const ProgressStep &) override {}

    std::vector<uint32_t> positions;
    std::function<void(size_t)> onReport;
};

// The reports of reading a file of the given size whole in transfer blocks: one at the opening,
// then one per block with the thousandths handed out so far.
std::vector<uint32_t> ReportsOfWholeFile(uint64_t size)
{
    std::vector<uint32_t> reports = {0};
    for (uint64_t position = 0; position < size;) {
        position = std::min<uint64_t>(position + FTPSession::kTransferBlockSize, size);
        reports.push_back(static_cast<uint32_t>(position * 1000 / size));
    }
    return reports;
}

// What a file sent whole reports: 0 at the opening, then one report per block handed out, each
// at most the thousandths handed out so far (the socket may still hold some of them), then,
// while the last bytes leave this machine, only rising reports up to 1000.
void ExpectReportsOfWholeFile(const std::vector<uint32_t> &reports, uint64_t size)
{
    const std::vector<uint32_t> handedOut = ReportsOfWholeFile(size);
    ASSERT_GE(reports.size(), handedOut.size());
    for (size_t i = 0; i < handedOut.size(); ++i) {
        EXPECT_LE(reports[i], handedOut[i]) << "report " << i;
    }
    EXPECT_EQ(reports.front(), 0u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    for (size_t i = handedOut.size(); i < reports.size(); ++i) {
        EXPECT_LT(reports[i - 1], reports[i]) << "report " << i;
    }
    EXPECT_EQ(reports.back(), 1000u);
}

struct LocalFile
{
    explicit LocalFile(const std::string &bytes)
        : folder("mirsand-upload")
        , path(folder.Path() + "/local.bin")
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    TemporaryFolder folder;
    std::string path;
};

using StartServer = std::function<std::unique_ptr<FtpServerFixture>(TlsMode)>;

struct ServerCase
{
    const char *name;
    StartServer start;
    std::vector<Security> securities;
};

std::vector<ServerCase> RealServers()
{
    return {
        {"vsftpd",
         [](TlsMode tls) {
             return std::make_unique<VsftpdServer>(VsftpdServer::Start({.tls = tls}));
         },
         {kPlain, {TlsMode::Explicit, "TLS"}}},
        {"proftpd",
         [](TlsMode tls) {
             return std::make_unique<ProftpdServer>(ProftpdServer::Start({.tls = tls}));
         },
         {kPlain, {TlsMode::Explicit, "SSL"}}},
        {"pure-ftpd",
         [](TlsMode tls) {
             return std::make_unique<PureFtpdServer>(PureFtpdServer::Start({.tls = tls}));
         },
         {kPlain, {TlsMode::Explicit, "TLS"}}},
    };
}

TEST(FileUploadTest, LocalFilesArriveWholeWithTheSameReports)
{
    // Many blocks and an odd end, more than the socket buffers take at once.
    const std::string bytes = TestBytes(2 * 1024 * 1024 + 4321, 9);
    LocalFile local(bytes);
    for (const ServerCase &server : RealServers()) {
        for (const Security &security : server.securities) {
            std::unique_ptr<FtpServerFixture> fixture = server.start(security.tls);
            SessionHarness harness(TargetOf(*fixture));
            ASSERT_NO_FATAL_FAILURE(ConnectSecured(*harness.session, security));
            for (const bool active : {false, true}) {
                SCOPED_TRACE(std::string(server.name) + " " + SecurityName(security) +
                             (active ? " active" : " passive"));
                FTPSession &session = *harness.session;
                ProgressStep step;
                RecordingObserver observer;
                LocalFileReader reader(local.path, &step, &observer);
                reader.Open();
                session.StoreFile("up.bin", reader,
                                  active ? session.OpenActiveData() : session.OpenPassiveData());
                EXPECT_TRUE(ReadFile(fixture->Root() + "/up.bin") == bytes)
                    << "the server's copy differs";
                ExpectReportsOfWholeFile(observer.positions, bytes.size());
                EXPECT_EQ(step.range, 1000u);
            }
        }
    }
}

TEST(FileUploadTest, StopEndsALocalFileUploadAndKeepsTheConnection)
{
    const std::string bytes = TestBytes(2 * 1024 * 1024, 4);
    LocalFile local(bytes);
    const Security tls{TlsMode::Explicit, "TLS"};
    for (const Security &security : {kPlain, tls}) {
        SCOPED_TRACE(SecurityName(security));
        VsftpdServer server = VsftpdServer::Start({.tls = security.tls});
        SessionHarness harness(TargetOf(server));
        ASSERT_NO_FATAL_FAILURE(ConnectSecured(*harness.session, security));
        ProgressStep step;
        RecordingObserver observer;
        observer.onReport = [&](size_t reports) {
            if (reports == 4) {
                harness.stop.Set();
            }
        };
        LocalFileReader reader(local.path, &step, &observer);
        reader.Open();
        EXPECT_EQ(SessionHarness::CodeOf([&] {
                      harness.session->StoreFile("up.bin", reader,
                                                 harness.session->OpenPassiveData());
                  }),
                  1);
        // The stop came at the third block: no report after it, and not all bytes went.
        EXPECT_EQ(observer.positions.size(), 4u);
        EXPECT_LT(std::filesystem::file_size(server.Root() + "/up.bin"), bytes.size());
        EXPECT_TRUE(harness.session->IsConnected());
        harness.stop.Reset();
        harness.session->MakeDirectory("after");
        EXPECT_TRUE(std::filesystem::is_directory(server.Root() + "/after"));
    }
}

TEST(FileUploadTest, FileChangedWhileSentIsNeverUploaded)
{
    struct Change
    {
        const char *what;
        std::function<void(const std::string &)> apply;
    };
    const Change changes[] = {
        {"grown", [](const std::string &path) { std::ofstream(path, std::ios::app) << "more"; }},
        {"cut short", [](const std::string &path) { ::truncate(path.c_str(), 100000); }},
        {"rewritten at the same size",
         [](const std::string &path) {
             const int fd = ::open(path.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::pwrite(fd, "changed", 7, 0), 7);
             const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
             ASSERT_EQ(::futimens(fd, times), 0);
             ::close(fd);
         }},
    };
    const std::string bytes = TestBytes(2 * 1024 * 1024, 5);
    const Security tls{TlsMode::Explicit, "SSL"};
    for (const Security &security : {kPlain, tls}) {
        ProftpdServer server = ProftpdServer::Start({.tls = security.tls});
        SessionHarness harness(TargetOf(server));
        ASSERT_NO_FATAL_FAILURE(ConnectSecured(*harness.session, security));
        for (const Change &change : changes) {
            SCOPED_TRACE(SecurityName(security) + ", " + change.what);
            LocalFile local(bytes);
            ProgressStep step;
            RecordingObserver observer;
            observer.onReport = [&](size_t reports) {
                if (reports == 3) {
                    change.apply(local.path);
                }
            };
            LocalFileReader reader(local.path, &step, &observer);
            reader.Open();
            EXPECT_EQ(SessionHarness::CodeOf([&] {
                          harness.session->StoreFile("up.bin", reader,
                                                     harness.session->OpenPassiveData());
                      }),
                      44);
            EXPECT_GT(harness.log->Count("*** Local file read error ***"), 0u);
            EXPECT_TRUE(harness.session->IsConnected());
            harness.session->MakeDirectory(std::string("after ") + change.what);
        }
        const auto commands = server.ReceivedCommandRecord();
        EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                                [](const ReceivedCommand &c) { return c.line == "ABOR"; }),
                  3);
    }
}

// A server on a slow link: the kernel takes nearly all of the file at once and carrying it takes
// about 8 s, well past the 3 s answer time-out. The time-out must count only the time the bytes
// stop leaving, and the reports follow them as they leave, not as the kernel took them: when the
// last block is handed out most of the file is still on this machine.
TEST(FileUploadTest, SlowLinkTakesTheTimeItNeeds)
{
    const std::string bytes = TestBytes(800 * 1000, 3);
    LocalFile local(bytes);
    const DataFault slowLink{
        .kind = DataFaultKind::Throttle, .command = "STOR", .times = 0, .rate = 100 * 1000};
    for (const Security &security : {kPlain, Security{TlsMode::Explicit, "TLS"}}) {
        SCOPED_TRACE(SecurityName(security));
        PyFtpServer server = PyFtpServer::Start({.tls = security.tls, .dataFaults = {slowLink}});
        SessionTarget target = TargetOf(server);
        target.answerTimeout = 3000;
        SessionHarness harness(target);
        ASSERT_NO_FATAL_FAILURE(ConnectSecured(*harness.session, security));
        ProgressStep step;
        RecordingObserver observer;
        LocalFileReader reader(local.path, &step, &observer);
        reader.Open();
        EXPECT_EQ(SessionHarness::CodeOf([&] {
                      harness.session->StoreFile("up.bin", reader,
                                                 harness.session->OpenPassiveData());
                  }),
                  -1);
        EXPECT_TRUE(ReadFile(server.Root() + "/up.bin") == bytes) << "the server's copy differs";
        ExpectReportsOfWholeFile(observer.positions, bytes.size());
        const size_t lastHandedOut = ReportsOfWholeFile(bytes.size()).size() - 1;
        ASSERT_GT(observer.positions.size(), lastHandedOut);
        EXPECT_LT(observer.positions[lastHandedOut], 500u);
    }
}

// A server that stops reading fails the upload after the answer time-out, whether it stops
// before the kernel has taken the whole file or after.
TEST(FileUploadTest, ServerThatStopsReadingStillTimesOut)
{
    struct Case
    {
        const char *what;
        DataFault fault;
    };
    const Case cases[] = {
        {"reads nothing", {.kind = DataFaultKind::Stall, .command = "STOR", .seconds = 0}},
        {"stops after 200 kB",
         {.kind = DataFaultKind::Throttle,
          .command = "STOR",
          .bytes = 200 * 1000,
          .rate = 100 * 1000}},
    };
    const std::string bytes = TestBytes(800 * 1000, 4);
    LocalFile local(bytes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PyFtpServer server = PyFtpServer::Start({.dataFaults = {c.fault}});
        SessionTarget target = TargetOf(server);
        target.answerTimeout = 2000;
        SessionHarness harness(target);
        ASSERT_NO_FATAL_FAILURE(ConnectSecured(*harness.session, kPlain));
        ProgressStep step;
        LocalFileReader reader(local.path, &step, nullptr);
        reader.Open();
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(SessionHarness::CodeOf([&] {
                      harness.session->StoreFile("up.bin", reader,
                                                 harness.session->OpenPassiveData());
                  }),
                  11);
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_LT(step.position, 1000u);
    }
}

} // namespace
