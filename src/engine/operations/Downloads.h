#pragma once

// The windowed program's downloads: one server file to a chosen local file, or a whole server
// directory tree into a chosen local folder. Everything is written through directory
// descriptors from the chosen folder down: each level is opened with O_NOFOLLOW, directories are
// made with mkdirat and files created with O_CREAT|O_EXCL|O_NOFOLLOW, so a link planted in the
// folder can never lead a download outside it, and nothing that exists is ever overwritten (an
// existing file fails with task error 26, an existing directory with 28). A file whose download
// did not complete is removed.
//
// Server names become local names here without anyone typing them, so a directory download
// first checks every name of the subtree: one component, no control character; else task error
// 22 ("File name not allowed") with the item's server path, before anything is made.

#include "base/FileTime.h"
#include "engine/tasks/Task.h"
#include "engine/trees/TreeNodes.h"
#include "ftp/DataSink.h"
#include "ftp/ProgressStep.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class FTPSessionPool;
class ProgressObserver;
struct Project;
struct ServerTimeInfo;

// An open directory descriptor, closed with the object.
class DirectoryHandle
{
public:
    explicit DirectoryHandle(int descriptor = -1)
        : fd(descriptor)
    {}
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle &&other) noexcept;
    DirectoryHandle &operator=(DirectoryHandle &&other) noexcept;
    DirectoryHandle(const DirectoryHandle &) = delete;
    DirectoryHandle &operator=(const DirectoryHandle &) = delete;

    int Fd() const { return fd; }
    bool IsOpen() const { return fd >= 0; }

private:
    int fd;
};

// Opens a folder the user chose (a link to a folder is fine there); closed when it fails.
DirectoryHandle OpenChosenFolder(const std::string &path);
// Opens the directory `name` inside `parent`, never through a link; closed when it fails.
DirectoryHandle OpenChildDirectory(int parent, const std::string &name);

// The receiving end of one download: a new local file inside an open directory.
class LocalFileWriter : public DataSink
{
public:
    // directory: not owned, open while the writer lives. localPath: the file's full path, for
    // messages. expectedSize: the server file's size (kUnknownSize: not checked). fileTime: what
    // the file's last-write time becomes.
    LocalFileWriter(int directory, std::string name, std::string localPath, uint64_t expectedSize,
                    FileTime fileTime, ProgressStep *step, ProgressObserver *observer);
    // Removes the file unless the download finished.
    ~LocalFileWriter() override;
    LocalFileWriter(const LocalFileWriter &) = delete;
    LocalFileWriter &operator=(const LocalFileWriter &) = delete;

    // Creates the file, only when nothing of its name exists; FTPException 45 otherwise.
    void Create();
    // Moves the step: range 0 for an empty file, else 1000 and thousandths written.
    void ReportProgress();

    // FTPException 45 when the bytes cannot be written.
    void Write(const char *bytes, size_t count) override;
    // FTPException 46 when the size differs from the expected one; else sets the time.
    void Finish() override;
    // Back to an empty file before a retried transfer; FTPException 45 when it cannot.
    void Reset() override;
    // The transfer failed after Finish (its final reply): the file goes with the writer.
    void Abandon() { finished = false; }

    bool Finished() const { return finished; }

private:
    int directory;
    std::string name;
    std::string localPath;
    uint64_t expectedSize;
    FileTime fileTime;
    ProgressStep *step;         // not owned
    ProgressObserver *observer; // not owned, may be null
    int handle = -1;
    bool finished = false;
    uint64_t written = 0;
};

// The chosen folder of a download, shared by its tasks.
struct DownloadFolder
{
    std::string path;
    DirectoryHandle handle;
};

// Downloads one server file into a new local file: the levels below the chosen folder are
// opened one by one (never through a link) and the file is created in the last.
class DownloadFileTask : public Task
{
public:
    // levels: the directories below the folder, then the file's name.
    DownloadFileTask(ProgressObserver *observer, std::string serverRoot,
                     std::shared_ptr<ServerFileNode> file, std::shared_ptr<DownloadFolder> folder,
                     std::vector<std::string> levels);
    void Execute(FTPConnection &connection) override;

    const std::string &LocalPath() const { return localPath; }

private:
    ProgressObserver *progressObserver; // not owned, may be null
    std::string serverRoot;
    std::shared_ptr<ServerFileNode> file;
    std::shared_ptr<DownloadFolder> folder;
    std::vector<std::string> levels;
    std::string localPath;
};

// The local file time a download gives: the server's effective time less 2 seconds.
FileTime DownloadedFileTime(const ServerFileNode &file);

// Downloads the file to the local path (its folder must exist, the file must not).
void RunDownloadFileTask(const std::shared_ptr<FTPSessionPool> &pool, const std::string &serverRoot,
                         const std::shared_ptr<ServerFileNode> &file,
                         const std::string &localFilePath, ProgressObserver *observer);

// The directory's subtree as a download needs it: every directory in it listed. Where the loaded
// tree was listed its nodes are read as they are; the directories it never listed (left out by
// the sync modes) are listed now over the pool, whatever their sync mode, into nodes of the
// task's own, so the tree the window shows is never written. Throws TaskFTPException: a listing
// failure, or task error 19 ("Directory is not accessed") with the server path of a directory
// that could not be entered, or of a link or an entry of unknown type (never entered) anywhere
// in the subtree, so that a download never makes an empty folder for what it could not read.
std::shared_ptr<ServerDirectoryNode>
ListDownloadTree(const std::shared_ptr<FTPSessionPool> &pool,
                 const std::shared_ptr<ServerTimeInfo> &timeInfo,
                 const std::shared_ptr<const Project> &project, const std::string &serverRoot,
                 const std::shared_ptr<ServerDirectoryNode> &directory, ProgressObserver *observer);

// Makes the directory (named as on the server) inside the local parent with every directory
// below it, then downloads every file of the subtree in parallel (a subtree ListDownloadTree
// gave: listed all through).
void RunDownloadDirectoryTask(const std::shared_ptr<FTPSessionPool> &pool,
                              const std::string &serverRoot,
                              const std::shared_ptr<ServerDirectoryNode> &directory,
                              const std::string &localParent, ProgressObserver *observer);

} // namespace mirsand
