/*
 * Collects logged lines per session index under one mutex and hands out copies. AddLine appends a
 * line and trims the log, Snapshot copies every session's deque, and BuildLogTabTexts turns a
 * snapshot into one text per session.
 */
#include "ui/model/dialogs/log/FTPLogStore.h"

#include "base/TextHelpers.h"

namespace mirsand {

void FTPLogStore::AddLine(int sessionIndex, const std::string &line, TextEncoding encoding)
{
    if (sessionIndex < 0)
        return;
    const size_t index = static_cast<size_t>(sessionIndex);
    std::lock_guard lock(m_mutex);
    // Indices that are skipped over get empty logs: a first line from session 2 creates logs 0, 1
    // and 2.
    while (m_sessions.size() <= index)
        m_sessions.push_back(std::make_shared<SessionLog>());
    SessionLog &log = *m_sessions[index];
    log.push_back({line, encoding});
    // Lines are added one at a time, so dropping one from the front keeps each log at the limit.
    if (log.size() > kSessionLogLineLimit)
        log.pop_front();
}

LogSnapshot FTPLogStore::Snapshot() const
{
    std::lock_guard lock(m_mutex);
    LogSnapshot snapshot;
    snapshot.reserve(m_sessions.size());
    // Each deque is copied while the lock is held, so the snapshot never sees a line half added.
    for (const auto &log : m_sessions)
        snapshot.push_back(*log);
    return snapshot;
}

bool FTPLogStore::HasLines() const
{
    std::lock_guard lock(m_mutex);
    return !m_sessions.empty();
}

std::vector<std::string> BuildLogTabTexts(const LogSnapshot &snapshot)
{
    std::vector<std::string> texts;
    texts.reserve(snapshot.size());
    for (const SessionLog &log : snapshot) {
        std::string text;
        size_t bytes = 0;
        for (const LogLine &line : log)
            bytes += line.line.size() + 1;
        // Reserves a quarter more than the raw bytes plus line ends, as room for the converted
        // text to grow.
        text.reserve(bytes + bytes / 4);
        for (const LogLine &line : log) {
            text += ToWide(line.line, line.encoding);
            text += '\n';
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

std::string LogTabTitle(size_t sessionIndex)
{
    // Indices count from 0 and titles from 1: index 0 is "Session 1".
    return "Session " + std::to_string(sessionIndex + 1);
}

} // namespace mirsand
