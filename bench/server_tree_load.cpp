// Listing a large server tree through the pool and the task queue: 2 000 directories of 50
// files each, from vsftpd (LIST) and pure-ftpd (MLSD), with 1 and 10 connections. Prints the
// wall time of each load and the commands the client sent per directory, counted from the
// session log.
//
//   bench_server_tree_load [directories [files-per-directory]]
//
// Needs root (the servers run as their own users) and scripts/setup.sh.

#include "base/StopSignal.h"
#include "engine/project/Project.h"
#include "engine/server/ServerTime.h"
#include "engine/server/ServerTreeLoadJob.h"
#include "engine/server/ServerTreeTestSupport.h"
#include "engine/server/SyncScope.h"
#include "engine/settings/ProgramSettings.h"
#include "engine/tasks/PoolOpening.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/SessionLogSink.h"
#include "support/FtpServerFixture.h"
#include "support/PureFtpdServer.h"
#include "support/VsftpdServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using namespace mirsand;
using namespace mirsand::test;

// Counts the commands the sessions send, by verb. Replies start with digits, listing lines
// with a type letter or a lower-case fact, so a line that starts with an upper-case word of three
// or four letters is a command.
class CommandCounter : public SessionLogSink
{
public:
    void AddLine(int, const std::string &line, TextEncoding) override
    {
        size_t length = 0;
        while (length < line.size() && line[length] >= 'A' && line[length] <= 'Z')
            ++length;
        if (length < 3 || length > 4 || (length < line.size() && line[length] != ' '))
            return;
        std::lock_guard lock(mutex_);
        ++counts_[line.substr(0, length)];
    }
    std::map<std::string, size_t> Counts()
    {
        std::lock_guard lock(mutex_);
        return counts_;
    }

private:
    std::mutex mutex_;
    std::map<std::string, size_t> counts_;
};

// directories in a two-level tree (the first level holds a fiftieth of them), each with
// `files` small files; owned by the server's login.
size_t MakeTree(const std::string &root, size_t directories, size_t files, uid_t uid, gid_t gid)
{
    const size_t top = directories / 50 > 0 ? directories / 50 : 1;
    size_t made = 0;
    auto makeDirectory = [&](const std::string &path) {
        if (mkdir(path.c_str(), 0755) != 0 || chown(path.c_str(), uid, gid) != 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        for (size_t i = 0; i < files; ++i) {
            const std::string file = path + "/file" + std::to_string(i) + ".html";
            const int fd = open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (fd < 0 || write(fd, "<p>", 3) != 3 || fchown(fd, uid, gid) != 0) {
                std::perror(file.c_str());
                std::exit(1);
            }
            close(fd);
        }
        ++made;
    };
    for (size_t t = 0; t < top && made < directories; ++t) {
        const std::string parent = root + "/d" + std::to_string(t);
        makeDirectory(parent);
        for (size_t s = 0; made < directories && s < directories / top; ++s)
            makeDirectory(parent + "/s" + std::to_string(s));
    }
    for (size_t extra = 0; made < directories; ++extra)
        makeDirectory(root + "/x" + std::to_string(extra));
    return made;
}

size_t CountNodes(const ServerDirectoryNode &directory, size_t &files)
{
    size_t directories = 0;
    files += directory.files.size();
    for (const auto &child : directory.subdirectories)
        directories += 1 + CountNodes(*child, files);
    return directories;
}

// serverRoot: where the login sees the tree (vsftpd's test login is not chrooted).
void LoadOnce(const char *label, const FtpServerFixture &server, const std::string &serverRoot,
              uint32_t connections, size_t expectedDirectories)
{
    std::shared_ptr<Project> project = ProjectFor(server, connections, serverRoot);
    const ProjectSettings &settings = project->settings;

    StopSignal stop;
    auto counter = std::make_shared<CommandCounter>();
    std::shared_ptr<FTPSessionPool> pool = FTPSessionPool::Create(&stop, counter);
    try {
        OpenSessionPool(*pool, settings, ProgramSettings{}, nullptr);
        std::shared_ptr<ServerTimeInfo> info = CheckServerTime(*pool, settings);
        const std::map<std::string, size_t> opening = counter->Counts();
        std::shared_ptr<ServerDirectoryNode> root = MakeServerDirectoryNode();
        ServerTreeLoadJob job(pool, info, {root}, std::make_shared<SyncScope>(project), serverRoot,
                              root, nullptr);
        const auto start = std::chrono::steady_clock::now();
        job.Run();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        size_t files = 0;
        const size_t directories = CountNodes(*root, files) + 1;
        std::map<std::string, size_t> sent = counter->Counts();
        size_t total = 0;
        std::string byVerb;
        for (auto &[verb, count] : sent) {
            const auto before = opening.find(verb);
            if (before != opening.end())
                count -= before->second;
            if (count == 0)
                continue;
            total += count;
            char part[64];
            std::snprintf(part, sizeof part, " %s %.2f", verb.c_str(),
                          static_cast<double>(count) / static_cast<double>(directories));
            byVerb += part;
        }
        std::printf("%-18s %2u connection(s): %zu directories, %zu files, %7.2f s wall, "
                    "%.2f commands per directory (%s )%s\n",
                    label, connections, directories, files, seconds,
                    static_cast<double>(total) / static_cast<double>(directories),
                    byVerb.c_str() + 1,
                    directories == expectedDirectories + 1 ? "" : "  INCOMPLETE TREE");
        std::fflush(stdout);
    } catch (const TaskFTPException &failure) {
        std::printf("%-18s %2u connection(s): task error %u %s\n", label, connections, failure.code,
                    failure.detail.c_str());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const size_t directories = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
    const size_t files = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
    try {
        {
            VsftpdServer vsftpd = VsftpdServer::Start();
            const SystemTestAccount &account = GetSystemTestAccount();
            const size_t made =
                MakeTree(vsftpd.Root(), directories, files, account.uid, account.gid);
            for (uint32_t connections : {1u, 10u})
                LoadOnce("vsftpd (LIST)", vsftpd, vsftpd.Root(), connections, made);
        }
        {
            PureFtpdServer pureFtpd = PureFtpdServer::Start();
            const size_t made = MakeTree(pureFtpd.Root(), directories, files, 65534, 65534);
            for (uint32_t connections : {1u, 10u})
                LoadOnce("pure-ftpd (MLSD)", pureFtpd, "/", connections, made);
        }
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "bench_server_tree_load: %s\n", failure.what());
        return 1;
    }
    return 0;
}
