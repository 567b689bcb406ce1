/*
 * Downloads server files into local folders through open directory descriptors. DownloadFileTask
 * starts at the shared chosen folder, opens each level below it, and streams into a
 * LocalFileWriter. The writer creates the file exclusively, checks its size, sets its time, and
 * removes it unless it finished. A directory download checks every name first. It then makes all
 * local directories synchronously while queuing one task per file, and runs the queue only
 * afterwards, so every directory exists before any transfer. ListDownloadTree gives it a separate
 * subtree copy in which everything is listed.
 */
#include "engine/operations/Downloads.h"

#include "base/StopSignal.h"
#include "base/TextHelpers.h"
#include "engine/common/PathHelpers.h"
#include "engine/operations/ItemNames.h"
#include "engine/server/ServerTreeLoadJob.h"
#include "engine/server/SyncScope.h"
#include "engine/tasks/ConnectionSource.h"
#include "engine/tasks/PoolConnectionSource.h"
#include "engine/tasks/TaskErrorTable.h"
#include "engine/tasks/TaskException.h"
#include "engine/tasks/TaskQueue.h"
#include "engine/trees/TreeNodePaths.h"
#include "ftp/FTPConnection.h"
#include "ftp/FTPException.h"
#include "ftp/FTPSessionPool.h"
#include "ftp/ProgressObserver.h"
#include "ftp/SessionErrorTable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace mirsand {

// --- Directory descriptors ---

DirectoryHandle::~DirectoryHandle()
{
    if (fd >= 0)
        close(fd);
}

DirectoryHandle::DirectoryHandle(DirectoryHandle &&other) noexcept
    : fd(std::exchange(other.fd, -1))
{}

