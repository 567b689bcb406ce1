#include "engine/common/PathHelpers.h"
#include "engine/project/Project.h"
#include "engine/server/FileTimeTask.h"
#include "engine/server/ServerTime.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskQueue.h"
#include "engine/trees/TreeNodePaths.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/ProgressObserver.h"

#include <cstdlib>

namespace mirsand {

std::shared_ptr<ServerTimeInfo> CheckServerTime(const FTPSessionPool &pool,
                                                const ProjectSettings &settings)
{
    std::shared_ptr<ServerTimeInfo> info = MakeServerTimeInfo();
    info->serverInfo = pool.Info();
    info->secure = pool.Options().securityMode != ConnectionOptions::kNoTls;
    const TimeHandling handling =
        DecideTimeHandling(info->serverInfo.features, settings.timeZoneDetect,
                           settings.copyFileTime, settings.timeZone);
    if (handling.refused)
        throw TaskFTPException(handling.taskError);
    info->timeSource = handling.timeSource;
    info->zoneAuto = handling.zoneAuto;
    info->zoneKnown = handling.zoneKnown;
    info->zoneOffset = handling.zoneOffset;
    info->zoneDetectable = handling.zoneDetectable;
    info->copyFileTimes = handling.copyFileTimes;
    info->timeCorrection = ClampCorrectionMinutes(settings.timeCorrection);
    return info;
}

namespace {

// MDTM of the probe file on a connection of its own; the listing's tasks are all done, so one
// is free unless somebody else holds the pool (or comes free once the idle closing is done
// with it).
void FetchProbeTime(FTPSessionPool &pool, const std::string &serverRoot, ServerFileNode &file)
{
    const std::string path = JoinServerPath(serverRoot, ServerPathOfTreeNode(file));
    std::unique_ptr<FTPConnection> connection = pool.AcquireAfterClosing();
    if (!connection)
        throw TaskFTPException(kTaskErrorInternal);
    try {
        file.exactTime = connection->GetFileTime(path);
    } catch (const FTPException &failure) {
        throw TaskFTPException::FromSessionError(failure, path, {});
    }
}

// Detects the zone offset from the first probe file whose listed time is plausible. Returns
// false when no start directory holds one.
bool DetectZone(FTPSessionPool &pool, ServerTimeInfo &info, const std::string &serverRoot,
                const std::vector<std::shared_ptr<ServerDirectoryNode>> &directories)
{
    for (const std::shared_ptr<ServerDirectoryNode> &directory : directories) {
        const bool found =
            ForEachZoneProbeCandidate(*directory, [&](const std::shared_ptr<ServerFileNode> &file) {
                if (file->exactTime == 0)
                    FetchProbeTime(pool, serverRoot, *file);
                const int64_t difference =
                    ProbeDifferenceMinutes(file->listingTime, file->exactTime);
                // A listing time further than any zone from the exact time is wrong; trusting
                // it would shift every time of the server. The next file may be right.
                if (std::llabs(difference) > kMaxProbeDifferenceMinutes)
                    return false;
                info.SetDetectedZone(ClampOffsetMinutes(difference));
                return true;
            });
        if (found)
            return true;
    }
    return false;
}

} // namespace

void ScheduleServerTimeFixups(const std::shared_ptr<FTPSessionPool> &pool, ServerTimeInfo &info,
                              const std::string &serverRoot,
                              const std::vector<std::shared_ptr<ServerDirectoryNode>> &directories,
                              ProgressObserver *observer)
{
    if (!info.zoneKnown && !DetectZone(*pool, info, serverRoot, directories)) {
        // No usable listing time: every time comes from MDTM, and the zone stays unknown.
        std::shared_ptr<ConnectionSource> source = MakePoolConnectionSource(pool);
        std::unique_ptr<TaskQueue> queue = MakeTaskQueue(source, nullptr);
        for (const std::shared_ptr<ServerDirectoryNode> &directory : directories)
            PushFileTimeTasks(observer, *queue, serverRoot, directory, source->SlotCount());
        queue->Run();
    }
    for (const std::shared_ptr<ServerDirectoryNode> &directory : directories)
        ApplyEffectiveTimes(*directory, info.zoneOffset, info.timeCorrection);
}

void PushFileTimeTasks(ProgressObserver *observer, TaskQueue &queue, const std::string &serverRoot,
                       const std::shared_ptr<ServerDirectoryNode> &directory, size_t slotCount)
{
    std::vector<std::shared_ptr<ServerDirectoryNode>> pending{directory};
    while (!pending.empty()) {
        std::shared_ptr<ServerDirectoryNode> node = std::move(pending.back());
        pending.pop_back();
        ServerFileList files;
        for (const std::shared_ptr<ServerFileNode> &file : node->files) {
            if (file->exactTime == 0)
                files.push_back(file);
        }
        for (ServerFileList &share : ShareTimeQueries(std::move(files), slotCount))
            queue.Push(MakeFileTimeTask(observer, serverRoot, node, std::move(share)));
        // Reversed onto the stack so that directories are queued in tree order.
        for (auto child = node->subdirectories.rbegin(); child != node->subdirectories.rend();
             ++child)
            pending.push_back(*child);
    }
}

} // namespace mirsand
