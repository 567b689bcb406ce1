#pragma once

// A session against one test server, with a log that the tests can read.

#include "ftp/FTPSession.h"
#include "ftp/StopSignal.h"
#include "ftp/net/Connector.h"
#include "support/FtpServerFixture.h"
#include "support/PyFtpServer.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand::test {

// Keeps every logged line; safe from any thread, like the real sinks.
class RecordingLogSink : public SessionLogSink
{
public:
    void AddLine(int sessionIndex, const std::string &line, TextEncoding encoding) override;
    std::vector<std::string> Lines() const;
    std::vector<TextEncoding> Encodings() const;
    bool Contains(const std::string &line) const;
    // How often the line was logged.
    size_t Count(const std::string &line) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<TextEncoding> encodings_;
};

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
    std::shared_ptr<RecordingLogSink> log = std::make_shared<RecordingLogSink>();
    std::shared_ptr<Connector> connector;
    std::shared_ptr<FTPSession> session;
};

} // namespace mirsand::test
