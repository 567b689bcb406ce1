#pragma once

// One upload run in a test: a local folder on disk, a fake server, the comparison and the plan
// between them, and the job run over a chosen number of fake connections. A test states the
// two sides, runs, and compares what the server received and holds.

#include "engine/compare/SyncModel.h"
#include "engine/compare/UploadPlan.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/LocalTreeLoader.h"
#include "engine/upload/FakeServer.h"
#include "engine/upload/UploadJob.h"
#include "ftp/ProgressObserver.h"
#include "support/ServerProcess.h"
#include "support/TaskErrorOf.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mirsand::test {

// A time of whole seconds, so that listings to the second keep it.
inline FileTime At(uint64_t seconds)
{
    return (13300000000ull + seconds) * kFileTimeUnitsPerSecond;
}

inline void WriteLocalFile(const std::string &path, const std::string &content, FileTime time)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file) << path;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    const int64_t unixUnits =
        static_cast<int64_t>(time) - kSecondsFrom1601To1970 * int64_t(kFileTimeUnitsPerSecond);
    const timespec stamp{static_cast<time_t>(unixUnits / int64_t(kFileTimeUnitsPerSecond)),
                         static_cast<long>(unixUnits % int64_t(kFileTimeUnitsPerSecond) * 100)};
    const timespec times[2] = {stamp, stamp};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Every observer call, as "begin 5 /site/f", "progress 5 /site/f 1000/1000", "end 5 /site/f".
class RecordingObserver : public ProgressObserver
{
public:
    void OnStepBegin(const ProgressStep &step) override { Record("begin", step); }
    void OnStepProgress(const ProgressStep &step) override { Record("progress", step); }
    void OnStepEnd(const ProgressStep &step) override { Record("end", step); }

