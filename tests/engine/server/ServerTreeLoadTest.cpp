// Server trees listed from real servers through the pool and the task queue: nested
// directories, refused directories and a refused root, links, the sync scope, and MDTM only
// where the listed precision demands it.

#include "engine/server/FileTimeTask.h"
#include "engine/server/ListDirectoryTask.h"
#include "engine/server/ServerTreeTestSupport.h"
#include "engine/tasks/TaskException.h"
#include "ftp/ProgressObserver.h"
#include "support/ProftpdServer.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace mirsand::test {
namespace {

FileTime Recent(int minutesAgo)
{
    const FileTime now = CurrentFileTime() / kFileTimeUnitsPerSecond * kFileTimeUnitsPerSecond;
    return now - static_cast<FileTime>(minutesAgo) * kFileTimeUnitsPerMinute;
}

const FileTime kOld = UtcTime(2018, 2, 3, 4, 5, 6);

// The account proftpd's and pure-ftpd's test logins run as.
constexpr int kServerNobody = 65534;

// site/, site/css/, site/img/icons/, docs/ with a few files; two of them old enough that "ls"
// shows their date only.
void MakeSite(DiskTree &disk)
{
    disk.File("index.html", 100, Recent(10));
    disk.Directory("site");
    disk.File("site/a.html", 11, Recent(20));
    disk.File("site/old.html", 12, kOld);
    disk.Directory("site/css");
    disk.File("site/css/main.css", 13, Recent(30));
    disk.Directory("site/img");
    disk.Directory("site/img/icons");
    disk.File("site/img/icons/x.png", 14, kOld + 60 * kFileTimeUnitsPerSecond);
    disk.Directory("docs");
    disk.Directory("empty");
}

const std::vector<std::string> kSiteTree = {
    "index.html 100",          "site/ listed",         "site/a.html 11",   "site/old.html 12",
    "site/css/ listed",        "site/css/main.css 13", "site/img/ listed", "site/img/icons/ listed",
    "site/img/icons/x.png 14", "docs/ listed",         "empty/ listed"};

TEST(ServerTreeLoadTest, NestedDirectoriesFromMlsd)
{
    PyFtpServer server = PyFtpServer::Start();
    DiskTree disk(server.Root());
    MakeSite(disk);
    std::shared_ptr<Project> project = ProjectFor(server, 3);
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceMlsd);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);
    EXPECT_TRUE(root->listed);
    EXPECT_EQ(Sorted(DescribeTree(*root)), Sorted(kSiteTree));
    // MLSD gives every time to the second: no MDTM at all, one MLSD per directory.
    EXPECT_EQ(CountCommands(server, "MDTM"), 0u);
    EXPECT_EQ(CountCommands(server, "MLSD"), 7u);
    auto old = FindFile(*root, "site/old.html");
    EXPECT_EQ(old->exactTime, kOld);
    EXPECT_EQ(old->effectiveTime, kOld);
    EXPECT_EQ(old->timePrecision, 0);
}

// A load starts with one listing; the pool's other connections log in meanwhile, so that the
// listings of the subdirectories find them ready. They list nothing of their own.
TEST(ServerTreeLoadTest, OtherConnectionsLogInDuringTheFirstListing)
{
    PyFtpServer server = PyFtpServer::Start();
    DiskTree disk(server.Root());
    disk.File("index.html", 100, Recent(10));
    std::shared_ptr<Project> project = ProjectFor(server, 3);
    ServerSide side;
    side.Open(*project);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);
    EXPECT_EQ(DescribeTree(*root), std::vector<std::string>{"index.html 100"});
    std::set<int> loggedIn;
    for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
        if (command.line.rfind("PASS ", 0) == 0)
            loggedIn.insert(command.connection);
    }
    EXPECT_EQ(loggedIn.size(), 3u);
    EXPECT_EQ(CountCommands(server, "MLSD"), 1u);
}

