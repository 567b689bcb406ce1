/*
 * Keeps one FTP session per allowed parallel connection for one server and lends them out one at a
 * time under a single mutex. Open clears the previous slots and builds new sessions that share one
 * connector. It then borrows session 0 to probe explicit TLS and to read the features and the
 * system type. Acquire and AcquireAfterClosing wrap a free slot in an FTPConnection, and Release
 * clears the slot's in-use flag. Sessions to close are marked under the lock and sent QUIT outside
 * it, by CloseAll or the maintenance thread, and closingEnded_ wakes whoever waits for those marks
 * to clear. UpdateState recomputes the summary state after each change and calls the listener
 * outside the lock.
 */
#include "ftp/FTPSessionPool.h"

#include "base/TickCount.h"
#include "ftp/FTPConnection.h"
#include "ftp/NetResultMapping.h"
#include "ftp/SessionErrorTable.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace mirsand {

namespace {

// Open clamps connectionCount to these bounds, so 0 gives 1 session and 25 gives 10.
constexpr uint32_t kMinSessions = 1;
constexpr uint32_t kMaxSessions = 10;
// Used only when the settings give port 0: implicit TLS gets 990, anything else 21.
constexpr uint32_t kDefaultPort = 21;
constexpr uint32_t kDefaultImplicitTlsPort = 990;

// Guards the program-wide anonymous login, which SetAnonymousLogin replaces while Open may read it
// on another thread.
std::mutex anonymousLoginMutex;
AnonymousLogin anonymousLogin;

// A default-constructed ProxySettings stands for a direct connection; SOCKS5 is built from the
// project's own proxy fields, and the program default is passed through as stored.
ProxySettings ChooseProxy(const PoolSettings &settings)
{
    switch (settings.proxyType) {
    case ProxyType::ProgramDefault:
        return settings.defaultProxy;
    case ProxyType::Socks5: {
        ProxySettings proxy;
        proxy.type = ProxyKind::Socks5;
        proxy.host = settings.proxyHostName;
        proxy.port = settings.proxyPort;
        proxy.userName = settings.proxyUserName;
        proxy.password = settings.proxyPassword;
        return proxy;
    }
    case ProxyType::Direct:
        break;
    }
    return ProxySettings{}; // direct, also for a value of no row
}

// Gives ConnectionOptions::activeMode: 1 for active data connections, 0 for passive.
int32_t ChooseActiveMode(const PoolSettings &settings)
{
    switch (settings.transferMode) {
    case TransferMode::ProgramDefault:
        return settings.defaultTransferMode == DataConnectionMode::Active ? 1 : 0;
    case TransferMode::Active:
        return 1;
    case TransferMode::Passive:
        break;
    }
    return 0; // passive, also for a value of no row
}

} // namespace

TextEncoding SessionEncoding(ServerEncoding encoding)
{
    return encoding == ServerEncoding::Utf8 ? kEncodingUtf8 : kEncodingAnsi;
}

void SetAnonymousLogin(const AnonymousLogin &login)
{
    std::lock_guard<std::mutex> lock(anonymousLoginMutex);
    anonymousLogin = login;
}

AnonymousLogin GetAnonymousLogin()
{
    std::lock_guard<std::mutex> lock(anonymousLoginMutex);
    return anonymousLogin;
}

// ConstructionKey is private, so only Create can build a pool, and always inside a shared_ptr,
// which LendFirstFree's shared_from_this needs.
std::shared_ptr<FTPSessionPool> FTPSessionPool::Create(StopSignal *userStop,
                                                       std::shared_ptr<SessionLogSink> logSink,
                                                       PoolIdleTimings timings)
{
    return std::make_shared<FTPSessionPool>(ConstructionKey{}, userStop, std::move(logSink),
                                            timings);
}

FTPSessionPool::FTPSessionPool(ConstructionKey, StopSignal *userStop,
                               std::shared_ptr<SessionLogSink> logSink, PoolIdleTimings timings)
    : userStop_(userStop)
    , logSink_(std::move(logSink))
    , timings_(timings)
{
    // The table is read by every session thread without a lock: build it before any exists.
    SessionErrorTable();
    // The thread captures this, so the destructor must stop and join it before the members go
    // away.
    maintenanceThread_ = std::thread([this] { CloseIdleSessions(); });
}

