// Whole upload runs against real servers through the session pool: the server tree loaded,
// compared with a local folder, the plan carried out, and the server's disk compared with the
// local folder afterwards. File times are copied with a time correction, so a second comparison
// must find nothing to do.

#include "engine/compare/SyncModel.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/server/ServerTreeTestSupport.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/trees/LocalTreeLoader.h"
#include "engine/upload/UploadJob.h"
#include "engine/upload/UploadOrder.h"
#include "engine/upload/UploadScenario.h"
#include "support/PureFtpdServer.h"
#include "support/PyFtpServer.h"
#include "support/VsftpdServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace mirsand {
namespace {

using test::DiskTree;
using test::FtpServerFixture;
using test::ProjectFor;
using test::ServerSide;
using test::TemporaryFolder;
using test::UtcTime;
using test::WriteLocalFile;

constexpr int32_t kCorrectionMinutes = 60;

// Every directory ("a/") and file ("a/f=content") below a folder on disk, sorted.
std::vector<std::string> DiskContents(const std::string &root)
{
    std::vector<std::string> lines;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string relative = std::filesystem::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            lines.push_back(relative + "/");
            continue;
        }
        std::ifstream stream(entry.path(), std::ios::binary);
        std::ostringstream content;
        content << stream.rdbuf();
        lines.push_back(relative + "=" + content.str());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

FileTime ModificationTime(const std::string &path)
{
    struct stat status
    {
    };
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return FileTimeFromUnix(status.st_mtim.tv_sec, 0);
}

// The failure that ended the job; none (and a failed test) when it ended done.
std::optional<TaskFTPException> FailureOf(UploadJob &job)
{
    try {
        job.Run();
    } catch (const TaskFTPException &failure) {
        return failure;
    }
    ADD_FAILURE() << "the job ended done";
    return std::nullopt;
}

struct ServerUnderTest
{
    std::function<std::unique_ptr<FtpServerFixture>()> start;
    int uid;
    int gid;
    bool chrooted; // the login sees its root folder as "/", else at its disk path
};

class UploadServerTest : public ::testing::Test
{
protected:
    // Deletions (a file, a directory with a subdirectory, a file in a kept directory), a changed
    // file, an equal file, new files (one empty) and new directories one inside the other.
    void MakeSides(FtpServerFixture &server, const ServerUnderTest &kind,
                   const std::string &localRoot)
    {
        DiskTree disk(server.Root(), kind.uid, kind.gid);
        const FileTime old = UtcTime(2023, 3, 4, 10, 20, 30);
        disk.Directory("keep");
        disk.File("keep/changed.txt", 3, old);
        // Equal once the correction is added to its time.
        disk.File("keep/same.txt", 4, localTime - kCorrectionMinutes * kFileTimeUnitsPerMinute);
        disk.File("keep/stale.txt", 5, old);
        disk.Directory("old");
        disk.File("old/x", 1, old);
        disk.Directory("old/deep");
        disk.File("old/deep/y", 2, old);
        disk.File("gone.txt", 4, old);

        const auto directory = [&](const std::string &path) {
            ASSERT_EQ(mkdir((localRoot + "/" + path).c_str(), 0755), 0);
        };
        const auto file = [&](const std::string &path, const std::string &content) {
            WriteLocalFile(localRoot + "/" + path, content, localTime);
        };
        directory("keep");
        file("keep/changed.txt", "changed!");
        file("keep/same.txt", "xxxx");
        file("keep/new.txt", "new file");
        directory("fresh");
        file("fresh/a", "a");
        directory("fresh/inner");
        file("fresh/inner/b", "bb");
        file("fresh/inner/empty", "");
        file("top.txt", "top");
    }

