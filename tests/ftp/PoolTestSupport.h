#pragma once

// Pools against the test servers: their settings, a state listener that remembers, and memory
// sources and sinks for transfers.

#include "ftp/DataSink.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPException.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/UploadSource.h"
#include "support/CapturingLogSink.h"
#include "support/FtpServerFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand::test {
// The session tests in the same program have a MemorySink of their own: these helpers live in a
// namespace of their own so that the two classes stay two.
inline namespace pool {

// A pool on a server with a login, plain FTP, passive mode; tests change what they need.
inline PoolSettings ServerSettings(const std::string &host, int port, const std::string &user,
                                   const std::string &password)
{
    PoolSettings settings;
    settings.hostName = host;
    settings.port = static_cast<uint32_t>(port);
    settings.encryption = Encryption::Plain;
    settings.anonymous = false;
    settings.userName = user;
    settings.password = password;
    settings.transferMode = TransferMode::Passive;
    settings.answerTimeout = 10;
    settings.reconnectionCount = 3;
    settings.reconnectionTimeout = 1;
    settings.encoding = ServerEncoding::Utf8;
    return settings;
}

inline PoolSettings SettingsFor(const FtpServerFixture &server)
{
    return ServerSettings(server.Host(), server.Port(), server.User(), server.Password());
}

// A pool on the server, opened.
struct OpenPool
{
    explicit OpenPool(const PoolSettings &settings)
    {
        pool = FTPSessionPool::Create(&stop, log);
        pool->Open(settings);
    }
    explicit OpenPool(const FtpServerFixture &server)
        : OpenPool(SettingsFor(server))
    {}

    StopSignal stop;
    std::shared_ptr<CapturingLogSink> log = std::make_shared<CapturingLogSink>();
    std::shared_ptr<FTPSessionPool> pool;
};

// The command lines the server received after the first `skip`.
inline std::vector<std::string> CommandsAfter(const FtpServerFixture &server, size_t skip)
{
    const std::vector<std::string> all = server.ReceivedCommands();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(skip, all.size())),
                                    all.end());
}

inline size_t CountOf(const std::vector<std::string> &lines, const std::string &line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

template<class Fn>
SessionErrorCode CodeOf(Fn &&fn)
{
    try {
        fn();
    } catch (const FTPException &e) {
        return e.Code();
    }
    return -1;
}

// Remembers the pool state at every notification.
class StateRecorder : public PoolStateListener
{
public:
    explicit StateRecorder(const FTPSessionPool &pool)
        : pool_(pool)
    {}

    void OnPoolStateChanged() override
    {
        const PoolState state = pool_.State();
        // Notified under the lock: a waiter that wakes may destroy the recorder at once.
        std::lock_guard<std::mutex> lock(mutex_);
        states_.push_back(state);
        changed_.notify_all();
    }

    std::vector<PoolState> States() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return states_;
    }

    // Waits until the state has been reported `times` times in all.
    bool WaitFor(PoolState state, size_t times = 1,
                 std::chrono::milliseconds limit = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, limit, [&] {
            return static_cast<size_t>(std::count(states_.begin(), states_.end(), state)) >= times;
        });
    }

private:
    const FTPSessionPool &pool_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PoolState> states_;
};

// Upload bytes from memory; counts how often the upload started over.
class MemoryUploadSource : public UploadSource
{
public:
    explicit MemoryUploadSource(std::string bytes)
        : bytes_(std::move(bytes))
    {}
    size_t Read(char *buffer, size_t size) override
    {
        const size_t count = std::min(size, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, count);
        position_ += count;
        return count;
    }
    void Rewind() override
    {
        position_ = 0;
        ++rewinds;
    }
    int rewinds = 0;

private:
    std::string bytes_;
    size_t position_ = 0;
};

// Download bytes into memory.
class MemorySink : public DataSink
{
public:
    void Write(const char *bytes, size_t count) override { data.append(bytes, count); }
    void Finish() override { ++finished; }
    void Reset() override
    {
        data.clear();
        ++resets;
    }
    std::string data;
    int finished = 0;
    int resets = 0;
};

// Bytes that show where a transfer went wrong: every 8-byte block holds its own offset.
inline std::string PatternBytes(size_t size)
{
    std::string bytes;
    bytes.reserve(size + 8);
    for (size_t offset = 0; bytes.size() < size; offset += 8) {
        char block[9];
        std::snprintf(block, sizeof block, "%08zx", offset);
        bytes.append(block, 8);
    }
    bytes.resize(size);
    return bytes;
}

} // namespace pool
} // namespace mirsand::test
