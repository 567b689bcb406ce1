#pragma once

// Server trees for the load and time tests: files and directories made on a test server's disk
// with chosen modification times, a project that reaches the server, a load run through the
// whole engine path (CheckServerTime, ServerTreeLoadJob), and the loaded tree as text.

#include "base/FileTime.h"
#include "base/StopSignal.h"
#include "engine/project/Project.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTreeLoadJob.h"
#include "engine/server/SyncScope.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/PoolOpening.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/FTPSessionPool.h"
#include "support/FtpServerFixture.h"
#include "support/TaskErrorOf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mirsand::test {

inline FileTime UtcTime(int year, int month, int day, int hour, int minute, int second = 0)
{
    FileTime time = 0;
    EXPECT_TRUE(CalendarToFileTime({year, month, day, hour, minute, second, 0}, time));
    return time;
}

inline timespec ToTimespec(FileTime time)
{
    const int64_t units = static_cast<int64_t>(time);
    const int64_t unixUnits = units - kSecondsFrom1601To1970 * 10000000;
    return {static_cast<time_t>(unixUnits / 10000000),
            static_cast<long>((unixUnits % 10000000) * 100)};
}

inline void SetModificationTime(const std::string &path, FileTime time)
{
    const timespec times[2] = {ToTimespec(time), ToTimespec(time)};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Files and directories below a server's root folder, owned by the server's login where the
// server checks it (the processes that serve a login may not run as root).
class DiskTree
{
public:
    explicit DiskTree(std::string root, int ownerUid = -1, int ownerGid = -1)
        : root_(std::move(root))
        , uid_(ownerUid)
        , gid_(ownerGid)
    {}

    std::string PathOf(const std::string &relative) const { return root_ + "/" + relative; }

    void Directory(const std::string &relative)
    {
        const std::string path = PathOf(relative);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        Own(path);
    }

    // A file of `size` bytes modified at `time`.
    void File(const std::string &relative, size_t size, FileTime time)
    {
        const std::string path = PathOf(relative);
        std::FILE *file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file) << path;
        const std::string bytes(size, 'x');
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        Own(path);
        SetModificationTime(path, time);
    }

    void Link(const std::string &relative, const std::string &target)
    {
        const std::string path = PathOf(relative);
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
        if (uid_ >= 0) {
            ASSERT_EQ(lchown(path.c_str(), static_cast<uid_t>(uid_), static_cast<gid_t>(gid_)), 0);
        }
    }

    void Fifo(const std::string &relative)
    {
        const std::string path = PathOf(relative);
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        Own(path);
    }

private:
    void Own(const std::string &path)
    {
        if (uid_ >= 0) {
            ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(uid_), static_cast<gid_t>(gid_)), 0)
                << path;
        }
    }

    std::string root_;
    int uid_;
    int gid_;
};

// A project that logs in to the fixture over plain FTP, passively, everything synchronised.
// serverRoot: where the fixture's root folder is seen from the login ("/" when the server
// chroots; vsftpd's test login is not chrooted and sees it at its disk path).
inline std::shared_ptr<Project> ProjectFor(const FtpServerFixture &server,
                                           uint32_t connectionCount = 3,
                                           const std::string &serverRoot = "/")
{
    std::shared_ptr<Project> project = MakeProject();
    ProjectSettings &settings = project->settings;
    settings.hostName = server.Host();
    settings.port = static_cast<uint32_t>(server.Port());
    settings.encryption = Encryption::Plain;
    settings.anonymous = false;
    settings.userName = server.User();
    settings.password = server.Password();
    settings.connectionCount = connectionCount;
    settings.transferMode = TransferMode::Passive;
    settings.proxyType = ProxyType::Direct;
    settings.encoding = ServerEncoding::Utf8;
    settings.reconnectionTimeout = 1;
    settings.remoteRoot = serverRoot;
    return project;
}

// One opened pool with its time information, as a front end holds them.
struct ServerSide
{
    StopSignal stop;
    std::shared_ptr<FTPSessionPool> pool = FTPSessionPool::Create(&stop, nullptr);
    std::shared_ptr<ServerTimeInfo> info;

    // CheckServerTime; a TaskFTPException fails the test.
    void Open(const Project &project)
    {
        try {
            OpenSessionPool(*pool, project.settings, ProgramSettings{}, nullptr);
            info = CheckServerTime(*pool, project.settings);
        } catch (const TaskFTPException &failure) {
            FAIL() << "CheckServerTime: task error " << failure.code << " " << failure.detail;
        }
    }

    // A full load of the project's server root into a new root; the task error code, or -1.
    int64_t Load(const std::shared_ptr<Project> &project,
                 std::shared_ptr<ServerDirectoryNode> &root, std::string *detail = nullptr,
                 ProgressObserver *observer = nullptr)
    {
        root = MakeServerDirectoryNode();
        stop.Reset();
        ServerTreeLoadJob job(pool, info, {root}, std::make_shared<SyncScope>(project),
                              project->settings.remoteRoot, root, observer);
        return TaskErrorOf([&job] { job.Run(); }, detail);
    }
};

// The loaded tree, one line per node in tree order:
//   "a/ listed", "a/b/ not-accessible", "a/l/ link", "a/p/ unlisted unknown-type", "a/f 12"
inline std::vector<std::string> DescribeTree(const ServerDirectoryNode &directory,
                                             const std::string &prefix = "")
{
    std::vector<std::string> lines;
    for (const auto &file : directory.files)
        lines.push_back(prefix + file->name + " " + std::to_string(file->size));
    for (const auto &child : directory.subdirectories) {
        const std::string path = prefix + child->name + "/";
        std::string state = child->listed ? "listed" : "unlisted";
        if (child->notAccessible)
            state = "not-accessible";
        if (child->isLink)
            state += " link";
        if (child->isUnknownType)
            state += " unknown-type";
        lines.push_back(path + " " + state);
        for (std::string &line : DescribeTree(*child, path))
            lines.push_back(std::move(line));
    }
    return lines;
}

inline std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The node at a "/"-separated path below the root (null when there is none).
inline std::shared_ptr<ServerFileNode> FindFile(const ServerDirectoryNode &root,
                                                const std::string &path)
{
    const ServerDirectoryNode *directory = &root;
    std::string rest = path;
    for (size_t slash; (slash = rest.find('/')) != std::string::npos;) {
        const std::string name = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
        const ServerDirectoryNode *next = nullptr;
        for (const auto &child : directory->subdirectories) {
            if (child->name == name)
                next = child.get();
        }
        if (!next)
            return nullptr;
        directory = next;
    }
    for (const auto &file : directory->files) {
        if (file->name == rest)
            return file;
    }
    return nullptr;
}

// How many received command lines start with the verb ("MDTM", "LIST"), on any connection.
inline size_t CountCommands(const FtpServerFixture &server, const std::string &verb)
{
    size_t count = 0;
    for (const ReceivedCommand &command : server.ReceivedCommandRecord()) {
        if (command.line == verb || command.line.rfind(verb + " ", 0) == 0)
            ++count;
    }
    return count;
}

} // namespace mirsand::test
