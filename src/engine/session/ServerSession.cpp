/*
 * Opens the session pool and reads its time record together in EnsureOpen, then hooks a Reporter
 * to each so that their changes reach the session's listener tagged with the opening's number.
 * Later calls reach the pool through RequirePool, which throws until a pool is open. DropPool and
 * DropTimeInfo detach each reporter before releasing what it hears, and set the live opening to 0,
 * so that PoolIsHeard and TimeInfoIsHeard reject reports still on their way.
 */
#include "engine/session/ServerSession.h"

#include "engine/project/Project.h"
#include "engine/server/ServerTreeLoadJob.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/PoolOpening.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/upload/ServerNameEncoding.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPSessionPool.h"

namespace mirsand {

// Hears one pool or one record and tells the session's listener, naming the opening it belongs
// to, on the thread that made the change.
class ServerSession::Reporter final : public PoolStateListener, public ServerTimeInfoListener
{
public:
    // EnsureOpen passes either a pool or a record and null for the other, so the handler for the
    // other kind returns without reporting.
    Reporter(ServerSessionListener &listener, uint64_t opening, const FTPSessionPool *pool,
             const ServerTimeInfo *record)
        : listener_(listener)
        , opening_(opening)
        , pool_(pool)
        , record_(record)
    {}

    void OnPoolStateChanged() override
    {
        if (pool_)
            listener_.OnPoolStateChanged(opening_, pool_->State());
    }

