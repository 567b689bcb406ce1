#pragma once

// What the operation tests against real servers share: a server of a chosen kind with its
// files on disk, an opened session pool and the loaded server tree, the changing commands the
// server received as root-relative paths, and an observer that records every progress step.

#include "engine/server/ServerTreeTestSupport.h"
#include "ftp/ProgressObserver.h"
#include "support/FtpServerFixture.h"
#include "support/PyFtpServer.h"
#include "support/SiteSupport.h"
#include "support/VsftpdServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace mirsand::test {

struct ServerKind
{
    std::string name;
    std::function<std::unique_ptr<FtpServerFixture>()> start;
    // The server's login runs as the system test account and needs its files owned by it;
    // otherwise they stay the test's own.
    bool systemAccount = false;
    bool chrooted = true; // the login sees its root folder as "/", else at its disk path
};

inline ServerKind PyFtpdKind(const PyFtpOptions &options = {})
{
    return {"pyftpdlib",
            [options] { return std::make_unique<PyFtpServer>(PyFtpServer::Start(options)); }, false,
            true};
}

inline ServerKind VsftpdKind()
{
    return {"vsftpd", [] { return std::make_unique<VsftpdServer>(VsftpdServer::Start()); }, true,
            false};
}

inline void PrintTo(const ServerKind &kind, std::ostream *stream)
{
    *stream << kind.name;
}

inline std::string KindName(const ::testing::TestParamInfo<ServerKind> &info)
{
    return info.param.name;
}

// A running server, its disk, a project and an opened pool.
class ServerUnderTest
{
public:
    explicit ServerUnderTest(const ServerKind &kind, uint32_t connectionCount = 3)
        : server(kind.start())
        , disk(server->Root(), kind.systemAccount ? int(GetSystemTestAccount().uid) : -1,
               kind.systemAccount ? int(GetSystemTestAccount().gid) : -1)
        , root(kind.chrooted ? "/" : server->Root())
        , project(ProjectFor(*server, connectionCount, root))
    {}

    // Opens the pool and loads the whole server tree (a failure fails the test).
    std::shared_ptr<ServerDirectoryNode> OpenAndLoad()
    {
        side.Open(*project);
        std::shared_ptr<ServerDirectoryNode> tree;
        std::string detail;
        EXPECT_EQ(side.Load(project, tree, &detail), -1) << detail;
        return tree;
    }

    // DELE, RMD, MKD, RNFR, RNTO, STOR and RETR received from record entry `from` on, in order,
    // as "VERB path" with the path relative to the project's server root.
    std::vector<std::string> Changes(size_t from = 0) const
    {
        static const std::vector<std::string> verbs = {"DELE", "RMD",  "MKD", "RNFR",
                                                       "RNTO", "STOR", "RETR"};
        std::vector<std::string> changes;
        std::map<int, std::string> directories;
        const std::vector<ReceivedCommand> record = server->ReceivedCommandRecord();
        // The directory each connection is in may have been entered before `from`.
        for (size_t i = 0; i < record.size(); ++i) {
            const std::string &line = record[i].line;
            const size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            const std::string verb = line.substr(0, space);
            const std::string argument = line.substr(space + 1);
            if (verb == "CWD") {
                directories[record[i].connection] = argument;
                continue;
            }
            if (i < from || std::find(verbs.begin(), verbs.end(), verb) == verbs.end())
                continue;
            std::string path = argument.rfind('/', 0) == 0
                                   ? argument
                                   : directories[record[i].connection] + "/" + argument;
            if (root != "/" && path.rfind(root, 0) == 0)
                path = path.substr(root.size());
            while (path.rfind('/', 0) == 0)
                path.erase(0, 1);
            while (path.find("//") != std::string::npos)
                path.erase(path.find("//"), 1);
            changes.push_back(verb + " " + path);
        }
        return changes;
    }
    size_t RecordSize() const { return server->ReceivedCommandRecord().size(); }

    // The server path of a root-relative path.
    std::string ServerPath(const std::string &relative) const
    {
        return root == "/" ? "/" + relative : root + "/" + relative;
    }

    std::unique_ptr<FtpServerFixture> server;
    DiskTree disk;
    std::string root;
    std::shared_ptr<Project> project;
    ServerSide side;
};

// Runs work; a TaskFTPException fails the test with its code, detail and cause.
inline void Succeeds(const std::function<void()> &work)
{
    try {
        work();
    } catch (const TaskFTPException &failure) {
        FAIL() << "task error " << failure.code << " (" << failure.detail << ") " << failure.cause;
    }
}

// The node at a root-relative path ("a/b") of a loaded tree; null when missing.
inline std::shared_ptr<ServerDirectoryNode> DirectoryAt(std::shared_ptr<ServerDirectoryNode> node,
                                                        const std::string &path)
{
    size_t start = 0;
    while (node && start < path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, slash - start);
        std::shared_ptr<ServerDirectoryNode> next;
        for (const auto &child : node->subdirectories) {
            if (child->name == name)
                next = child;
        }
        node = next;
        start = slash + 1;
    }
    return node;
}

inline std::shared_ptr<ServerFileNode> FileAt(const std::shared_ptr<ServerDirectoryNode> &root,
                                              const std::string &path)
{
    const size_t slash = path.rfind('/');
    const auto directory =
        slash == std::string::npos ? root : DirectoryAt(root, path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (directory) {
        for (const auto &file : directory->files) {
            if (file->name == name)
                return file;
        }
    }
    return nullptr;
}

// Every step reported, as "begin <kind> <text>", "progress <kind> <text> <position>/<range>"
// and "end <kind> <text>"; onBegin runs at each begin, onProgress at each progress (on the
// reporting thread).
class RecordingObserver : public ProgressObserver
{
public:
    void OnStepBegin(const ProgressStep &step) override
    {
        std::lock_guard lock(mutex);
        events.push_back("begin " + Describe(step));
        if (onBegin)
            onBegin(step);
    }
    void OnStepProgress(const ProgressStep &step) override
    {
        std::lock_guard lock(mutex);
        events.push_back("progress " + Describe(step) + " " + std::to_string(step.position) + "/" +
                         std::to_string(step.range));
        if (onProgress)
            onProgress(step);
    }
    void OnStepEnd(const ProgressStep &step) override
    {
        std::lock_guard lock(mutex);
        events.push_back("end " + Describe(step));
    }
    std::vector<std::string> Events()
    {
        std::lock_guard lock(mutex);
        return events;
    }

    std::function<void(const ProgressStep &)> onBegin;
    std::function<void(const ProgressStep &)> onProgress;

private:
    static std::string Describe(const ProgressStep &step)
    {
        return std::to_string(static_cast<uint32_t>(step.kind)) + " " + step.text;
    }
    std::mutex mutex;
    std::vector<std::string> events;
};

} // namespace mirsand::test