// The login of another connection, ahead of its work, is refused once (530 to its USER or its
// PASS). That try is only ahead of time: the connection's first task logs in again, and the load
// lists the whole tree without an error.
TEST(ServerTreeLoadTest, LoginRefusedOnceDuringTheFirstListingIsTriedAgainByTheTask)
{
    for (const char *verb : {"USER", "PASS"}) {
        SCOPED_TRACE(verb);
        // The first login is the pool's own, when it opens; the next one is another
        // connection's, during the first listing.
        PyFtpServer server = PyFtpServer::Start(
            {.replies = {{.command = verb, .reply = {"530 Not now."}, .times = 1, .skip = 1}}});
        DiskTree disk(server.Root());
        MakeSite(disk);
        std::shared_ptr<Project> project = ProjectFor(server, 3);
        ServerSide side;
        side.Open(*project);
        std::shared_ptr<ServerDirectoryNode> root;
        std::string detail;
        EXPECT_EQ(side.Load(project, root, &detail), -1) << detail;
        EXPECT_TRUE(root->listed);
        EXPECT_EQ(Sorted(DescribeTree(*root)), Sorted(kSiteTree));
        EXPECT_EQ(CountCommands(server, "MLSD"), 7u);
        std::vector<int> logins; // the connection of each USER, in order
        for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
            if (command.line.rfind("USER ", 0) == 0)
                logins.push_back(command.connection);
        }
        EXPECT_GE(logins.size(), 3u);
        if (logins.size() >= 2) {
            EXPECT_EQ(logins[0], 1);
            EXPECT_NE(logins[1], 1) << "the refused login was not another connection's";
        }
    }
}

TEST(ServerTreeLoadTest, NestedDirectoriesFromProftpdAndPureFtpdMlsd)
{
    ProftpdServer proftpd = ProftpdServer::Start();
    PureFtpdServer pureFtpd = PureFtpdServer::Start();
    for (FtpServerFixture *server :
         std::initializer_list<FtpServerFixture *>{&proftpd, &pureFtpd}) {
        SCOPED_TRACE(server == &proftpd ? "proftpd" : "pure-ftpd");
        DiskTree disk(server->Root(), kServerNobody, kServerNobody);
        MakeSite(disk);
        disk.Link("current", ".");
        disk.Link("site/up", "..");
        std::shared_ptr<Project> project = ProjectFor(*server, 3);
        project->settings.copyFileTime = true;
        ServerSide side;
        side.Open(*project);
        ASSERT_EQ(side.info->timeSource, kTimeSourceMlsd);
        EXPECT_TRUE(side.info->copyFileTimes);
        std::shared_ptr<ServerDirectoryNode> root;
        ASSERT_EQ(side.Load(project, root), -1);
        std::vector<std::string> expected = kSiteTree;
        expected.push_back("current/ unlisted link");
        expected.push_back("site/up/ unlisted link");
        EXPECT_EQ(Sorted(DescribeTree(*root)), Sorted(expected));
        auto old = FindFile(*root, "site/old.html");
        ASSERT_TRUE(old);
        EXPECT_EQ(old->effectiveTime, kOld);
    }
    // Every time came with the listing.
    EXPECT_EQ(CountCommands(proftpd, "MDTM"), 0u);
    EXPECT_EQ(CountCommands(proftpd, "MLSD"), 7u);
}

// pure-ftpd lists a FIFO as "type=unknown": the load goes on, and the FIFO is kept by its name
// as an entry that is never listed (nor asked for its time).
TEST(ServerTreeLoadTest, PureFtpdFifosAreKeptByNameAndNeverListed)
{
    PureFtpdServer server = PureFtpdServer::Start();
    DiskTree disk(server.Root(), kServerNobody, kServerNobody);
    MakeSite(disk);
    disk.Fifo("pipe");
    disk.Fifo("site/pipe");
    std::shared_ptr<Project> project = ProjectFor(server, 3);
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceMlsd);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);
    std::vector<std::string> expected = kSiteTree;
    expected.push_back("pipe/ unlisted unknown-type");
    expected.push_back("site/pipe/ unlisted unknown-type");
    EXPECT_EQ(Sorted(DescribeTree(*root)), Sorted(expected));
}

