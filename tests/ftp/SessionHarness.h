#pragma once

// A session against one test server, with a log that the tests can read.

#include "base/StopSignal.h"
#include "ftp/FTPSession.h"
#include "ftp/net/Connector.h"
#include "support/CapturingLogSink.h"
#include "support/FtpServerFixture.h"
#include "support/PyFtpServer.h"

#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {

// The security of a test's control connection: plain, implicit TLS, or explicit TLS with the
// AUTH argument to send.
struct Security
{
    TlsMode tls;
    const char *mechanism; // AUTH argument for explicit TLS
};

// Connects (in TLS from the start for implicit TLS), secures and logs in as the pooled
// connection would, protects the data channel over TLS and switches to binary type.
void ConnectSecured(FTPSession &session, const Security &security);

struct SessionTarget
{
    std::string host = "127.0.0.1";
    int port = 21;
    std::string user = "anonymous";
    std::string password = "guest@";
    TextEncoding encoding = kEncodingAnsi;
    uint32_t answerTimeout = 10000;
    ProxySettings proxy; // direct unless set
};

// How often the server received exactly this command line.
size_t CountReceived(const FtpServerFixture &server, const std::string &line);

// Logs in as the server's test user.
SessionTarget TargetOf(const FtpServerFixture &server);

class SessionHarness
{
public:
    // Trusts the test certificate authority before the connector's TLS context is made.
    explicit SessionHarness(const SessionTarget &target);

    FTPSession &Session() { return *session; }
    // Runs fn and returns the session code of the FTPException it throws, or -1 when it
    // returns normally.
    template<class Fn>
    static int CodeOf(Fn &&fn)
    {
        try {
            fn();
        } catch (const FTPException &e) {
            return e.Code();
        }
        return -1;
    }

    // Connect and Login as one step, for tests about what follows.
    void ConnectAndLogin(bool implicitTls = false)
    {
        session->Connect(implicitTls);
        session->Login();
    }

    StopSignal stop;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::shared_ptr<Connector> connector;
    std::shared_ptr<FTPSession> session;
};

// Stops a download and an upload of a few MiB half-way (from the sink and the source), then
// checks that the control connection is still in step: the ABOR exchanges took exactly the
// replies the server sent, so the next commands read their own replies.
void CheckStoppedTransfersKeepTheConnectionInStep(const FtpServerFixture &server,
                                                  SessionHarness &harness);

} // namespace mirsand::test