    std::vector<std::string> Lines() const
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    void Clear()
    {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    void Record(const char *what, const ProgressStep &step)
    {
        std::string line = std::string(what) + " " +
                           std::to_string(static_cast<uint32_t>(step.kind)) + " " + step.text;
        if (std::string(what) == "progress")
            line += " " + std::to_string(step.position) + "/" + std::to_string(step.range);
        std::lock_guard lock(mutex_);
        lines_.push_back(std::move(line));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

class UploadScenario
{
public:
    static constexpr const char *kServerRoot = "/site";
    // Local files are older than server files unless a test says otherwise, so without copying
    // file times only a size difference makes a file changed.
    static constexpr uint64_t kLocalSeconds = 1000;
    static constexpr uint64_t kServerSeconds = 2000;

    UploadScenario()
        : local("mirsand-upload-local")
    {
        server.AddDirectory(kServerRoot);
        timeInfo->timeSource = kTimeSourceMlsd;
        timeInfo->zoneKnown = true;
        timeInfo->zoneAuto = true;
    }

    // --- The two sides; paths are relative to the roots, "/" separated ---

    void LocalDirectory(const std::string &path)
    {
        ASSERT_EQ(mkdir(LocalPath(path).c_str(), 0755), 0) << path;
    }
    void LocalFile(const std::string &path, const std::string &content,
                   FileTime time = At(kLocalSeconds))
    {
        WriteLocalFile(LocalPath(path), content, time);
    }
    void ServerDirectory(const std::string &path) { server.AddDirectory(ServerPath(path)); }
    void ServerFile(const std::string &path, const std::string &content,
                    FileTime time = At(kServerSeconds))
    {
        server.AddFile(ServerPath(path), content, time);
    }
    // The same on both sides: a directory, or a file that compares equal.
    void BothDirectories(const std::string &path)
    {
        LocalDirectory(path);
        ServerDirectory(path);
    }
    void BothFiles(const std::string &path, const std::string &content)
    {
        LocalFile(path, content);
        ServerFile(path, content);
    }

    std::string LocalPath(const std::string &path) const
    {
        return path.empty() ? local.Path() : local.Path() + "/" + path;
    }
    static std::string ServerPath(const std::string &path)
    {
        return path.empty() ? std::string(kServerRoot) : std::string(kServerRoot) + "/" + path;
    }

    // --- Comparison and plan ---

    // Loads the local tree from the disk and the server tree from the fake server as a full
    // load would leave it (every directory listed, times exact), and compares them.
    std::shared_ptr<DirectoryModelNode> Compare()
    {
        LocalTreeLoader loader;
        loader.rootPath = local.Path();
        localTree = loader.Load();
        serverTree = LoadServerTree();
        FileRules rules(excludePatterns, renameRules);
        model = BuildSyncModel(timeInfo->copyFileTimes, modes, rules, localTree, serverTree);
        return model;
    }
    std::shared_ptr<DirectoryPlanItem> Plan()
    {
        plan = BuildUploadPlan(Compare());
        return plan;
    }

    // The server tree as seen through the fake server's eyes.
    std::shared_ptr<ServerDirectoryNode> LoadServerTree() const
    {
        auto root = MakeServerDirectoryNode();
        root->listed = true;
        std::map<std::string, std::shared_ptr<ServerDirectoryNode>> directories{{"", root}};
        for (const FakeServer::Entry &entry : server.Entries(kServerRoot)) {
            const size_t slash = entry.path.rfind('/');
            const std::string parent =
                slash == std::string::npos ? "" : entry.path.substr(0, slash);
            const std::string name = entry.path.substr(slash == std::string::npos ? 0 : slash + 1);
            const std::shared_ptr<ServerDirectoryNode> &directory = directories.at(parent);
            if (entry.directory) {
                auto child = AddSubdirectory(directory, name);
                child->listed = true;
                directories[entry.path] = child;
            } else {
                auto file = AddFile(directory, name);
                file->size = entry.content.size();
                file->listingTime = entry.time;
                file->exactTime = entry.time;
                file->timePrecision = 0;
                file->effectiveTime =
                    entry.time + static_cast<FileTime>(int64_t{timeInfo->timeCorrection} *
                                                       int64_t(kFileTimeUnitsPerMinute));
            }
        }
        return root;
    }

    // --- The run ---

    // Runs the job on the plan; the task error of the run, or -1 when it succeeded.
    int64_t Run(size_t slots, bool windowed, std::string *detail = nullptr)
    {
        auto source = MakeFakeSource(server, slots);
        UploadJob job(
            source,
            [this](const std::vector<std::shared_ptr<ServerDirectoryNode>> &directories) {
                completedTimes.push_back(directories);
            },
            timeInfo, kServerRoot, local.Path(), plan, &observer, windowed);
        const int64_t error = TaskErrorOf([&job] { job.Run(); }, detail);
        if (beforeAdoption)
            beforeAdoption();
        // The window takes the listings over after the run, on its own thread.
        job.AdoptServerTree();
        return error;
    }

    // The local tree in the form of FakeServer::Tree.
    std::vector<std::string> LocalTree() const
    {
        std::vector<std::string> lines;
        Describe(*localTree, "", lines);
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    TemporaryFolder local;
    FakeServer server;
    std::shared_ptr<ServerTimeInfo> timeInfo = MakeServerTimeInfo();
    SyncProperties modes;
    std::vector<std::string> excludePatterns;
    std::vector<RenameRule> renameRules;
    RecordingObserver observer;

    std::shared_ptr<LocalDirectoryNode> localTree;
    std::shared_ptr<ServerDirectoryNode> serverTree;
    std::shared_ptr<DirectoryModelNode> model;
    std::shared_ptr<DirectoryPlanItem> plan;
    // The directories of each time completion.
    std::vector<std::vector<std::shared_ptr<ServerDirectoryNode>>> completedTimes;
    // Called when a run has returned, before the listings are taken over (AdoptServerTree).
    std::function<void()> beforeAdoption;

private:
    void Describe(const LocalDirectoryNode &directory, const std::string &prefix,
                  std::vector<std::string> &lines) const
    {
        for (const auto &child : directory.subdirectories) {
            lines.push_back(prefix + child->name + "/");
            Describe(*child, prefix + child->name + "/", lines);
        }
        for (const auto &file : directory.files) {
            const std::string relative = prefix + file->name;
            std::FILE *stream = std::fopen(LocalPath(relative).c_str(), "rb");
            std::string content;
            if (stream) {
                char buffer[4096];
                for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stream)) != 0;)
                    content.append(buffer, count);
                std::fclose(stream);
            }
            lines.push_back(relative + "=" + content);
        }
    }
};

// Plan items by their root-relative server path ("" for the root, "a/b", "a/f").
inline std::shared_ptr<PlanItem> FindPlanItem(const std::shared_ptr<DirectoryPlanItem> &root,
                                              const std::string &path)
{
    if (path.empty())
        return root;
    for (const auto &file : root->files) {
        if (ServerPathOfModelNode(*file->modelNode) == path)
            return file;
    }
    for (const auto &directory : root->subdirectories) {
        const std::string own = ServerPathOfModelNode(*directory->modelNode);
        if (own == path)
            return directory;
        if (path.rfind(own + "/", 0) == 0)
            return FindPlanItem(directory, path);
    }
    return nullptr;
}

} // namespace mirsand::test