TEST(ServerTreeLoadTest, NestedDirectoriesFromVsftpdAskMdtmForDateOnlyFiles)
{
    VsftpdServer server = VsftpdServer::Start();
    const SystemTestAccount &account = GetSystemTestAccount();
    DiskTree disk(server.Root(), static_cast<int>(account.uid), static_cast<int>(account.gid));
    MakeSite(disk);

    const struct
    {
        const char *name;
        uint32_t mode;
        bool copy;
        size_t mdtm;
    } cases[] = {
        // Source 2: only the two date-only files; the zone probe is one more.
        {"auto-full", 0, false, 3},
        // Source 1: every file not listed to the second (all five); the probe has its time.
        {"auto-full copying", 0, true, 5},
        // Source 3: none in the listing, only the zone probe.
        {"imperfect", 1, false, 1},
    };
    size_t before = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Project> project = ProjectFor(server, 4, server.Root());
        project->settings.timeZoneDetect = static_cast<TimeZoneDetection>(c.mode);
        project->settings.copyFileTime = c.copy;
        ServerSide side;
        side.Open(*project);
        std::shared_ptr<ServerDirectoryNode> root;
        ASSERT_EQ(side.Load(project, root), -1);
        EXPECT_EQ(Sorted(DescribeTree(*root)), Sorted(kSiteTree));
        const size_t mdtm = CountCommands(server, "MDTM");
        EXPECT_EQ(mdtm - before, c.mdtm);
        before = mdtm;
        // vsftpd lists in UTC.
        EXPECT_TRUE(side.info->zoneKnown);
        EXPECT_EQ(side.info->zoneOffset, 0);
        EXPECT_EQ(FindFile(*root, "site/old.html")->effectiveTime,
                  c.mode == 1 ? UtcTime(2018, 2, 3, 0, 0) : kOld);
    }
}

// A directory the server refuses to list, whether entered by CWD or named by MLSD.
std::vector<ScriptedReply> RefusedDirectory(const std::string &path)
{
    return {{.command = "CWD", .argument = path, .reply = {"550 No way."}},
            {.command = "MLSD", .argument = path, .reply = {"550 No way."}}};
}

TEST(ServerTreeLoadTest, RefusedDirectoryIsMarkedAndTheLoadGoesOn)
{
    PyFtpServer server = PyFtpServer::Start({.replies = RefusedDirectory("/site/css")});
    DiskTree disk(server.Root());
    MakeSite(disk);
    std::shared_ptr<Project> project = ProjectFor(server, 2);
    ServerSide side;
    side.Open(*project);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);
    std::vector<std::string> expected = kSiteTree;
    std::erase(expected, "site/css/main.css 13");
    std::replace(expected.begin(), expected.end(), std::string("site/css/ listed"),
                 std::string("site/css/ not-accessible"));
    EXPECT_EQ(Sorted(DescribeTree(*root)), Sorted(expected));
}

TEST(ServerTreeLoadTest, RefusedRootEndsTheLoadAfterTheOtherStartDirectories)
{
    PyFtpServer server = PyFtpServer::Start({.replies = RefusedDirectory("/site")});
    DiskTree disk(server.Root());
    MakeSite(disk);
    std::shared_ptr<Project> project = ProjectFor(server, 1);
    project->settings.remoteRoot = "/site";
    ServerSide side;
    side.Open(*project);

    // A full load: the root refused is task error 29, without details.
    std::shared_ptr<ServerDirectoryNode> root;
    std::string detail = "unchanged";
    EXPECT_EQ(side.Load(project, root, &detail), 29);
    EXPECT_EQ(detail, "");
    EXPECT_TRUE(root->notAccessible);

    // With a second start directory below the refused root, that one is still listed.
    root = MakeServerDirectoryNode();
    std::shared_ptr<ServerDirectoryNode> img = AddSubdirectory(root, "img");
    side.stop.Reset();
    ServerTreeLoadJob job(side.pool, side.info, {root, img}, std::make_shared<SyncScope>(project),
                          "/site", root, nullptr);
    try {
        job.Run();
        ADD_FAILURE() << "the refused root loaded";
    } catch (const TaskFTPException &failure) {
        EXPECT_EQ(failure.code, 29u);
    }
    EXPECT_TRUE(img->listed);
    EXPECT_EQ(DescribeTree(*img), (std::vector<std::string>{"icons/ listed", "icons/x.png 14"}));
}

