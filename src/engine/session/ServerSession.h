#pragma once

// One open project's way to its server, the same for the console and the windowed program: the
// session pool and the record of how the server's times are read (made together, the first time
// a command needs the server), what the sessions learned of the server (the encoding its names
// are read through, the connections it refused), the loading of its tree, and what an upload
// found of its clock. The programs show what it learns; they open, list and close through it.
//
// Threads. The pool and the record are made by EnsureOpen on the thread of the command that
// first needs them, and dropped by the owner; a caller never makes or drops them while another
// thread works with them (the windowed program runs every server command on one worker while
// its UI thread runs the progress dialog's loop; the console loads the server tree on one
// thread while its main thread walks the local tree, and joins it before it reads the result).
// What the pool and the record report from the threads that change them reaches the listener,
// each report naming the opening it belongs to; an opening that was dropped since is heard no
// more (PoolIsHeard, TimeInfoIsHeard), so a report still on its way from it can be told apart.

#include "engine/server/ServerTime.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/PoolStateListener.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class FTPConnection;
class FTPSessionPool;
class ProgressObserver;
class SessionLogSink;
class StopSignal;
class SyncScope;
struct Project;

// Hears the session's pool and record, on the thread that changed them; it must never wait for
// another thread (the windowed program queues what it hears for its UI thread). Never told of
// an opening that failed.
class ServerSessionListener
{
public:
    virtual ~ServerSessionListener() = default;
    virtual void OnPoolStateChanged(uint64_t opening, PoolState state) = 0;
    // copy: the record as it is now, without its listener.
    virtual void OnServerTimeInfoChanged(uint64_t opening,
                                         std::shared_ptr<const ServerTimeInfo> copy) = 0;
};

class ServerSession
{
public:
    // project: its server and time settings are read by each opening, its time correction
    // when an upload found the server's clock off. stop (not owned): watched by every session
    // of the pool and by the jobs over it. logSink may be empty (the console keeps no log).
    ServerSession(std::shared_ptr<const Project> project, StopSignal *stop,
                  std::shared_ptr<SessionLogSink> logSink);
    // Drops the pool and the record (DropPool, DropTimeInfo): no report comes after it.
    ~ServerSession();
    ServerSession(const ServerSession &) = delete;
    ServerSession &operator=(const ServerSession &) = delete;

    // Not owned; may be null. Set before the first EnsureOpen.
    void SetListener(ServerSessionListener *listener) { listener_ = listener; }

    // Makes and opens the pool and reads the server's time handling (CheckServerTime), when no
    // pool is open yet; the observer (may be null) sees the connecting step. A record kept from
    // an earlier opening is replaced. The listener then hears the pool's state and the record,
    // in that order. Throws TaskFTPException when the pool cannot be opened or the project's
    // time handling is refused; then nothing is kept and nothing is reported.
    void EnsureOpen(ProgressObserver *observer);
    bool HasPool() const { return pool_ != nullptr; }
    // Null until EnsureOpen; for the jobs and operations that run over them.
    const std::shared_ptr<FTPSessionPool> &Pool() const { return pool_; }
    const std::shared_ptr<ServerTimeInfo> &TimeInfo() const { return timeInfo_; }

    // The server tree in the scope, below the server root, listed into a new root (observer may
    // be null). Throws TaskFTPException; the tree of a failed load is never returned.
    std::shared_ptr<ServerDirectoryNode> LoadTree(const std::shared_ptr<const SyncScope> &scope,
                                                  const std::string &serverRoot,
                                                  ProgressObserver *observer);
    // Lists the start directories (and what the scope takes in below them) into their nodes;
    // resultRoot is the directory whose listing decides success (ServerTreeLoadJob).
    void ListDirectories(const std::vector<std::shared_ptr<ServerDirectoryNode>> &startDirectories,
                         const std::shared_ptr<ServerDirectoryNode> &resultRoot,
                         const std::shared_ptr<const SyncScope> &scope,
                         const std::string &serverRoot, ProgressObserver *observer);

    // What the sessions learned of the server. Whether the names of a tree loaded through the
    // session were probably misread: the sessions read them through Windows-1252 and some look
    // written in UTF-8. Asks a session (between jobs); throws TaskFTPException.
    bool NamesLookUtf8(const ServerDirectoryNode &root);
    // The server's reply that made the pool lend fewer connections than the project asks for
    // (empty: none), and how many it lends now.
    std::string RefusalLine() const;
    size_t SlotCount() const;
    // One session for an operation that needs a single connection, lent until the connection
    // is destroyed. Throws TaskFTPException (internal error) when every session is lent out.
    std::unique_ptr<FTPConnection> BorrowConnection();

    // The server's clock. Before an upload, the minutes by which the server's times were known
    // off (what the tree in hand was read with; 0 without a record); after it, what the upload
    // found beyond that, and the "timeCorrection" that undoes all of it. A finding of 0 minutes
    // is nothing new; any other means the server's times were read off by that much, so the
    // tree is read again (it lists with the difference now).
    int32_t ClockDifference() const;
    ServerClockFinding ClockFoundOffSince(int32_t differenceBefore) const;

    // QUIT on every connected session (none without a pool); they reconnect on their next use.
    // Call it while no connection is lent out.
    void CloseAll();
    // Releases the pool (its maintenance thread ends with it) and hears it no more; the record
    // stays. Call it on a thread that may wait for the goodbye of sessions being closed.
    void DropPool();
    // Releases the record and hears it no more.
    void DropTimeInfo();

    // The opening whose pool is open, 0 for none; whether a report of an opening is still heard.
    uint64_t PoolOpening() const { return livePool_.load(); }
    bool PoolIsHeard(uint64_t opening) const;
    bool TimeInfoIsHeard(uint64_t opening) const;

private:
    class Reporter;

    // The open pool; throws TaskFTPException (internal error) before EnsureOpen.
    FTPSessionPool &RequirePool() const;

    std::shared_ptr<const Project> project_;
    StopSignal *stop_; // not owned
    std::shared_ptr<SessionLogSink> logSink_;
    ServerSessionListener *listener_ = nullptr; // not owned
    std::shared_ptr<FTPSessionPool> pool_;
    std::shared_ptr<ServerTimeInfo> timeInfo_;
    // The listeners of the pool and of the record; each is detached before what it listens to
    // is released, and lives until then.
    std::unique_ptr<Reporter> poolReporter_;
    std::unique_ptr<Reporter> timeReporter_;
    // Which pool and which record may still be heard: the number of the opening that made
    // them, 0 for none. Written by EnsureOpen and the drops, read by any thread.
    std::atomic<uint64_t> livePool_{0};
    std::atomic<uint64_t> liveTimeInfo_{0};
    std::atomic<uint64_t> lastOpening_{0};
};

} // namespace mirsand
