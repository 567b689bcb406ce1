/*
 * Implements the session test helpers: securing and logging in a session, counting the commands a
 * server received, and building a SessionHarness around a fresh connector and session. It also
 * holds a shared check that stopping transfers half-way leaves the control connection usable. The
 * harness's stop signal and log are handed to the session, so tests stop it and read its log
 * through the harness.
 */
#include "SessionHarness.h"

#include "TransferHelpers.h"

#include "support/TestCertificateAuthority.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>

namespace mirsand::test {

void ConnectSecured(FTPSession &session, const Security &security)
{
    // Implicit TLS is requested at connect; explicit TLS upgrades afterwards. ASSERT_TRUE returns
    // from this function on failure, so no login follows a refused upgrade.
    session.Connect(security.tls == TlsMode::Implicit);
    if (security.tls == TlsMode::Explicit) {
        ASSERT_TRUE(session.StartTls(security.mechanism));
    }
    session.Login();
    if (security.tls != TlsMode::None) {
        // The protection buffer size goes before private protection, and only over TLS.
        session.SetProtectionBufferSize();
        session.SetPrivateProtection();
    }
    session.SetBinaryType();
}

size_t CountReceived(const FtpServerFixture &server, const std::string &line)
{
    const auto commands = server.ReceivedCommands();
    return static_cast<size_t>(std::count(commands.begin(), commands.end(), line));
}

SessionTarget TargetOf(const FtpServerFixture &server)
{
    SessionTarget target;
    target.host = server.Host();
    target.port = server.Port();
    target.user = server.User();
    target.password = server.Password();
    return target;
}

SessionHarness::SessionHarness(const SessionTarget &target)
{
    TrustTestCertificateAuthority();
    const NetResult result = CreateConnector(target.proxy, target.host, connector);
    // A failure throws with the numeric result, so the test fails at construction.
    if (result != kNetOk) {
        throw std::runtime_error("CreateConnector failed: " + std::to_string(result));
    }
    ConnectionSettings settings;
    settings.host = target.host;
    settings.port = target.port;
    settings.user = target.user;
    settings.password = target.password;
    settings.encoding = target.encoding;
    settings.answerTimeout = target.answerTimeout;
    auto logRef = std::make_shared<SessionLogRef>();
    logRef->sink = log;
    session = std::make_shared<FTPSession>(connector, logRef, &stop, settings);
}

void CheckStoppedTransfersKeepTheConnectionInStep(const FtpServerFixture &server,
                                                  SessionHarness &harness)
{
    FTPSession &session = *harness.session;
    const std::string bytes = TestBytes(4 * 1024 * 1024, 5);
    std::ofstream(server.Root() + "/big.bin", std::ios::binary) << bytes;
    session.Connect(false);
    session.Login();
    session.SetBinaryType();
    MemorySink sink;
    sink.onWrite = [&](int writes) {
        if (writes == 2) {
            harness.stop.Set();
        }
    };
    // The sink sets stop after its second block; code 1 is "Connection stopped".
    EXPECT_EQ(SessionHarness::CodeOf(
                  [&] { session.RetrieveFile("big.bin", sink, session.OpenPassiveData()); }),
              1);
    // Two writes means the stop was seen before a third block was written.
    EXPECT_EQ(sink.writes, 2); // stopped at the next block
    EXPECT_EQ(sink.finishes, 0);
    harness.stop.Reset();
    // An upload stopped half-way is a stop, even when the server calls the cut file complete.
    MemorySource source(bytes);
    // onRead gets the count before its increment, so reads == 2 fires on the third Read call.
    source.onRead = [&](int reads) {
        if (reads == 2) {
            harness.stop.Set();
        }
    };
    auto provider = session.OpenPassiveData();
    EXPECT_EQ(SessionHarness::CodeOf([&] { session.StoreFile("up.bin", source, provider); }), 1);
    harness.stop.Reset();
    // One ABOR and one stop message for each of the two stopped transfers.
    EXPECT_EQ(harness.log->Count("ABOR"), 2u);
    EXPECT_EQ(harness.log->Count("*** Connection stopped ***"), 2u);
    // Had an ABOR exchange left a reply unread, MKD and the download below would read the wrong
    // replies. The new directory and the exact bytes show they did not.
    ASSERT_TRUE(session.IsConnected());
    session.MakeDirectory("after");
    EXPECT_TRUE(std::filesystem::is_directory(server.Root() + "/after"));
    MemorySink whole;
    session.RetrieveFile("big.bin", whole, session.OpenPassiveData());
    EXPECT_TRUE(whole.data == bytes);
}

} // namespace mirsand::test