TEST(ServerTreeLoadTest, LinksAreNeverListedInto)
{
    // vsftpd and pyftpdlib both show links in LIST ("l" entries); pyftpdlib's MLSD follows them,
    // so it is asked for LIST here.
    VsftpdServer vsftpd = VsftpdServer::Start();
    PyFtpServer pyftpd = PyFtpServer::Start({.feat = std::vector<std::string>{" MDTM"}});
    const SystemTestAccount &account = GetSystemTestAccount();
    struct
    {
        const char *name;
        FtpServerFixture *server;
        std::string serverRoot;
        int uid, gid;
    } servers[] = {
        {"vsftpd", &vsftpd, vsftpd.Root(), static_cast<int>(account.uid),
         static_cast<int>(account.gid)},
        {"pyftpdlib", &pyftpd, "/", -1, -1},
    };
    for (const auto &s : servers) {
        SCOPED_TRACE(s.name);
        DiskTree disk(s.server->Root(), s.uid, s.gid);
        disk.Directory("real");
        disk.File("real/f.txt", 3, Recent(5));
        disk.Link("current", ".");
        disk.Link("real/up", "..");
        disk.Link("outside", "/etc");
        std::shared_ptr<Project> project = ProjectFor(*s.server, 3, s.serverRoot);
        ServerSide side;
        side.Open(*project);
        std::shared_ptr<ServerDirectoryNode> root;
        ASSERT_EQ(side.Load(project, root), -1);
        EXPECT_EQ(Sorted(DescribeTree(*root)),
                  Sorted({"current/ unlisted link", "outside/ unlisted link", "real/ listed",
                          "real/f.txt 3", "real/up/ unlisted link"}));
        for (const std::string &line : s.server->ReceivedCommands()) {
            if (line.rfind("PASS ", 0) == 0)
                continue;
            EXPECT_EQ(line.find("current"), std::string::npos) << line;
            EXPECT_EQ(line.find("outside"), std::string::npos) << line;
            EXPECT_EQ(line.find("up"), std::string::npos) << line;
        }
    }
}