    // Loads the server tree, compares it with the local folder and plans.
    std::shared_ptr<DirectoryPlanItem> Plan(ServerSide &side,
                                            const std::shared_ptr<Project> &project,
                                            std::shared_ptr<ServerDirectoryNode> &serverTree)
    {
        EXPECT_EQ(side.Load(project, serverTree), -1);
        LocalTreeLoader loader;
        loader.rootPath = project->settings.localRoot;
        FileRules rules(project->excludePatterns, project->renameRules);
        auto model = BuildSyncModel(side.info->copyFileTimes, project->syncProperties, rules,
                                    loader.Load(), serverTree);
        return BuildUploadPlan(model);
    }

    void RunUpload(const ServerUnderTest &kind, bool windowed)
    {
        SCOPED_TRACE(windowed ? "windowed" : "console");
        std::unique_ptr<FtpServerFixture> server = kind.start();
        TemporaryFolder local("mirsand-upload-local");
        MakeSides(*server, kind, local.Path());

        std::shared_ptr<Project> project =
            ProjectFor(*server, 3, kind.chrooted ? "/" : server->Root());
        project->settings.localRoot = local.Path();
        project->settings.copyFileTime = true;
        project->settings.timeCorrection = kCorrectionMinutes;
        ServerSide side;
        side.Open(*project);
        ASSERT_TRUE(side.info);
        ASSERT_TRUE(side.info->copyFileTimes);

        std::shared_ptr<ServerDirectoryNode> serverTree;
        std::shared_ptr<DirectoryPlanItem> plan = Plan(side, project, serverTree);
        ASSERT_TRUE(plan);
        UploadJob job(side.pool, side.info, project->settings.remoteRoot, local.Path(), plan,
                      nullptr, windowed);
        try {
            job.Run();
        } catch (const TaskFTPException &failure) {
            FAIL() << "task error " << failure.code << " " << failure.detail << "\n"
                   << server->Log();
        }
        job.AdoptServerTree();

        EXPECT_EQ(DiskContents(server->Root()), DiskContents(local.Path()));
        // The copied time is the local time less the correction.
        EXPECT_EQ(ModificationTime(server->Root() + "/fresh/inner/b"),
                  localTime - kCorrectionMinutes * kFileTimeUnitsPerMinute);

        // Compared again, the server holds what the local folder holds.
        std::shared_ptr<ServerDirectoryNode> reloaded;
        EXPECT_FALSE(Plan(side, project, reloaded));
        if (windowed) {
            // The job's rebuilt tree is what a new load reads, effective times included.
            EXPECT_EQ(test::DescribeServerTree(*serverTree, true),
                      test::DescribeServerTree(*reloaded, true));
        }
    }

    const FileTime localTime = UtcTime(2024, 5, 6, 7, 8, 9);
};

TEST_F(UploadServerTest, VsftpdEndsEqualToTheLocalFolder)
{
    const test::SystemTestAccount &account = test::GetSystemTestAccount();
    const ServerUnderTest vsftpd{
        [] { return std::make_unique<test::VsftpdServer>(test::VsftpdServer::Start()); },
        static_cast<int>(account.uid), static_cast<int>(account.gid), false};
    for (const bool windowed : {false, true})
        RunUpload(vsftpd, windowed);
}

TEST_F(UploadServerTest, PureFtpdEndsEqualToTheLocalFolder)
{
    constexpr int kNobody = 65534;
    const ServerUnderTest pureFtpd{
        [] { return std::make_unique<test::PureFtpdServer>(test::PureFtpdServer::Start()); },
        kNobody, kNobody, true};
    for (const bool windowed : {false, true})
        RunUpload(pureFtpd, windowed);
}

// pure-ftpd stores "one.txt " as "one.txt_" and says 226: the console's job lists the folder it
// went into, the windowed job's final check lists it anyway; both fail naming both names,
// never with "changed by another application".
TEST_F(UploadServerTest, PureFtpdStoringAnotherNameFailsTheJob)
{
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "console");
        test::PureFtpdServer server = test::PureFtpdServer::Start();
        TemporaryFolder local("mirsand-upload-local");
        WriteLocalFile(local.Path() + "/one.txt ", "one", localTime);
        WriteLocalFile(local.Path() + "/index.html", "home", localTime);
        std::shared_ptr<Project> project = ProjectFor(server, 2, "/");
        project->settings.localRoot = local.Path();
        ServerSide side;
        side.Open(*project);
        ASSERT_TRUE(side.info);
        std::shared_ptr<ServerDirectoryNode> serverTree;
        std::shared_ptr<DirectoryPlanItem> plan = Plan(side, project, serverTree);
        ASSERT_TRUE(plan);
        UploadJob job(side.pool, side.info, "/", local.Path(), plan, nullptr, windowed);
        if (const auto failure = FailureOf(job)) {
            EXPECT_EQ(failure->code, 22u);
            EXPECT_EQ(failure->detail, "/one.txt ");
            EXPECT_EQ(failure->cause, "the FTP-server stored it as \"one.txt_\"");
        }
    }
}