    void OnServerTimeInfoChanged() override
    {
        if (!record_)
            return;
        // The listener gets a copy it may keep after the record changes or is dropped; clearing
        // the copy's listener stops it reporting through this reporter.
        auto copy = std::make_shared<ServerTimeInfo>(*record_);
        copy->listener = nullptr;
        listener_.OnServerTimeInfoChanged(opening_, std::move(copy));
    }

private:
    ServerSessionListener &listener_;
    uint64_t opening_;
    const FTPSessionPool *pool_;   // null for a record's reporter
    const ServerTimeInfo *record_; // null for a pool's reporter
};

ServerSession::ServerSession(std::shared_ptr<const Project> project, StopSignal *stop,
                             std::shared_ptr<SessionLogSink> logSink)
    : project_(std::move(project))
    , stop_(stop)
    , logSink_(std::move(logSink))
{}

ServerSession::~ServerSession()
{
    DropPool();
    DropTimeInfo();
}

void ServerSession::EnsureOpen(ProgressObserver *observer)
{
    if (pool_)
        return;
    // Until both are stored nothing hears the new pool: a failure leaves no trace but the log.
    std::shared_ptr<FTPSessionPool> pool = FTPSessionPool::Create(stop_, logSink_);
    // Either step may throw; nothing is stored yet, so the session stays closed and the new pool
    // is released with the local pointer.
    OpenSessionPool(*pool, project_->settings, CurrentProgramSettings(), observer);
    std::shared_ptr<ServerTimeInfo> record = CheckServerTime(*pool, project_->settings);

    // Numbers start at 1, so 0 can mean no opening; after a second opening (2), a report tagged 1
    // fails PoolIsHeard.
    const uint64_t opening = ++lastOpening_;
    std::unique_ptr<Reporter> poolReporter;
    std::unique_ptr<Reporter> timeReporter;
    if (listener_) {
        poolReporter = std::make_unique<Reporter>(*listener_, opening, pool.get(), nullptr);
        timeReporter = std::make_unique<Reporter>(*listener_, opening, nullptr, record.get());
    }
    // A record kept from an earlier pool is replaced: its listener goes first.
    if (timeInfo_)
        timeInfo_->listener = nullptr;

    pool_ = pool;
    poolReporter_ = std::move(poolReporter);
    // The opening is marked live before the reporter is attached and first called, so the first
    // state report is already heard.
    livePool_ = opening;
    if (poolReporter_) {
        pool->SetStateListener(poolReporter_.get());
        poolReporter_->OnPoolStateChanged();
    }

    timeInfo_ = record;
    timeReporter_ = std::move(timeReporter);
    liveTimeInfo_ = opening;
    if (timeReporter_) {
        // Attached only after the record is stored and marked live, so its first report is heard.
        record->listener = timeReporter_.get();
        timeReporter_->OnServerTimeInfoChanged();
    }
}

FTPSessionPool &ServerSession::RequirePool() const
{
    if (!pool_) {
        TaskFTPException failure(kTaskErrorInternal);
        failure.cause = "the server session is not open";
        throw failure;
    }
    return *pool_;
}

std::shared_ptr<ServerDirectoryNode>
ServerSession::LoadTree(const std::shared_ptr<const SyncScope> &scope,
                        const std::string &serverRoot, ProgressObserver *observer)
{
    std::shared_ptr<ServerDirectoryNode> root = MakeServerDirectoryNode();
    // The new root is both the only start directory and the result root, so the load fails when
    // the root itself cannot be listed.
    ListDirectories({root}, root, scope, serverRoot, observer);
    return root;
}

void ServerSession::ListDirectories(
    const std::vector<std::shared_ptr<ServerDirectoryNode>> &startDirectories,
    const std::shared_ptr<ServerDirectoryNode> &resultRoot,
    const std::shared_ptr<const SyncScope> &scope, const std::string &serverRoot,
    ProgressObserver *observer)
{
    // Throws before any job is built when EnsureOpen has not run.
    RequirePool();
    ServerTreeLoadJob(pool_, timeInfo_, startDirectories, scope, serverRoot, resultRoot, observer)
        .Run();
}

bool ServerSession::NamesLookUtf8(const ServerDirectoryNode &root)
{
    // Only a pool reading names as ANSI can have misread UTF-8 names; otherwise the tree's names
    // are not looked at.
    return PoolNameEncoding(RequirePool()) == kEncodingAnsi && ServerNamesLookUtf8(root);
}

std::string ServerSession::RefusalLine() const
{
    return RequirePool().RefusalLine();
}

size_t ServerSession::SlotCount() const
{
    return RequirePool().SlotCount();
}

std::unique_ptr<FTPConnection> ServerSession::BorrowConnection()
{
    std::unique_ptr<FTPConnection> connection = RequirePool().AcquireAfterClosing();
    // A null connection means every session is lent out.
    if (!connection) {
        TaskFTPException failure(kTaskErrorInternal);
        failure.cause = "no free connection";
        throw failure;
    }
    return connection;
}

int32_t ServerSession::ClockDifference() const
{
    return timeInfo_ ? timeInfo_->clockDifference : 0;
}

ServerClockFinding ServerSession::ClockFoundOffSince(int32_t differenceBefore) const
{
    // Without a record no difference is known, so the finding is empty.
    if (!timeInfo_)
        return {};
    return FindServerClockChange(*timeInfo_, differenceBefore, project_->settings.timeCorrection);
}

void ServerSession::CloseAll()
{
    if (pool_)
        pool_->CloseAll();
}

void ServerSession::DropPool()
{
    if (pool_) {
        // Released here: the pool's destructor joins its maintenance thread, so its reporter
        // is called no more once it goes.
        pool_->SetStateListener(nullptr);
        pool_.reset();
    }
    // The reporter is freed only after the pool no longer holds it.
    livePool_ = 0;
    poolReporter_.reset();
}

void ServerSession::DropTimeInfo()
{
    // Set to 0 before the record goes, so a report still on its way is refused by TimeInfoIsHeard.
    liveTimeInfo_ = 0;
    if (timeInfo_) {
        timeInfo_->listener = nullptr;
        timeInfo_.reset();
    }
    timeReporter_.reset();
}

bool ServerSession::PoolIsHeard(uint64_t opening) const
{
    // Opening 0 is never heard, since it stands for no live pool.
    return opening != 0 && opening == livePool_.load();
}

bool ServerSession::TimeInfoIsHeard(uint64_t opening) const
{
    return opening != 0 && opening == liveTimeInfo_.load();
}

} // namespace mirsand