TEST(ServerTreeLoadTest, ScopeDecidesWhichDirectoriesAreListed)
{
    PyFtpServer server = PyFtpServer::Start();
    DiskTree disk(server.Root());
    for (const char *directory : {"a", "a/b", "a/b/c", "a/x", "a/x/y", "z"})
        disk.Directory(directory);
    disk.File("a/x/f.txt", 1, Recent(3));

    const struct
    {
        const char *name;
        std::vector<std::pair<std::string, SyncMode>> directoryModes;
        std::vector<std::pair<std::string, SyncMode>> fileModes;
        std::set<std::string> listed; // directories; the rest must exist unlisted
    } cases[] = {
        {"only the root, full", {}, {}, {"/", "a", "a/b", "a/b/c", "a/x", "a/x/y", "z"}},
        {"a no-sync", {{"a", SyncMode::NoSync}}, {}, {"/", "z"}},
        {"a no-sync, a/b merge",
         {{"a", SyncMode::NoSync}, {"a/b", SyncMode::Merge}},
         {},
         {"/", "a", "a/b", "a/b/c", "z"}},
        {"root no-sync", {{"", SyncMode::NoSync}}, {}, {"/"}},
        {"a file with its own mode under no-sync",
         {{"a", SyncMode::NoSync}},
         {{"a/x/f.txt", SyncMode::Full}},
         {"/", "a", "a/x", "z"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Project> project = ProjectFor(server, 3);
        for (const auto &[path, mode] : c.directoryModes)
            project->syncProperties.SetDirectoryMode(path, mode);
        for (const auto &[path, mode] : c.fileModes)
            project->syncProperties.SetFileMode(path, mode);
        ServerSide side;
        side.Open(*project);
        std::shared_ptr<ServerDirectoryNode> root;
        ASSERT_EQ(side.Load(project, root), -1);
        std::set<std::string> listed;
        if (root->listed)
            listed.insert("/");
        std::vector<std::pair<std::string, const ServerDirectoryNode *>> pending{{"", root.get()}};
        while (!pending.empty()) {
            auto [path, node] = pending.back();
            pending.pop_back();
            for (const auto &child : node->subdirectories) {
                const std::string childPath = path.empty() ? child->name : path + "/" + child->name;
                if (child->listed)
                    listed.insert(childPath);
                EXPECT_FALSE(child->notAccessible);
                pending.push_back({childPath, child.get()});
            }
        }
        EXPECT_EQ(listed, c.listed);
    }
}

TEST(ServerTreeLoadTest, FailedMdtmMarksTheDirectoryAndEndsTheLoad)
{
    PyFtpServer server = PyFtpServer::Start(
        {.feat = std::vector<std::string>{" MDTM"},
         .replies = {{.command = "MDTM", .argument = "/d/bad.txt", .reply = {"550 Gone."}}},
         .listTimes = "date"});
    DiskTree disk(server.Root());
    disk.Directory("d");
    disk.Directory("d/sub");
    disk.File("d/good.txt", 1, kOld);
    disk.File("d/bad.txt", 1, kOld);
    std::shared_ptr<Project> project = ProjectFor(server, 1);
    ServerSide side;
    side.Open(*project);
    ASSERT_EQ(side.info->timeSource, kTimeSourceListDateMdtm);
    std::shared_ptr<ServerDirectoryNode> root;
    std::string detail;
    EXPECT_EQ(side.Load(project, root, &detail), 20); // "File is not accessed"
    EXPECT_EQ(detail, "/d");
    ASSERT_EQ(root->subdirectories.size(), 1u);
    const ServerDirectoryNode &d = *root->subdirectories.front();
    EXPECT_TRUE(d.notAccessible);
    EXPECT_FALSE(d.listed);
    EXPECT_TRUE(d.files.empty());
    EXPECT_TRUE(d.subdirectories.empty());
}

TEST(ServerTreeLoadTest, TimeQueriesOfALargeDirectoryAreShared)
{
    PyFtpServer server =
        PyFtpServer::Start({.feat = std::vector<std::string>{" MDTM"}, .listTimes = "date"});
    DiskTree disk(server.Root());
    constexpr int kFiles = 70;
    disk.Directory("flat");
    for (int i = 0; i < kFiles; ++i)
        disk.File("flat/f" + std::to_string(i), 1, kOld + static_cast<FileTime>(i) * 10000000);
    std::shared_ptr<Project> project = ProjectFor(server, 4);
    ServerSide side;
    side.Open(*project);
    std::shared_ptr<ServerDirectoryNode> root;
    ASSERT_EQ(side.Load(project, root), -1);

    // Every time is asked once, and not all on one connection.
    EXPECT_EQ(CountCommands(server, "MDTM"), static_cast<size_t>(kFiles));
    std::set<int> connections;
    for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
        if (command.line.rfind("MDTM ", 0) == 0)
            connections.insert(command.connection);
    }
    EXPECT_GE(connections.size(), 2u);
    ASSERT_EQ(root->subdirectories.size(), 1u);
    const ServerDirectoryNode &flat = *root->subdirectories.front();
    ASSERT_EQ(flat.files.size(), static_cast<size_t>(kFiles));
    std::set<std::string> names;
    for (const auto &file : flat.files) {
        names.insert(file->name);
        const FileTime i = std::stoul(file->name.substr(1));
        EXPECT_EQ(file->effectiveTime, kOld + i * 10000000) << file->name;
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
}

// Raises the stop when the first listing step begins, as a Cancel button would.
class StopAtFirstStep : public ProgressObserver
{
public:
    explicit StopAtFirstStep(StopSignal &stop)
        : stop_(stop)
    {}
    void OnStepBegin(const ProgressStep &) override { stop_.Set(); }
    void OnStepProgress(const ProgressStep &) override {}
    void OnStepEnd(const ProgressStep &) override {}

private:
    StopSignal &stop_;
};

TEST(ServerTreeLoadTest, StopEndsTheLoadAsStoppedByUser)
{
    PyFtpServer server = PyFtpServer::Start();
    DiskTree disk(server.Root());
    MakeSite(disk);
    std::shared_ptr<Project> project = ProjectFor(server, 2);
    ServerSide side;
    side.Open(*project);
    StopAtFirstStep observer(side.stop);
    std::shared_ptr<ServerDirectoryNode> root;
    std::string detail = "unchanged";
    EXPECT_EQ(side.Load(project, root, &detail, &observer), 0);
    EXPECT_EQ(detail, "");
    // Nothing was started after the stop: the root's subdirectories stay unlisted.
    for (const auto &child : root->subdirectories)
        EXPECT_FALSE(child->listed) << child->name;
}

// Raises the stop when the root's listing has ended, and only then lets the server answer the
// other connections' USER (held till then): they are still logging in ahead of their work when
// the stop comes. They got their logins in the same hand-out as the root's listing, before it
// could add its subdirectories, and those wait for the root's connection and are never started
// once the stop is up: the failed logins are the only failures of the run.
class StopAfterTheRootListing : public ProgressObserver
{
public:
    StopAfterTheRootListing(StopSignal &stop, const PyFtpServer &server)
        : stop_(stop)
        , server_(server)
    {}
    void OnStepBegin(const ProgressStep &) override {}
    void OnStepProgress(const ProgressStep &) override {}
    void OnStepEnd(const ProgressStep &step) override
    {
        if (step.kind == ProgressStepKind::ListDirectory && step.text == "/") {
            stop_.Set();
            server_.ReleaseHeldReplies();
        }
    }

private:
    StopSignal &stop_;
    const PyFtpServer &server_;
};

// A stop while the other connections log in ahead of their work fails those logins; the load
// ends as stopped by the user, not with the failure of a login nobody asked to see.
TEST(ServerTreeLoadTest, StopDuringTheEarlyLoginsEndsTheLoadAsStoppedByUser)
{
    PyFtpServer server =
        PyFtpServer::Start({.replies = {{.command = "USER", .skip = 1, .held = true}}});
    DiskTree disk(server.Root());
    MakeSite(disk);
    std::shared_ptr<Project> project = ProjectFor(server, 3);
    ServerSide side;
    side.Open(*project);
    StopAfterTheRootListing observer(side.stop, server);
    std::shared_ptr<ServerDirectoryNode> root;
    std::string detail = "unchanged";
    EXPECT_EQ(side.Load(project, root, &detail, &observer), 0);
    EXPECT_EQ(detail, "");
    EXPECT_TRUE(root->listed);
    for (const auto &child : root->subdirectories)
        EXPECT_FALSE(child->listed) << child->name;
    // Only the pool's own login got as far as its password.
    EXPECT_EQ(CountCommands(server, "PASS"), 1u);
    EXPECT_EQ(CountCommands(server, "MLSD"), 1u);
}

TEST(ServerTreeLoadTest, SharesOfTimeQueries)
{
    auto files = [](size_t count) {
        ServerFileList list;
        for (size_t i = 0; i < count; ++i)
            list.push_back(MakeServerFileNode());
        return list;
    };
    const struct
    {
        size_t files, slots;
        std::vector<size_t> shares;
    } cases[] = {
        {0, 4, {}},
        {5, 4, {5}},
        {63, 10, {63}},             // under two shares of a pipeline's depth: one
        {64, 10, {32, 32}},         // two full ones
        {70, 4, {35, 35}},          // no share under the depth
        {131, 4, {33, 33, 33, 32}}, // the first ones take the rest
        {70, 1, {70}},
        {1000, 10, std::vector<size_t>(10, 100)},
    };
    for (const auto &c : cases) {
        ServerFileList list = files(c.files);
        const ServerFileList original = list;
        std::vector<size_t> sizes;
        ServerFileList joined;
        for (const ServerFileList &share : ShareTimeQueries(std::move(list), c.slots)) {
            sizes.push_back(share.size());
            joined.insert(joined.end(), share.begin(), share.end());
        }
        EXPECT_EQ(sizes, c.shares) << c.files << " files, " << c.slots << " slots";
        EXPECT_EQ(joined, original);
    }
}

} // namespace
} // namespace mirsand::test
