#pragma once

// Where the sessions of a pool report every command, reply line, listing line and event.

#include "base/TextHelpers.h"

#include <memory>
#include <string>

namespace mirsand {

// Receives, in order, every line that any session of a pool logs. Called from every session's
// thread, so implementations lock for themselves. The encoding says how to read the bytes:
// commands, replies and listing lines come in the session's encoding, event texts ("*** ...")
// with encoding 0.
class SessionLogSink
{
public:
    virtual ~SessionLogSink() = default;
    virtual void AddLine(int sessionIndex, const std::string &line, TextEncoding encoding) = 0;
};

// One session's way into the pool's sink: its slot number and the sink, which may be absent
// (the console keeps no log).
struct SessionLogRef
{
    int sessionIndex = 0;
    std::shared_ptr<SessionLogSink> sink;

    void Log(const std::string &line, TextEncoding encoding) const
    {
        if (sink) {
            sink->AddLine(sessionIndex, line, encoding);
        }
    }
    // Event texts are plain ASCII and always logged with encoding 0.
    void LogEvent(const std::string &text) const { Log(text, kEncodingAnsi); }
};

} // namespace mirsand
