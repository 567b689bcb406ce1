#include "engine/trees/LocalTreeLoader.h"

#include "base/FileTime.h"
#include "base/StopSignal.h"
#include "engine/common/PathHelpers.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodePaths.h"
#include "ftp/ProgressObserver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace mirsand {

namespace {

// Owns one open directory stream; closes it on every way out, exceptions included.
class DirectoryStream
{
public:
    explicit DirectoryStream(const std::string &path)
        : stream(opendir(path.c_str()))
    {}
    ~DirectoryStream()
    {
        if (stream)
            closedir(stream);
    }
    DirectoryStream(const DirectoryStream &) = delete;
    DirectoryStream &operator=(const DirectoryStream &) = delete;

    DIR *get() const { return stream; }

private:
    DIR *stream;
};

// The system's words for a failure, naming the target when the path is a link: "link to
// /disk/media: No such file or directory".
std::string ReadFailureCause(int directoryFd, const char *name, int error)
{
    std::string cause = std::strerror(error);
    struct stat own = {};
    if (fstatat(directoryFd, name, &own, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(own.st_mode))
        return cause;
    std::string target(4096, '\0');
    const ssize_t length = readlinkat(directoryFd, name, target.data(), target.size());
    if (length < 0)
        return "link: " + cause;
    target.resize(static_cast<size_t>(length));
    return "link to " + target + ": " + cause;
}

bool IsLink(int directoryFd, const char *name)
{
    struct stat own = {};
    return fstatat(directoryFd, name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
}

template<typename Node>
void SortByName(std::vector<std::shared_ptr<Node>> &nodes)
{
    // std::string compares bytes as unsigned char: the same order on every file system and
    // whatever the locale.
    std::sort(nodes.begin(), nodes.end(),
              [](const auto &a, const auto &b) { return a->name < b->name; });
}

// The sync-mode path of an entry of the directory.
std::string JoinSyncPath(const LocalDirectoryNode &directory, const char *name)
{
    std::string path = SyncPropertyPathOfTreeNode(directory);
    if (!path.empty())
        path += '/';
    return path + name;
}

} // namespace

std::shared_ptr<LocalDirectoryNode> LocalTreeLoader::Load()
{
    auto root = MakeLocalDirectoryNode();
    step.kind = ProgressStepKind::ListDirectory;
    step.range = 100;
    if (observer)
        observer->OnStepBegin(step);
    currentPath.clear();
    LoadDirectory(rootPath, root);
    if (observer)
        observer->OnStepEnd(step);
    return root;
}

void LocalTreeLoader::LoadDirectory(const std::string &path,
                                    const std::shared_ptr<LocalDirectoryNode> &node)
{
    // The position runs round 0..99 once per hundred directories.
    step.text = path;
    step.position = (step.position + 1) % 100;
    if (observer)
        observer->OnStepProgress(step);

    {
        DirectoryStream directory(path);
        if (!directory.get()) {
            const int error = errno;
            throw TaskLocalNoAccessDirectoryException(
                path, ReadFailureCause(AT_FDCWD, path.c_str(), error));
        }
        const int directoryFd = dirfd(directory.get());
        struct stat own = {};
        if (fstat(directoryFd, &own) != 0)
            throw TaskLocalNoAccessDirectoryException(path, std::strerror(errno));
        const DirectoryIdentity ownIdentity{own.st_dev, own.st_ino};
        if (std::find(currentPath.begin(), currentPath.end(), ownIdentity) != currentPath.end())
            return; // replaced by a link to an ancestor since its parent was read
        currentPath.push_back(ownIdentity);

        // The entry a failure names: the first by name, whatever order the system lists them
        // in, so that every run names the same one.
        std::string failedName;
        std::string failureCause;
        for (;;) {
            if (stopSignal && stopSignal->IsSet())
                throw TaskLocalStopRequestException();
            errno = 0;
            const dirent *entry = readdir(directory.get());
            if (!entry) {
                if (errno != 0)
                    throw TaskLocalNoAccessDirectoryException(path, std::strerror(errno));
                break;
            }
            const char *name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            struct stat info = {};
            if (fstatat(directoryFd, name, &info, 0) != 0) {
                const int error = errno;
                if (!IsLink(directoryFd, name)) {
                    if (error == ENOENT)
                        continue; // gone since readdir: the disk no longer holds it
                    throw TaskLocalNoAccessDirectoryException(path, std::strerror(error));
                }
                // A link whose target is gone (a disk that is not mounted), cannot be reached
                // or is a loop of links: what it stood for is unknown, not absent. Only what
                // the project leaves out anyway may be passed over.
                if (scope && !scope->NeedsEntry(JoinSyncPath(*node, name)))
                    continue;
                if (failedName.empty() || name < failedName) {
                    failedName = name;
                    failureCause = ReadFailureCause(directoryFd, name, error);
                }
                continue;
            }
            if (S_ISDIR(info.st_mode)) {
                const DirectoryIdentity identity{info.st_dev, info.st_ino};
                if (std::find(currentPath.begin(), currentPath.end(), identity) !=
                    currentPath.end())
                    continue; // a link back to a directory on the current path
                auto child = MakeLocalDirectoryNode();
                child->parent = node;
                child->name = name;
                // What the project leaves out is not opened: it may not even be readable.
                child->unread = scope && !scope->ReadsDirectory(JoinSyncPath(*node, name));
                node->subdirectories.push_back(std::move(child));
            } else if (S_ISREG(info.st_mode)) {
                auto file = MakeLocalFileNode();
                file->parent = node;
                file->name = name;
                file->size = static_cast<uint64_t>(info.st_size);
                file->writeTime = FileTimeFromUnix(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
                node->files.push_back(std::move(file));
            }
            // Anything else (FIFO, socket, device) would block or fail when read.
        }
        if (!failedName.empty())
            throw TaskLocalNoAccessDirectoryException(JoinPath(path, failedName), failureCause);
        SortByName(node->subdirectories);
        SortByName(node->files);
    }

    // Only now descend: the stream above is closed, so one stream is open at a time.
    for (const auto &child : node->subdirectories) {
        if (!child->unread)
            LoadDirectory(JoinPath(path, child->name), child);
        else if (readLeftOut)
            LoadLeftOut(JoinPath(path, child->name), child);
    }
    currentPath.pop_back();
}

void LocalTreeLoader::LoadLeftOut(const std::string &path,
                                  const std::shared_ptr<LocalDirectoryNode> &node)
{
    const size_t depth = currentPath.size();
    try {
        LoadDirectory(path, node);
        node->unread = false;
    } catch (const TaskLocalNoAccessDirectoryException &) {
        // Shown, not synchronised: what cannot be read in it leaves it unread, as a directory
        // that is not opened at all.
        currentPath.resize(depth);
        node->subdirectories.clear();
        node->files.clear();
    }
}

bool LeavesOutWhatScopeReads(const LocalDirectoryNode &root, const LocalReadScope &scope)
{
    std::vector<const LocalDirectoryNode *> pending{&root};
    while (!pending.empty()) {
        const LocalDirectoryNode *directory = pending.back();
        pending.pop_back();
        if (directory->unread) {
            if (scope.ReadsDirectory(SyncPropertyPathOfTreeNode(*directory)))
                return true;
            continue;
        }
        for (const auto &child : directory->subdirectories)
            pending.push_back(child.get());
    }
    return false;
}

} // namespace mirsand
