/*
 * Builds a test FTP session: TargetOf copies a fixture's address and login into a SessionTarget,
 * and the harness turns that into a connector, settings and an FTPSession that writes to a
 * RecordingLogSink the test can read.
 */
#include "SessionHarness.h"

#include "support/TestCertificateAuthority.h"

#include <stdexcept>

namespace mirsand::test {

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
    // Uses the proxy settings of the target, or connects directly when none are set; any failure
    // throws with its numeric result.
    const NetResult result = CreateConnector(target.proxy, target.host, connector);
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
    // The session logs through this reference into the harness's own recording sink.
    auto logRef = std::make_shared<SessionLogRef>();
    logRef->sink = log;
    session = std::make_shared<FTPSession>(connector, logRef, &stop, settings);
}

} // namespace mirsand::test
