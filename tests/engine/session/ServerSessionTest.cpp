// The server session against pyftpdlib: what an upload tells of a server whose clock runs ahead,
// across uploads and openings; opening once, closing, dropping and opening again, and what its
// listener hears of each opening; one connection borrowed at a time.

#include "engine/session/ServerSession.h"

#include "base/StopSignal.h"
#include "engine/compare/SyncModel.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/project/Project.h"
#include "engine/server/SyncScope.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/LocalTreeLoader.h"
#include "engine/upload/UploadJob.h"
#include "ftp/FTPConnection.h"
#include "support/SiteSupport.h"
#include "support/TaskErrorOf.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace mirsand::test {
namespace {

// Compares the local site with the server as the session reads it and uploads what differs, as
// the console's run does.
void UploadChanges(ServerSession &session, const std::shared_ptr<Project> &project)
{
    LocalTreeLoader loader;
    loader.rootPath = project->settings.localRoot;
    const std::shared_ptr<LocalDirectoryNode> local = loader.Load();
    const std::string serverRoot = project->settings.remoteRoot;
    const std::shared_ptr<ServerDirectoryNode> server =
        session.LoadTree(std::make_shared<const SyncScope>(project), serverRoot, nullptr);
    const FileRules rules(project->excludePatterns, project->renameRules);
    const std::shared_ptr<DirectoryPlanItem> plan = BuildUploadPlan(BuildSyncModel(
        session.TimeInfo()->copyFileTimes, project->syncProperties, rules, local, server));
    ASSERT_TRUE(plan);
    UploadJob(session.Pool(), session.TimeInfo(), serverRoot, project->settings.localRoot, plan,
              nullptr, false)
        .Run();
}

// An upload's finding, as "minutes/correction".
std::string Finding(const ServerClockFinding &finding)
{
    return std::to_string(finding.minutes) + "/" + std::to_string(finding.correction);
}

struct Heard
{
    uint64_t opening;
    std::string what; // "pool <state>" or "time"
    std::shared_ptr<const ServerTimeInfo> copy{};
};

class RecordingListener final : public ServerSessionListener
{
public:
    void OnPoolStateChanged(uint64_t opening, PoolState state) override
    {
        std::lock_guard lock(mutex_);
        heard_.push_back({opening, "pool " + std::to_string(static_cast<int>(state))});
    }
    void OnServerTimeInfoChanged(uint64_t opening,
                                 std::shared_ptr<const ServerTimeInfo> copy) override
    {
        std::lock_guard lock(mutex_);
        heard_.push_back({opening, "time", std::move(copy)});
    }