FTPSessionPool::~FTPSessionPool()
{
    // CloseAll waits for any goodbye the maintenance thread has started, and only then is that
    // thread stopped and joined.
    CloseAll();
    maintenanceStop_.Set();
    maintenanceThread_.join();
}

void FTPSessionPool::Open(const PoolSettings &settings)
{
    // CloseAll leaves lent sessions alone, which is why Open must be called while none is lent.
    CloseAll();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // The old sessions go; none may still be saying goodbye on another thread.
        closingEnded_.wait(lock, [this] { return !AnyClosing(); });
        // Everything learned about the previous server is forgotten, so the first connections to
        // the new one settle the encoding and learn the listing behaviour afresh.
        serverInfo_ = ServerInfo{};
        slots_.clear();
        settledEncoding_.reset();
        refusalLine_.clear();
        hiddenListing_.store(HiddenListing::Unknown);
        mlsdPath_.store(MlsdPathListing::Unknown);
        answersInOrder_.store(true);

        std::shared_ptr<Connector> connector;
        const NetResult result =
            CreateConnector(ChooseProxy(settings), settings.hostName, connector);
        if (result != kNetOk)
            throw FTPException(MapDataConnectionError(result, false));

        const bool implicitTls = settings.encryption == Encryption::Implicit;
        ConnectionSettings connection;
        connection.host = settings.hostName;
        // Example: port 0 with implicit TLS gives 990, while port 2121 is used as given whatever
        // the encryption.
        connection.port = static_cast<int32_t>(
            settings.port != 0 ? settings.port
                               : (implicitTls ? kDefaultImplicitTlsPort : kDefaultPort));
        if (settings.anonymous) {
            const AnonymousLogin login = GetAnonymousLogin();
            connection.user = login.userName;
            connection.password = login.password;
        } else {
            connection.user = settings.userName;
            connection.password = settings.password;
        }
        connection.encoding = SessionEncoding(settings.encoding);
        // PoolSettings holds seconds and the sessions get milliseconds, so 10 becomes 10000.
        connection.answerTimeout = settings.answerTimeout * 1000;

        const uint32_t count = std::clamp(settings.connectionCount, kMinSessions, kMaxSessions);
        for (uint32_t i = 0; i < count; ++i) {
            PoolSlot slot;
            slot.log = std::make_shared<SessionLogRef>();
            slot.log->sessionIndex = static_cast<int>(i);
            slot.log->sink = logSink_;
            // Every session shares the one connector and the owner's stop signal; sessions start
            // unconnected.
            slot.session = std::make_shared<FTPSession>(connector, slot.log, userStop_, connection);
            slots_.push_back(std::move(slot));
        }

        // The options are rebuilt on each Open; explicit TLS replaces kNoTls only after the probe
        // below succeeds.
        options_ = ConnectionOptions{};
        options_.securityMode =
            implicitTls ? ConnectionOptions::kImplicitTls : ConnectionOptions::kNoTls;
        options_.activeMode = ChooseActiveMode(settings);
        options_.reconnectionCount = settings.reconnectionCount;
        options_.reconnectionTimeout = settings.reconnectionTimeout;
        options_.useUtf8 = settings.utf8Feature;
        options_.sendClientInfo = settings.clientInfo;
    }

    // Every borrowing below takes the first free slot, so the probe, FEAT and SYST all run on
    // session 0, which stays connected and logged in. Nothing else holds a session now; only
    // the idle closing may be saying goodbye to one, and then the borrowing waits for it.
    const auto borrow = [this] {
        // AcquireAfterClosing is used because the idle closing may still be sending QUIT on
        // session 0; a null result is reported as an internal error.
        std::unique_ptr<FTPConnection> connection = AcquireAfterClosing();
        if (!connection)
            throw FTPException(kSessionInternalError);
        return connection;
    };
    if (settings.encryption == Encryption::Auto || settings.encryption == Encryption::Explicit) {
        std::string mechanism;
        std::optional<FTPException> refusal;
        {
            const std::unique_ptr<FTPConnection> connection = borrow();
            // TLS is tried first, and SSL only when the server did not accept AUTH TLS; the first
            // accepted word is kept for the connections.
            for (const char *word : {"TLS", "SSL"}) {
                if (connection->StartTls(word)) {
                    mechanism = word;
                    break;
                }
            }
            // The server's answer to the last AUTH says why.
            if (mechanism.empty())
                refusal = connection->Session().ReplyFailure(kSessionSecureConnectionError);
        }
        // The options are written under the lock because LendFirstFree copies them into each new
        // connection. With Auto encryption a refused probe keeps kNoTls and Open goes on in plain
        // text; with Explicit the stored refusal is thrown.
        if (!mechanism.empty()) {
            std::lock_guard<std::mutex> lock(mutex_);
            options_.securityMode = ConnectionOptions::kExplicitTls;
            options_.tlsMechanism = mechanism;
        } else if (settings.encryption == Encryption::Explicit) {
            throw *refusal;
        }
    }

    ServerInfo info;
    // Each borrow() returns a temporary that is destroyed at the end of its statement, giving
    // session 0 back before the next borrow.
    info.features = borrow()->GetFeatures();
    info.system = borrow()->GetSystemType();
    // serverInfo_ is published only after both queries succeed; if either throws, it stays the
    // empty ServerInfo set at the start.
    std::lock_guard<std::mutex> lock(mutex_);
    serverInfo_ = std::move(info);
}

