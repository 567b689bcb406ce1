/*
 * Splits the files whose times are too coarse into shares and fetches their exact times by MDTM,
 * writing each answer into the file node's exactTime. ShareTimeQueries sizes the shares from the
 * file count and the connection count. QueryExactTimes runs one share and moves a progress step
 * forward per answer. FileTimeTask runs one share as a queued task and turns a failed query into
 * TaskFTPException carrying the file's path.
 */
#include "engine/server/FileTimeTask.h"

#include "engine/common/PathHelpers.h"
#include "engine/tasks/ServerOperations.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskStep.h"
#include "engine/trees/TreeNodePaths.h"
#include "ftp/ProgressObserver.h"

#include <algorithm>
#include <utility>

namespace mirsand {

std::vector<ServerFileList> ShareTimeQueries(ServerFileList files, size_t slotCount)
{
    std::vector<ServerFileList> shares;
    if (files.empty())
        return shares;
    // Each share must hold at least kMinTimeQueriesPerTask files, so the file count caps the share
    // count. E.g. 100 files on 4 slots: most = 100/32 = 3, count = 3. Below 64 files most is 1,
    // and a slotCount of 0 is raised to 1.
    const size_t most = std::max<size_t>(1, files.size() / kMinTimeQueriesPerTask);
    const size_t count = std::clamp<size_t>(slotCount, 1, most);
    // A single share takes the whole list by move, with no splitting.
    if (count == 1) {
        shares.push_back(std::move(files));
        return shares;
    }
    // Shares differ by at most one file; the first ones take the remainder.
    const size_t base = files.size() / count;
    // With 100 files in 3 shares: base 33, extra 1, giving shares of 34, 33 and 33.
    const size_t extra = files.size() % count;
    auto next = files.begin();
    for (size_t i = 0; i < count; ++i) {
        const size_t size = base + (i < extra ? 1 : 0);
        // Files are moved out of consecutive ranges, so order is kept and each file lands in
        // exactly one share.
        shares.emplace_back(std::make_move_iterator(next), std::make_move_iterator(next + size));
        next += static_cast<ptrdiff_t>(size);
    }
    return shares;
}

std::optional<TimeQueryFailure> QueryExactTimes(ServerOperations &server,
                                                ProgressObserver *observer, ProgressStep &step,
                                                const std::string &directoryPath,
                                                const ServerFileList &files)
{
    if (files.empty())
        return std::nullopt;
    std::vector<std::string> names;
    names.reserve(files.size());
    for (const std::shared_ptr<ServerFileNode> &file : files)
        names.push_back(file->name);
    size_t answered = 0;
    // A name asked again (the server answered out of step) does not move the step back.
    const uint32_t first = step.position;
    try {
        // The callback's index is a position in names, which is built in the same order as files,
        // so it selects the matching node.
        server.GetFileTimes(directoryPath, names, answered, [&](size_t index, FileTime time) {
            files[index]->exactTime = time;
            // Counts from where the step stood on entry: with first 0, the answer for index 2 sets
            // position 3.
            const uint32_t position = first + static_cast<uint32_t>(index) + 1;
            if (position > step.position) {
                step.position = position;
                if (observer)
                    observer->OnStepProgress(step);
            }
        });
    } catch (const FTPException &failure) {
        // answered is read as the index of the failing name, clamped to the last name so the index
        // stays inside names. files is known to be non-empty at this point.
        return TimeQueryFailure{
            failure, JoinServerPath(directoryPath, names[std::min(answered, names.size() - 1)])};
    }
    return std::nullopt;
}

FileTimeTask::FileTimeTask(ProgressObserver *observer, std::string serverRoot,
                           std::shared_ptr<ServerDirectoryNode> directory, ServerFileList files)
    : observer_(observer)
    , serverRoot_(std::move(serverRoot))
    , directory_(std::move(directory))
    , files_(std::move(files))
{}

// The step text is both the progress label and the directory the queries are made under. Its range
// is the file count, which matches how QueryExactTimes counts positions.
void FileTimeTask::Execute(FTPConnection &connection)
{
    ProgressStep step;
    step.kind = ProgressStepKind::ListDirectory;
    step.text = JoinServerPath(serverRoot_, ServerPathOfTreeNode(*directory_));
    step.range = static_cast<uint32_t>(files_.size());
    RunProgressStep(observer_, step, [&] {
        FTPConnectionOperations server(connection);
        if (auto failure = QueryExactTimes(server, observer_, step, step.text, files_))
            throw TaskFTPException::FromSessionError(failure->failure, failure->filePath, {});
    });
}

std::shared_ptr<FileTimeTask>
MakeFileTimeTask(ProgressObserver *observer, const std::string &serverRoot,
                 const std::shared_ptr<ServerDirectoryNode> &directory)
{
    ServerFileList files;
    for (const std::shared_ptr<ServerFileNode> &file : directory->files) {
        // Only files whose exactTime is still 0 are queried; files that already have an exact time
        // keep it.
        if (file->exactTime == 0)
            files.push_back(file);
    }
    return MakeFileTimeTask(observer, serverRoot, directory, std::move(files));
}

std::shared_ptr<FileTimeTask>
MakeFileTimeTask(ProgressObserver *observer, const std::string &serverRoot,
                 const std::shared_ptr<ServerDirectoryNode> &directory, ServerFileList files)
{
    return std::make_shared<FileTimeTask>(observer, serverRoot, directory, std::move(files));
}

} // namespace mirsand
