#pragma once

// The FTP sessions of one open project: one per allowed parallel connection, all sharing one
// connector (direct or SOCKS5, with one TLS context). Open builds them, finds out whether the
// server speaks explicit TLS and reads its features and system type once; afterwards callers
// borrow sessions one at a time through Acquire, each wrapped in an FTPConnection that gives it
// back when destroyed. Borrowing never waits. A maintenance thread closes sessions idle for
// too long, and a listener hears every change of the summary state.
//
// Lock order: a caller's lock (the task queue's) before the pool's. The pool never waits on
// the network under its lock: a session to close is marked as closing under the lock and says
// goodbye (QUIT, up to 5 s) outside it, so borrowing, returning and asking for the state go on
// meanwhile; a session being closed is lent to nobody. The listener is never called under the
// lock.

#include "base/StopSignal.h"
#include "ftp/ConnectionChoices.h"
#include "ftp/ConnectionOptions.h"
#include "ftp/ConnectionSettings.h"
#include "ftp/FTPSession.h"
#include "ftp/PoolStateListener.h"
#include "ftp/ServerInfo.h"
#include "ftp/SessionLogSink.h"
#include "ftp/net/Connector.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mirsand {

class FTPConnection;

// What opening a pool needs of the project's settings and of the program-wide defaults, in the
// same types the project and the program settings hold.
struct PoolSettings
{
    std::string hostName;
    Encryption encryption = Encryption::Auto;
    bool anonymous = true; // log in with the anonymous login (SetAnonymousLogin)
    std::string userName;
    std::string password;
    uint32_t connectionCount = 3;     // 1..10 sessions
    uint32_t port = 0;                // 0: 990 with implicit TLS, else 21
    TransferMode transferMode = TransferMode::ProgramDefault;
    uint32_t answerTimeout = 10;      // seconds
    uint32_t reconnectionCount = 3;   // total tries of an operation
    uint32_t reconnectionTimeout = 5; // seconds between tries
    ServerEncoding encoding = ServerEncoding::WindowsDefault;
    bool utf8Feature = true;
    bool clientInfo = false;
    ProxyType proxyType = ProxyType::ProgramDefault; // Socks5: the proxy below
    std::string proxyHostName;
    uint32_t proxyPort = 1080;
    std::string proxyUserName;
    std::string proxyPassword;

    // The program-wide defaults used where the project says "program default".
    DataConnectionMode defaultTransferMode = DataConnectionMode::Passive;
    ProxySettings defaultProxy;
};

// The session encoding of a project's start encoding; kEncodingAnsi for a value of no row.
TextEncoding SessionEncoding(ServerEncoding encoding);

// The user name and password of anonymous logins: program-wide, set at start-up.
struct AnonymousLogin
{
    std::string userName = "anonymous";
    std::string password = "Wander@";
};
void SetAnonymousLogin(const AnonymousLogin &login);
AnonymousLogin GetAnonymousLogin();

// How often the pool's maintenance thread looks for idle sessions, and how long a free session
// may stay quiet before it is closed (milliseconds).
struct PoolIdleTimings
{
    uint32_t checkInterval = 1000;
    uint32_t idleLimit = 15000;
};

// Whether the pool's server lists hidden entries when LIST is given "-a": unknown until the
// first LIST of the pool, then known for the pool's life.
enum class HiddenListing
{
    Unknown,
    Works,   // "LIST -a" is sent
    Refused, // the server refused the option or took it for a name: plain LIST
};

// Whether the pool's server lists the directory that MLSD's argument names: unknown until the
// first MLSD with a path, then known for the pool's life.
enum class MlsdPathListing
{
    Unknown,
    Works,   // "MLSD <path>", without a CWD first
    Refused, // the server refused the argument: CWD, then plain MLSD
};

class FTPSessionPool : public std::enable_shared_from_this<FTPSessionPool>
{
    struct ConstructionKey
    {
    };

public:
    // userStop (not owned, may be null) is the owner's stop signal: every session watches it and
    // it cuts the pause before a retry short. logSink may be empty (the console keeps no log).
    static std::shared_ptr<FTPSessionPool> Create(StopSignal *userStop,
                                                  std::shared_ptr<SessionLogSink> logSink,
                                                  PoolIdleTimings timings = {});
    FTPSessionPool(ConstructionKey, StopSignal *userStop, std::shared_ptr<SessionLogSink> logSink,
                   PoolIdleTimings timings);
    virtual ~FTPSessionPool();
    FTPSessionPool(const FTPSessionPool &) = delete;
    FTPSessionPool &operator=(const FTPSessionPool &) = delete;

    // (Re)builds the pool: a connector for the proxy choice, one unconnected session per
    // connection, the options; then, on session 0, the TLS probe (auto and explicit encryption),
    // FEAT and SYST. Throws FTPException: a failed connector (3, 6, 0), 28 when explicit TLS is
    // refused, and whatever the probe, FEAT and SYST fail with after their retries. Call it
    // while no connection is lent out.
    void Open(const PoolSettings &settings);

