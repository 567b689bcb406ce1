#pragma once

// A session log sink that keeps every line with its session index and encoding, for tests to
// read and to wait for. Safe from any thread, like the program's own sinks.

#include "ftp/SessionLogSink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand::test {

struct CapturedLine
{
    int session = 0;
    std::string text;
    TextEncoding encoding = kEncodingAnsi;
    bool operator==(const CapturedLine &) const = default;
};

class CapturingLogSink : public SessionLogSink
{
public:
    void AddLine(int sessionIndex, const std::string &line, TextEncoding encoding) override
    {
        // Notified under the lock: a waiter that wakes may destroy the sink at once.
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back({sessionIndex, line, encoding});
        changed_.notify_all();
    }

    std::vector<CapturedLine> Lines() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }

    // The texts alone, of one session or (session -1) of all.
    std::vector<std::string> Texts(int session = -1) const
    {
        std::vector<std::string> texts;
        for (const CapturedLine &line : Lines()) {
            if (session < 0 || line.session == session)
                texts.push_back(line.text);
        }
        return texts;
    }

    size_t Count(const std::string &text) const
    {
        const std::vector<std::string> texts = Texts();
        return static_cast<size_t>(std::count(texts.begin(), texts.end(), text));
    }

    // Waits until the text has been logged at least `times` times; false when the limit passed.
    bool WaitFor(const std::string &text, size_t times = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(60)) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            return static_cast<size_t>(
                       std::count_if(lines_.begin(), lines_.end(), [&](const CapturedLine &line) {
                           return line.text == text;
                       })) >= times;
        });
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<CapturedLine> lines_;
};

} // namespace mirsand::test
