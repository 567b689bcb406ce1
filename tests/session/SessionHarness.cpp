#include "SessionHarness.h"

#include "support/TestCertificateAuthority.h"

#include <algorithm>
#include <stdexcept>

namespace mirsand::test {

void RecordingLogSink::AddLine(int, const std::string &line, TextEncoding encoding)
{
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
    encodings_.push_back(encoding);
}

std::vector<std::string> RecordingLogSink::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<TextEncoding> RecordingLogSink::Encodings() const
{
    std::lock_guard lock(mutex_);
    return encodings_;
}

bool RecordingLogSink::Contains(const std::string &line) const
{
    return Count(line) > 0;
}

size_t RecordingLogSink::Count(const std::string &line) const
{
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void RecordingLogSink::Clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
    encodings_.clear();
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

} // namespace mirsand::test