    // The first free session, lent until the connection is destroyed; nothing when every
    // session is lent out or being closed. Never waits.
    std::unique_ptr<FTPConnection> Acquire();
    // The same for a caller that needs a session now and holds no other lock: when the only
    // free sessions are being closed, waits until their goodbye has ended (each at most the QUIT
    // time-out) instead of returning nothing. Nothing only when every session is lent out.
    std::unique_ptr<FTPConnection> AcquireAfterClosing();
    // Gives a lent session back (FTPConnection's destructor). A session of no slot changes
    // nothing.
    virtual void Release(const std::shared_ptr<FTPSession> &session);
    // The server refused this session's connection (421 at the greeting). While another
    // session of the pool is open, that is the server's limit of connections per client: the
    // session's slot is lent no more (SlotCount counts it no longer) until the pool opens again,
    // and true is returned; refusalLine is kept as the first such reply. With no other session
    // open the refusal is the server's answer to us all: false, nothing changes.
    bool RetireRefusedSession(const std::shared_ptr<FTPSession> &session,
                              const std::string &refusalLine);
    // The first reply that made RetireRefusedSession retire a slot; empty when none did.
    std::string RefusalLine() const;
    // QUIT on every connected session; they reconnect on their next use. Returns when every
    // session that is not lent out is closed, also those the idle closing was saying goodbye
    // to. Call it while no connection is lent out (a lent session is left alone).
    void CloseAll();

    // Stored by the owner (not owned; null for none); read by every thread that changes the
    // state.
    void SetStateListener(PoolStateListener *listener) { stateListener_.store(listener); }
    PoolState State() const;

    // What Open learned and decided; read after Open, while nothing changes them.
    const ServerInfo &Info() const { return serverInfo_; }
    const ConnectionOptions &Options() const { return options_; }
    // The slots that may still be lent: every session's, less those retired.
    size_t SlotCount() const;
    StopSignal *UserStop() const { return userStop_; }

    // The encoding every connection of the pool must speak before it sends or reads a name: the
    // one the first connection to finish its UTF-8 negotiation speaks. Returns it; the first
    // caller after Open sets it to `spoken`.
    TextEncoding SettleEncoding(TextEncoding spoken);
    // How LIST asks for hidden entries on this server; learned by the connections' first LIST.
    HiddenListing HiddenEntries() const { return hiddenListing_.load(); }
    void SetHiddenEntries(HiddenListing listing) { hiddenListing_.store(listing); }
    // How MLSD names its directory on this server; learned by the connections' first MLSD.
    MlsdPathListing MlsdPath() const { return mlsdPath_.load(); }
    void SetMlsdPath(MlsdPathListing listing) { mlsdPath_.store(listing); }
    // Whether commands may be sent ahead of their replies on this server: until one of its
    // connections answered them out of step (RepliesOutOfStep), then no more for the pool's life.
    bool AnswersInOrder() const { return answersInOrder_.load(); }
    void SetAnswersOneAtATime() { answersInOrder_.store(false); }

private:
    struct PoolSlot
    {
        bool inUse = false;
        // Its session is saying goodbye outside the lock, on the thread that marked it: nobody
        // else touches the session until the mark is gone.
        bool closing = false;
        // The server refused the session's connection while others were open: lent no more.
        bool retired = false;
        std::shared_ptr<FTPSession> session;
        std::shared_ptr<SessionLogRef> log; // the session's own reference, for the retry lines
    };

    // With the lock held: the first slot that is free and not being closed, lent out.
    std::unique_ptr<FTPConnection> LendFirstFree();
    bool AnyClosing() const;
    // Says goodbye to the sessions of the slots marked as closing by the caller (without the
    // lock), then takes the marks off and wakes those waiting for a close to end.
    void CloseMarked(const std::vector<std::shared_ptr<FTPSession>> &sessions);
    void UpdateState();
    void CloseIdleSessions();

    StopSignal *userStop_; // not owned; the owner's
    std::shared_ptr<SessionLogSink> logSink_;
    std::atomic<PoolStateListener *> stateListener_{nullptr}; // not owned
    ServerInfo serverInfo_;
    ConnectionOptions options_;
    PoolIdleTimings timings_;
    std::atomic<HiddenListing> hiddenListing_{HiddenListing::Unknown};
    std::atomic<MlsdPathListing> mlsdPath_{MlsdPathListing::Unknown};
    std::atomic<bool> answersInOrder_{true};

    mutable std::mutex mutex_; // guards slots_, their flags, state_ and settledEncoding_
    std::condition_variable closingEnded_; // a session's goodbye has ended
    PoolState state_ = PoolState::NoSession;
    std::vector<PoolSlot> slots_;
    std::optional<TextEncoding> settledEncoding_; // none until a connection negotiated
    std::string refusalLine_;                     // guarded by mutex_

    StopSignal maintenanceStop_; // raised only by the destructor
    std::thread maintenanceThread_;
};

} // namespace mirsand
