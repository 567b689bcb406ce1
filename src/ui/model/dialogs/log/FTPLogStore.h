#pragma once

// The server log of an open project: every line that a session of the project's pool logs,
// kept per session (at most 10 000 lines each, the oldest dropped first). The log window shows
// and saves a copy taken under the store's lock, so sessions may go on logging meanwhile.

#include "ftp/SessionLogSink.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand {

struct LogLine
{
    std::string line;      // the bytes the session logged, without line end
    TextEncoding encoding; // how to read them
    bool operator==(const LogLine &) const = default;
};

using SessionLog = std::deque<LogLine>;
// Session logs by session index; a session that never logged has an empty log.
using LogSnapshot = std::vector<SessionLog>;

inline constexpr size_t kSessionLogLineLimit = 10000;

class FTPLogStore final : public SessionLogSink
{
public:
    // From any session's thread. The session list grows to the index; a negative index is
    // not a session and is ignored.
    void AddLine(int sessionIndex, const std::string &line, TextEncoding encoding) override;

    LogSnapshot Snapshot() const;
    // Whether any session has logged (the window's command is offered from then on).
    bool HasLines() const;

private:
    mutable std::mutex m_mutex; // guards m_sessions and every log in it
    std::vector<std::shared_ptr<SessionLog>> m_sessions;
};

// Each session's lines read with their own encoding, one text per session, lines ended by
// "\n".
std::vector<std::string> BuildLogTabTexts(const LogSnapshot &snapshot);

// "Session 1", "Session 2", ...: the tab of the session index.
std::string LogTabTitle(size_t sessionIndex);

} // namespace mirsand