// A server that refuses to store a file fails the job with the file's server path and the
// server's reply, as a refused DELE or MKD names its item: for a folder it may not write in, a
// quota, a name, a full disk. Neither job (console, windowed) passes it over.
TEST_F(UploadServerTest, RefusedUploadsNameTheirFile)
{
    struct Case
    {
        const char *reply; // to the STOR of this case's file
        uint32_t task;
    };
    const Case cases[] = {
        {"550 Permission denied.", kTaskErrorFileNotAccessed},
        {"550 Not enough privileges.", kTaskErrorFileNotAccessed},
        {"552 Requested file action aborted. Exceeded storage allocation.",
         kTaskErrorInsufficientStorage},
        {"552 Quota exceeded: [/d/case3.txt] won't be saved", kTaskErrorInsufficientStorage},
        {"553 Could not create file.", kTaskErrorFileNameNotAllowed},
        {"550 case5.txt: File name too long", kTaskErrorFileNameNotAllowed},
        {"452 Insufficient storage space.", kTaskErrorInsufficientStorage},
        {"451 Local error in processing.", kTaskErrorFileNotAccessed},
        {"450 File unavailable.", kTaskErrorFileNotAccessed},
    };
    test::PyFtpOptions options;
    for (size_t i = 0; i < std::size(cases); ++i) {
        options.replies.push_back({.command = "STOR",
                                   .argument = "/d/case" + std::to_string(i) + ".txt",
                                   .reply = {cases[i].reply}});
    }
    test::PyFtpServer server = test::PyFtpServer::Start(options);
    DiskTree(server.Root()).Directory("d");
    std::shared_ptr<Project> project = ProjectFor(server, 1, "/");
    ServerSide side;
    side.Open(*project);
    ASSERT_TRUE(side.info);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "case" + std::to_string(i) + ".txt";
        for (const bool windowed : {false, true}) {
            SCOPED_TRACE(std::string(cases[i].reply) + (windowed ? ", windowed" : ", console"));
            TemporaryFolder local("mirsand-upload-local");
            ASSERT_EQ(mkdir((local.Path() + "/d").c_str(), 0755), 0);
            WriteLocalFile(local.Path() + "/d/" + name, "refused", localTime);
            project->settings.localRoot = local.Path();
            std::shared_ptr<ServerDirectoryNode> serverTree;
            std::shared_ptr<DirectoryPlanItem> plan = Plan(side, project, serverTree);
            ASSERT_TRUE(plan);
            UploadJob job(side.pool, side.info, "/", local.Path(), plan, nullptr, windowed);
            if (const auto failure = FailureOf(job)) {
                EXPECT_EQ(failure->code, cases[i].task) << LookupTaskError(failure->code);
                EXPECT_EQ(failure->detail, "/d/" + name);
                EXPECT_EQ(failure->cause, cases[i].reply);
            }
        }
    }
    EXPECT_EQ(DiskContents(server.Root()), std::vector<std::string>{"d/"});
}

} // namespace
} // namespace mirsand