    // What was heard since the last call.
    std::vector<Heard> Take()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(heard_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Heard> heard_;
};

std::vector<std::string> What(const std::vector<Heard> &heard)
{
    std::vector<std::string> list;
    for (const Heard &entry : heard)
        list.push_back(std::to_string(entry.opening) + ": " + entry.what);
    return list;
}

// The server's clock runs 7 minutes ahead and the project already corrects 2 of them. The first
// upload finds the other 5 and advises the correction that undoes all 7; the next upload reads
// with the difference and finds nothing new. A pool opened again while the record is kept (the
// tree in hand was read with the difference) finds nothing new either; a new opening without a
// record tells it again.
TEST(ServerSessionTest, ServerClockFoundOffIsToldOncePerRecord)
{
    PyServerSite s({.clockAheadSeconds = 7 * 60});
    s.project->settings.timeCorrection = -2;
    StopSignal stop;
    ServerSession session(s.project, &stop, nullptr);
    EXPECT_EQ(session.ClockDifference(), 0);
    EXPECT_EQ(Finding(session.ClockFoundOffSince(0)), "0/0"); // no record yet
    session.EnsureOpen(nullptr);

    const auto upload = [&](const std::string &name) {
        s.site.Write(name, name);
        const int32_t before = session.ClockDifference();
        UploadChanges(session, s.project);
        return Finding(session.ClockFoundOffSince(before));
    };
    EXPECT_EQ(upload("a.html"), "5/-7");
    EXPECT_EQ(session.ClockDifference(), 5);
    EXPECT_EQ(upload("b.html"), "0/-7");

    // The program settings changed: the pool goes, the record that read the tree stays.
    session.DropPool();
    EXPECT_EQ(session.ClockDifference(), 5);
    const int32_t kept = session.ClockDifference();
    session.EnsureOpen(nullptr);
    EXPECT_EQ(session.ClockDifference(), 0); // the new opening's own record
    s.site.Write("c.html", "c.html");
    UploadChanges(session, s.project);
    EXPECT_EQ(Finding(session.ClockFoundOffSince(kept)), "0/-7");

    // The server settings changed: both go, and the next opening finds the difference anew.
    session.DropPool();
    session.DropTimeInfo();
    EXPECT_EQ(session.ClockDifference(), 0);
    session.EnsureOpen(nullptr);
    EXPECT_EQ(upload("d.html"), "5/-7");
    EXPECT_EQ(ReadTextFile(s.www + "/d.html"), "d.html");
}

TEST(ServerSessionTest, OpensOnceClosesAndOpensAgainAfterADrop)
{
    PyFtpServer server = PyFtpServer::Start();
    const std::shared_ptr<Project> project = MakeServerProject(server, "");
    StopSignal stop;
    RecordingListener listener;
    ServerSession session(project, &stop, nullptr);
    session.SetListener(&listener);
    EXPECT_FALSE(session.HasPool());
    EXPECT_EQ(session.PoolOpening(), 0u);

    // The pool's state and then the record, both of the first opening; a second call opens
    // nothing.
    session.EnsureOpen(nullptr);
    session.EnsureOpen(nullptr);
    EXPECT_EQ(CommandsWithVerb(server, "USER").size(), 1u);
    std::vector<Heard> heard = listener.Take();
    EXPECT_EQ(What(heard), (std::vector<std::string>{"1: pool 1", "1: time"}));
    ASSERT_TRUE(heard.back().copy);
    EXPECT_NE(heard.back().copy, session.TimeInfo()); // a copy, not the record
    EXPECT_EQ(heard.back().copy->listener, nullptr);
    EXPECT_EQ(session.PoolOpening(), 1u);
    EXPECT_TRUE(session.PoolIsHeard(1));
    EXPECT_TRUE(session.TimeInfoIsHeard(1));
    EXPECT_FALSE(session.PoolIsHeard(0));

    // A close says goodbye and keeps the pool; the next command logs in again.
    session.CloseAll();
    EXPECT_EQ(server.ReceivedCommands().back(), "QUIT");
    EXPECT_TRUE(session.HasPool());
    EXPECT_EQ(What(listener.Take()), (std::vector<std::string>{"1: pool 0"}));
    session.LoadTree(std::make_shared<const SyncScope>(project), "/", nullptr);
    // The load logs in every connection of the pool.
    const size_t connections = project->settings.connectionCount;
    EXPECT_EQ(CommandsWithVerb(server, "USER").size(), 1 + connections);
    session.CloseAll();
    listener.Take();

    // Dropping the pool keeps the record, which is still heard; the pool's reports are not.
    const std::shared_ptr<ServerTimeInfo> firstRecord = session.TimeInfo();
    session.DropPool();
    EXPECT_FALSE(session.HasPool());
    EXPECT_EQ(session.TimeInfo(), firstRecord);
    EXPECT_FALSE(session.PoolIsHeard(1));
    EXPECT_TRUE(session.TimeInfoIsHeard(1));
    EXPECT_EQ(session.PoolOpening(), 0u);

    // The next opening replaces the record: the old one is heard no more.
    session.EnsureOpen(nullptr);
    EXPECT_EQ(CommandsWithVerb(server, "USER").size(), 2 + connections);
    EXPECT_EQ(What(listener.Take()), (std::vector<std::string>{"2: pool 1", "2: time"}));
    EXPECT_NE(session.TimeInfo(), firstRecord);
    EXPECT_EQ(firstRecord->listener, nullptr);
    EXPECT_FALSE(session.TimeInfoIsHeard(1));
    EXPECT_TRUE(session.TimeInfoIsHeard(2));

    session.DropTimeInfo();
    EXPECT_FALSE(session.TimeInfo());
    EXPECT_FALSE(session.TimeInfoIsHeard(2));
    EXPECT_TRUE(session.PoolIsHeard(2));
    session.DropPool();
    EXPECT_EQ(server.ReceivedCommands().back(), "QUIT"); // the released pool says goodbye
    EXPECT_TRUE(listener.Take().empty());
}

// A pool that cannot open, or a project whose time handling the server cannot serve, leaves
// nothing behind and is heard by nobody; the next command tries again from scratch.
TEST(ServerSessionTest, FailedOpeningKeepsNothing)
{
    // LIST only, no MLST facts, no MDTM: an automatic zone cannot be found.
    PyFtpServer server =
        PyFtpServer::Start({.feat = std::vector<std::string>{" SIZE"}, .mdtm = false});
    struct FailureCase
    {
        const char *name;
        bool wrongPassword;
        uint32_t code;
    };
    for (const FailureCase &c :
         {FailureCase{"wrong password", true, kTaskErrorUserNameOrPassword},
          FailureCase{"zone not detectable", false, kTaskErrorTimeZoneNotDetected}}) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Project> project = MakeServerProject(server, "");
        if (c.wrongPassword)
            project->settings.password = "wrong";
        StopSignal stop;
        RecordingListener listener;
        ServerSession session(project, &stop, nullptr);
        session.SetListener(&listener);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const size_t logins = CommandsWithVerb(server, "USER").size();
            EXPECT_EQ(TaskErrorOf([&] { session.EnsureOpen(nullptr); }), c.code);
            EXPECT_EQ(CommandsWithVerb(server, "USER").size(), logins + 1);
            EXPECT_FALSE(session.HasPool());
            EXPECT_FALSE(session.TimeInfo());
            EXPECT_EQ(session.PoolOpening(), 0u);
            EXPECT_TRUE(listener.Take().empty());
        }
    }
}

TEST(ServerSessionTest, BorrowsOneConnectionAtATime)
{
    PyFtpServer server = PyFtpServer::Start();
    const std::shared_ptr<Project> project = MakeServerProject(server, "");
    project->settings.connectionCount = 1;
    StopSignal stop;
    ServerSession session(project, &stop, nullptr);
    // Nothing to borrow from before the session opens.
    EXPECT_EQ(TaskErrorOf([&] { session.BorrowConnection(); }), kTaskErrorInternal);
    session.EnsureOpen(nullptr);
    {
        const std::unique_ptr<FTPConnection> held = session.BorrowConnection();
        ASSERT_TRUE(held);
        try {
            session.BorrowConnection();
            ADD_FAILURE() << "a second connection was lent";
        } catch (const TaskFTPException &failure) {
            EXPECT_EQ(failure.code, kTaskErrorInternal);
            EXPECT_EQ(failure.cause, "no free connection");
        }
    }
    EXPECT_TRUE(session.BorrowConnection());
}

} // namespace
} // namespace mirsand::test