// The caller holds mutex_. Slots are scanned in order, so the lowest free slot is lent; inUse is
// set only after the FTPConnection has been built.
std::unique_ptr<FTPConnection> FTPSessionPool::LendFirstFree()
{
    for (PoolSlot &slot : slots_) {
        if (slot.inUse || slot.closing || slot.retired)
            continue;
        auto connection = std::make_unique<FTPConnection>(shared_from_this(), options_,
                                                          slot.session, slot.log, serverInfo_);
        slot.inUse = true;
        return connection;
    }
    return nullptr;
}

bool FTPSessionPool::AnyClosing() const
{
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const PoolSlot &slot) { return slot.closing; });
}

// UpdateState runs after the lock is dropped because it takes the lock itself and must call the
// listener outside it.
std::unique_ptr<FTPConnection> FTPSessionPool::Acquire()
{
    std::unique_ptr<FTPConnection> connection;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connection = LendFirstFree();
    }
    if (connection)
        UpdateState();
    return connection;
}

std::unique_ptr<FTPConnection> FTPSessionPool::AcquireAfterClosing()
{
    std::unique_ptr<FTPConnection> connection;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // After every wake the loop tries to lend again, and it gives up with null once no slot
        // can be lent and no close is pending.
        while (!(connection = LendFirstFree()) && AnyClosing())
            closingEnded_.wait(lock);
    }
    if (connection)
        UpdateState();
    return connection;
}

void FTPSessionPool::Release(const std::shared_ptr<FTPSession> &session)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (PoolSlot &slot : slots_) {
            // Slots are matched by shared_ptr identity; a session of no slot matches nothing, but
            // the state is still recomputed.
            if (slot.session == session)
                slot.inUse = false;
        }
    }
    UpdateState();
}

bool FTPSessionPool::RetireRefusedSession(const std::shared_ptr<FTPSession> &session,
                                          const std::string &refusalLine)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Example: with three slots, if slot 1 gets a 421 while slot 0 is open, slot 1 is retired and
    // true is returned; if no other session is open, false.
    const bool othersOpen = std::any_of(slots_.begin(), slots_.end(), [&](const PoolSlot &slot) {
        return slot.session != session && !slot.retired && slot.session->IsOpen();
    });
    if (!othersOpen)
        return false;
    bool retired = false;
    for (PoolSlot &slot : slots_) {
        if (slot.session == session && !slot.retired) {
            slot.retired = true;
            retired = true;
        }
    }
    // Only the first reply that retired a slot is kept, until Open clears it.
    if (retired && refusalLine_.empty())
        refusalLine_ = refusalLine;
    return retired;
}

std::string FTPSessionPool::RefusalLine() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return refusalLine_;
}