DirectoryHandle &DirectoryHandle::operator=(DirectoryHandle &&other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed before this object takes the other's. The other is
        // left at -1, so its destructor closes nothing.
        if (fd >= 0)
            close(fd);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

DirectoryHandle OpenChosenFolder(const std::string &path)
{
    // Without O_NOFOLLOW, a chosen path that is a link to a folder still opens. O_DIRECTORY makes
    // a path to a non-directory fail.
    return DirectoryHandle(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

DirectoryHandle OpenChildDirectory(int parent, const std::string &name)
{
    // O_NOFOLLOW makes a link at this level fail rather than lead elsewhere. O_DIRECTORY rejects
    // anything that is not a directory.
    return DirectoryHandle(
        openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// --- LocalFileWriter ---

LocalFileWriter::LocalFileWriter(int directoryFd, std::string fileName, std::string path,
                                 uint64_t size, FileTime time, ProgressStep *progressStep,
                                 ProgressObserver *progressObserver)
    : directory(directoryFd)
    , name(std::move(fileName))
    , localPath(std::move(path))
    , expectedSize(size)
    , fileTime(time)
    , step(progressStep)
    , observer(progressObserver)
{}

LocalFileWriter::~LocalFileWriter()
{
    if (handle < 0)
        return;
    close(handle);
    // A file left unfinished (failed, size mismatch, or abandoned) is removed by name from the
    // same directory descriptor it was created in.
    if (!finished)
        unlinkat(directory, name.c_str(), 0);
}

void LocalFileWriter::Create()
{
    // O_EXCL fails when anything of that name already exists, so an existing file is never
    // overwritten. The requested mode 0666 is still narrowed by the process umask.
    handle =
        openat(directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (handle < 0)
        throw FTPException(kSessionLocalFileWriteError, SystemErrorText(errno));
}

void LocalFileWriter::ReportProgress()
{
    // An empty or unsized file shows range 0, with no bar to fill.
    if (expectedSize == 0 || expectedSize == kUnknownSize) {
        step->range = 0;
        step->position = 0;
    } else {
        step->range = 1000;
        // Clamping keeps the position at 1000 or below if the server sends more than announced.
        // For example, 1000 of 4000 bytes gives position 250.
        const uint64_t done = written < expectedSize ? written : expectedSize;
        step->position = static_cast<uint32_t>(done * 1000 / expectedSize);
    }
    if (observer)
        observer->OnStepProgress(*step);
}

void LocalFileWriter::Write(const char *bytes, size_t count)
{
    // write may take fewer bytes than asked, so the loop advances until all are written. An
    // interrupted call is simply retried. A return of 0 is reported as a full disk.
    while (count != 0) {
        const ssize_t done = write(handle, bytes, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            throw FTPException(kSessionLocalFileWriteError, SystemErrorText(errno));
        if (done == 0)
            throw FTPException(kSessionLocalFileWriteError, SystemErrorText(ENOSPC));
        written += static_cast<uint64_t>(done);
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    ReportProgress();
}

void LocalFileWriter::Finish()
{
    if (expectedSize != kUnknownSize && written != expectedSize)
        throw FTPException(kSessionLocalFileDownloadSizeError);
    // The server time is moved from the 1601 epoch to the 1970 one, still in FileTime units.
    const int64_t unixUnits =
        static_cast<int64_t>(fileTime) - kSecondsFrom1601To1970 * int64_t(kFileTimeUnitsPerSecond);
    // UTIME_OMIT leaves the access time as it is. Only the modification time is set. A time at or
    // before 1970 stays {0, 0}, the Unix epoch.
    timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
    if (unixUnits > 0) {
        times[1].tv_sec = static_cast<time_t>(unixUnits / int64_t(kFileTimeUnitsPerSecond));
        // The remainder is multiplied by 100 to give nanoseconds, so each FileTime unit counts as
        // 100 ns.
        times[1].tv_nsec = static_cast<long>(unixUnits % int64_t(kFileTimeUnitsPerSecond) * 100);
    }
    if (futimens(handle, times) != 0)
        throw FTPException(kSessionLocalFileWriteError, SystemErrorText(errno));
    // Only after size and time succeed is the file kept when the writer is destroyed.
    finished = true;
}

void LocalFileWriter::Reset()
{
    // The file is truncated and rewound so that a retried transfer starts writing at byte 0 again.
    if (handle < 0 || ftruncate(handle, 0) != 0 || lseek(handle, 0, SEEK_SET) != 0)
        throw FTPException(kSessionLocalFileWriteError, SystemErrorText(errno));
    finished = false;
    written = 0;
}

// --- DownloadFileTask ---

FileTime DownloadedFileTime(const ServerFileNode &file)
{
    constexpr FileTime kEarlier = 2 * kFileTimeUnitsPerSecond;
    // Two seconds are taken off, never going below 0. For example, an effective time of 1 second
    // gives 0.
    return file.effectiveTime > kEarlier ? file.effectiveTime - kEarlier : 0;
}

DownloadFileTask::DownloadFileTask(ProgressObserver *observer, std::string root,
                                   std::shared_ptr<ServerFileNode> fileNode,
                                   std::shared_ptr<DownloadFolder> downloadFolder,
                                   std::vector<std::string> levelNames)
    : progressObserver(observer)
    , serverRoot(std::move(root))
    , file(std::move(fileNode))
    , folder(std::move(downloadFolder))
    , levels(std::move(levelNames))
    , localPath(folder->path)
{
    // The full local path is used only for messages; the file itself is reached through
    // descriptors.
    for (const std::string &level : levels)
        localPath = JoinPath(localPath, level);
}

void DownloadFileTask::Execute(FTPConnection &connection)
{
    const std::string serverPath = JoinServerPath(serverRoot, ServerPathOfTreeNode(*file));
    ProgressStep step;
    step.kind = ProgressStepKind::DownloadFile;
    step.text = serverPath;
    if (progressObserver)
        progressObserver->OnStepBegin(step);
    try {
        if (levels.empty())
            throw FTPException(kSessionLocalFileWriteError);
        // Level by level from the chosen folder; a link in between ends the download.
        DirectoryHandle below;
        int directory = folder->handle.Fd();
        // Every level but the last is a directory. For {"a", "b", "f.txt"}, this opens a, then b,
        // and the file is created in b.
        for (size_t i = 0; i + 1 < levels.size(); ++i) {
            // The child is opened from the current descriptor before the move-assignment closes
            // the previous level. This keeps `directory` valid for each openat.
            below = OpenChildDirectory(directory, levels[i]);
            if (!below.IsOpen())
                throw FTPException(kSessionLocalFileWriteError, SystemErrorText(errno));
            directory = below.Fd();
        }
        LocalFileWriter writer(directory, levels.back(), localPath, file->size,
                               DownloadedFileTime(*file), &step, progressObserver);
        writer.Create();
        writer.ReportProgress();
        // The writer is declared inside the outer try, so it is destroyed, and an unfinished file
        // removed, before the failure is translated.
        try {
            connection.DownloadFile(serverPath, writer);
        } catch (...) {
            // Abandon clears `finished` so that a failure after Finish still deletes the file.
            writer.Abandon();
            throw;
        }
    } catch (const FTPException &failure) {
        // Session errors become task errors that carry both the server path and the local path.
        throw TaskFTPException::FromSessionError(failure, serverPath, localPath);
    }
    if (progressObserver)
        progressObserver->OnStepEnd(step);
}

void RunDownloadFileTask(const std::shared_ptr<FTPSessionPool> &pool, const std::string &serverRoot,
                         const std::shared_ptr<ServerFileNode> &file,
                         const std::string &localFilePath, ProgressObserver *observer)
{
    auto folder = std::make_shared<DownloadFolder>();
    folder->path = RemoveFileSpec(localFilePath);
    const std::string name = StripPath(localFilePath);
    folder->handle = OpenChosenFolder(folder->path);
    // The name must be usable as a single local item, because it becomes the task's only level.
    if (!folder->handle.IsOpen() || !IsUsableItemName(name)) {
        TaskFTPException failure(kTaskErrorLocalFileWrite,
                                 JoinServerPath(serverRoot, ServerPathOfTreeNode(*file)),
                                 localFilePath);
        // When the folder opened, the name is what failed, so EINVAL is given. Otherwise errno
        // still holds the open's failure.
        failure.cause = SystemErrorText(folder->handle.IsOpen() ? EINVAL : errno);
        throw failure;
    }
    // A queue of one task over the pool. Run performs the download and rethrows its failure.
    const std::unique_ptr<TaskQueue> queue = MakeTaskQueue(MakePoolConnectionSource(pool), nullptr);
    queue->Push(std::make_shared<DownloadFileTask>(observer, serverRoot, file, std::move(folder),
                                                   std::vector<std::string>{name}));
    queue->Run();
}

namespace {

// Every directory below the start ones, whatever its sync mode.
class WholeSubtreeScope final : public SyncScope
{
public:
    using SyncScope::SyncScope;
    // Returns true for every path, so the load job lists each directory regardless of its sync
    // mode.
    bool Includes(std::string_view) const override { return true; }
};

// A node of the task's own for the shown directory: the shown files and, for each listed
// subdirectory, its own node again; an unlisted directory stays empty and joins `unlisted`.
std::shared_ptr<ServerDirectoryNode>
CopyForDownload(const ServerDirectoryNode &shown, std::weak_ptr<ServerDirectoryNode> parent,
                std::vector<std::shared_ptr<ServerDirectoryNode>> &unlisted)
{
    std::shared_ptr<ServerDirectoryNode> copy = MakeListingStandIn(shown);
    copy->parent = std::move(parent);
    // An unlisted or inaccessible directory becomes an empty copy to list again. Links and entries
    // of unknown type are left unlisted, and CheckDownloadListed later rejects them.
    if (!shown.listed || shown.notAccessible) {
        if (!IsOpaqueEntry(shown))
            unlisted.push_back(copy);
        return copy;
    }
    copy->listed = true;
    // Read only: the path of a shown file runs through the shown directory, which has the same
    // name and parent as the copy.
    copy->files = shown.files;
    // Each child's copy gets this copy as its parent, so server paths computed from the copies
    // match the shown tree.
    for (const std::shared_ptr<ServerDirectoryNode> &child : shown.subdirectories)
        copy->subdirectories.push_back(CopyForDownload(*child, copy, unlisted));
    return copy;
}

// Task error 19 with the server path of the first directory of the subtree that was not read,
// and the server's reply when it refused to enter it.
void CheckDownloadListed(const std::string &serverRoot, const ServerDirectoryNode &directory)
{
    // The check runs parent first and then children in order, so the failure names the first such
    // directory met on a depth-first walk.
    if (IsOpaqueEntry(directory) || !directory.listed || directory.notAccessible) {
        TaskFTPException failure(kTaskErrorDirectoryNotAccessed,
                                 JoinServerPath(serverRoot, ServerPathOfTreeNode(directory)));
        failure.cause = directory.refusal;
        throw failure;
    }
    for (const auto &child : directory.subdirectories)
        CheckDownloadListed(serverRoot, *child);
}

// Task error 22 with the server path of the first name in the subtree that must not become a
// local name.
void CheckDownloadNames(const std::string &serverRoot, const ServerDirectoryNode &directory)
{
    const auto refuse = [&](const ServerTreeItem &item) {
        throw TaskFTPException(kTaskErrorFileNameNotAllowed,
                               JoinServerPath(serverRoot, ServerPathOfTreeNode(item)));
    };
    // The subtree's own top directory is checked too, because its name becomes a local directory
    // as well.
    if (!IsSafeForeignName(directory.name))
        refuse(directory);
    for (const auto &file : directory.files) {
        if (!IsSafeForeignName(file->name))
            refuse(*file);
    }
    for (const auto &child : directory.subdirectories)
        CheckDownloadNames(serverRoot, *child);
}

// Task error 28 for a local directory, with the system's reason.
TaskFTPException CreateDirectoryFailure(const std::string &localDirectory, int error)
{
    TaskFTPException failure(kTaskErrorCreateLocalDirectory, {}, localDirectory);
    failure.cause = SystemErrorText(error);
    return failure;
}

uint32_t CountDirectories(const ServerDirectoryNode &directory)
{
    // The count includes the directory itself. A directory with two children, one of which has a
    // child, counts 4; this is the step's range.
    uint32_t count = 1;
    for (const auto &child : directory.subdirectories)
        count += CountDirectories(*child);
    return count;
}

struct DirectoryDownloads
{
    ProgressObserver *observer;
    std::string serverRoot;
    std::shared_ptr<DownloadFolder> folder;
    StopSignal &stop;
    TaskQueue &queue;
    ProgressStep step = {};

    // Makes the directory inside the open parent and queues its files, then its subdirectories.
    // levels: the directories from the chosen folder down to the parent.
    void Queue(int parent, const std::string &parentPath, const ServerDirectoryNode &directory,
               std::vector<std::string> &levels)
    {
        const std::string localDirectory = JoinPath(parentPath, directory.name);
        step.text = localDirectory;
        if (observer)
            observer->OnStepProgress(step);
        // The user's stop is checked before each directory is made, so a stop leaves the
        // directories made so far but starts no file transfer.
        if (stop.IsSet())
            throw TaskFTPException(kTaskErrorStoppedByUser);
        // mkdirat fails when the name already exists, so an existing local directory is never
        // reused.
        if (mkdirat(parent, directory.name.c_str(), 0777) != 0)
            throw CreateDirectoryFailure(localDirectory, errno);
        const DirectoryHandle made = OpenChildDirectory(parent, directory.name);
        if (!made.IsOpen())
            throw CreateDirectoryFailure(localDirectory, errno);
        ++step.position;
        levels.push_back(directory.name);
        for (const auto &file : directory.files) {
            // Each file task gets its own copy of the levels, because `levels` is pushed and
            // popped as the walk goes on.
            std::vector<std::string> fileLevels = levels;
            fileLevels.push_back(file->name);
            queue.Push(std::make_shared<DownloadFileTask>(observer, serverRoot, file, folder,
                                                          std::move(fileLevels)));
        }
        // Subdirectories are made under `made`, which stays open until its whole subtree is
        // queued. Later, the file tasks reopen the levels from the chosen folder.
        for (const auto &child : directory.subdirectories)
            Queue(made.Fd(), localDirectory, *child, levels);
        levels.pop_back();
    }
};

} // namespace

std::shared_ptr<ServerDirectoryNode>
ListDownloadTree(const std::shared_ptr<FTPSessionPool> &pool,
                 const std::shared_ptr<ServerTimeInfo> &timeInfo,
                 const std::shared_ptr<const Project> &project, const std::string &serverRoot,
                 const std::shared_ptr<ServerDirectoryNode> &directory, ProgressObserver *observer)
{
    std::vector<std::shared_ptr<ServerDirectoryNode>> unlisted;
    std::shared_ptr<ServerDirectoryNode> tree =
        CopyForDownload(*directory, directory->parent, unlisted);
    // Only the directories the shown tree never read are listed over the network. The shown tree's
    // own nodes are only read.
    if (!unlisted.empty()) {
        ServerTreeLoadJob(pool, timeInfo, unlisted, std::make_shared<WholeSubtreeScope>(project),
                          serverRoot, nullptr, observer)
            .Run();
    }
    // The check runs after loading, so a directory that still could not be entered aborts here
    // rather than becoming an empty local folder.
    CheckDownloadListed(serverRoot, *tree);
    return tree;
}

void RunDownloadDirectoryTask(const std::shared_ptr<FTPSessionPool> &pool,
                              const std::string &serverRoot,
                              const std::shared_ptr<ServerDirectoryNode> &directory,
                              const std::string &localParent, ProgressObserver *observer)
{
    // Names are checked before any local directory is made, so a bad name leaves the disk
    // untouched.
    CheckDownloadNames(serverRoot, *directory);
    auto folder = std::make_shared<DownloadFolder>();
    folder->path = localParent;
    folder->handle = OpenChosenFolder(localParent);
    if (!folder->handle.IsOpen())
        throw CreateDirectoryFailure(JoinPath(localParent, directory->name), errno);

    const std::shared_ptr<ConnectionSource> source = MakePoolConnectionSource(pool);
    const std::unique_ptr<TaskQueue> queue = MakeTaskQueue(source, nullptr);
    DirectoryDownloads downloads{observer, serverRoot, folder, source->UserStop(), *queue};
    downloads.step.kind = ProgressStepKind::MakeDirectory;
    downloads.step.range = CountDirectories(*directory);
    if (observer)
        observer->OnStepBegin(downloads.step);
    std::vector<std::string> levels;
    // All directories are made and every file task queued before Run, so the directory step ends
    // before any file download begins.
    downloads.Queue(folder->handle.Fd(), localParent, *directory, levels);
    if (observer)
        observer->OnStepEnd(downloads.step);
    queue->Run();
}

} // namespace mirsand
