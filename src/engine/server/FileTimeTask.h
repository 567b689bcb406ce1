#pragma once

// Asks the server, by MDTM, for the exact times of files whose listing time is too coarse. One
// task serves one directory, or a share of one large directory's files: the queries of a
// directory with many such files are spread over several tasks, so that idle connections take
// part instead of one connection asking file after file while the others wait.

#include "engine/tasks/Task.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/FTPException.h"
#include "ftp/ProgressStep.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mirsand {

class ProgressObserver;
class ServerOperations;

using ServerFileList = std::vector<std::shared_ptr<ServerFileNode>>;

// Fewest time queries worth a task of their own: a connection sends this many ahead of their
// replies (FTPSession::kCommandsAhead), so a smaller share saves no round trip on another.
inline constexpr size_t kMinTimeQueriesPerTask = 32;

// Cuts the files into at most slotCount shares of at least kMinTimeQueriesPerTask files each
// (one share when there are few), keeping their order. No share is empty.
std::vector<ServerFileList> ShareTimeQueries(ServerFileList files, size_t slotCount);

struct TimeQueryFailure
{
    FTPException failure;
    std::string filePath; // full server path of the file whose MDTM failed
};

// exactTime of each file, in order, from MDTM on JoinServerPath(directoryPath, name), several
// sent ahead of their replies where the connection can; the step moves on after each (observer
// may be null). Stops at the first failure and returns it.
std::optional<TimeQueryFailure> QueryExactTimes(ServerOperations &server,
                                                ProgressObserver *observer, ProgressStep &step,
                                                const std::string &directoryPath,
                                                const ServerFileList &files);

class FileTimeTask : public Task
{
public:
    // files: those of the directory whose exact time this task asks for.
    FileTimeTask(ProgressObserver *observer, std::string serverRoot,
                 std::shared_ptr<ServerDirectoryNode> directory, ServerFileList files);

    // One listing step for the directory; exactTime of each file from MDTM. A failed MDTM
    // throws TaskFTPException with the file's server path.
    void Execute(FTPConnection &connection) override;

private:
    ProgressObserver *observer_; // not owned, may be null
    std::string serverRoot_;
    std::shared_ptr<ServerDirectoryNode> directory_;
    ServerFileList files_;
};

// A task for every file of the directory that has no exact time yet.
std::shared_ptr<FileTimeTask>
MakeFileTimeTask(ProgressObserver *observer, const std::string &serverRoot,
                 const std::shared_ptr<ServerDirectoryNode> &directory);
// A task for the given files of the directory.
std::shared_ptr<FileTimeTask>
MakeFileTimeTask(ProgressObserver *observer, const std::string &serverRoot,
                 const std::shared_ptr<ServerDirectoryNode> &directory, ServerFileList files);

} // namespace mirsand