void FTPSessionPool::CloseMarked(const std::vector<std::shared_ptr<FTPSession>> &sessions)
{
    // Every QUIT goes out before any reply is awaited: closing ten sessions of a server far
    // away then takes one round trip, not ten. The sessions log their own failures; whatever
    // else goes wrong, a session is given up all the same, and the marks must come off.
    std::vector<std::shared_ptr<FTPSession>> saidGoodbye;
    // Only sessions whose SendQuit returned true are waited on in the second pass; exceptions are
    // swallowed so that one failing session cannot leave its mark set.
    for (const std::shared_ptr<FTPSession> &session : sessions) {
        try {
            if (session->SendQuit())
                saidGoodbye.push_back(session);
        } catch (...) {
        }
    }
    for (const std::shared_ptr<FTPSession> &session : saidGoodbye) {
        try {
            session->FinishQuit();
        } catch (...) {
        }
    }
    {
        // The marks come off only after every goodbye has ended; waiters woken by the notify check
        // AnyClosing again.
        std::lock_guard<std::mutex> lock(mutex_);
        for (PoolSlot &slot : slots_) {
            if (std::find(sessions.begin(), sessions.end(), slot.session) != sessions.end())
                slot.closing = false;
        }
    }
    closingEnded_.notify_all();
}

void FTPSessionPool::CloseAll()
{
    std::vector<std::shared_ptr<FTPSession>> closing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (PoolSlot &slot : slots_) {
            // Slots that are lent, already being closed by another thread, or not connected are
            // skipped.
            if (slot.inUse || slot.closing || !slot.session->IsConnected())
                continue;
            slot.closing = true;
            closing.push_back(slot.session);
        }
    }
    CloseMarked(closing);
    {
        // Sessions the idle closing was saying goodbye to are closed too when this returns.
        std::unique_lock<std::mutex> lock(mutex_);
        // This also covers sessions the maintenance thread marked before this call.
        closingEnded_.wait(lock, [this] { return !AnyClosing(); });
    }
    UpdateState();
}

TextEncoding FTPSessionPool::SettleEncoding(TextEncoding spoken)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The first caller wins: if the first connection reports UTF-8, a later caller that negotiated
    // ANSI still gets UTF-8.
    if (!settledEncoding_)
        settledEncoding_ = spoken;
    return *settledEncoding_;
}

PoolState FTPSessionPool::State() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

size_t FTPSessionPool::SlotCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(),
                                             [](const PoolSlot &slot) { return !slot.retired; }));
}

void FTPSessionPool::UpdateState()
{
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Any lent slot gives InUse; otherwise any closing or connected slot gives Connected; with
        // none of these the state is NoSession.
        PoolState state = PoolState::NoSession;
        for (const PoolSlot &slot : slots_) {
            if (slot.inUse) {
                state = PoolState::InUse;
                break;
            }
            // A session being closed is connected until its closer says otherwise (and must
            // not be looked at meanwhile).
            if (slot.closing || slot.session->IsConnected())
                state = PoolState::Connected;
        }
        // The new state is stored under the lock, and the listener hears of it only when the state
        // changed.
        changed = state != state_;
        state_ = state;
    }
    PoolStateListener *listener = stateListener_.load();
    if (changed && listener != nullptr)
        listener->OnPoolStateChanged();
}

void FTPSessionPool::CloseIdleSessions()
{
    // Slots are scanned every checkInterval milliseconds; the loop ends once WaitFor returns true,
    // as after the destructor sets maintenanceStop_.
    while (!maintenanceStop_.WaitFor(static_cast<int32_t>(timings_.checkInterval))) {
        std::vector<std::shared_ptr<FTPSession>> closing;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const uint32_t now = GetTickCount();
            for (PoolSlot &slot : slots_) {
                if (slot.inUse || slot.closing || !slot.session->IsConnected())
                    continue;
                // Example: with idleLimit 15000, a free session last heard from 15001 ms ago is
                // marked for closing.
                if (now - slot.session->LastReceiveTick() > timings_.idleLimit) {
                    slot.closing = true;
                    closing.push_back(slot.session);
                }
            }
        }
        if (closing.empty())
            continue;
        CloseMarked(closing);
        // The state is recomputed only when this round closed something.
        UpdateState();
    }
}

} // namespace mirsand
