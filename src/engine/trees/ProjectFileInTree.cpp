#include "engine/trees/ProjectFileInTree.h"

#include "engine/common/PathHelpers.h"
#include "engine/trees/TreeNodePaths.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace mirsand {

namespace {

// A regular file as the disk knows it, links followed.
struct DiskFile
{
    dev_t device;
    ino_t inode;
    uint64_t size;

    bool SameAs(const DiskFile &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

std::optional<DiskFile> RegularDiskFile(const std::string &path)
{
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return DiskFile{status.st_dev, status.st_ino, static_cast<uint64_t>(status.st_size)};
}

// Adds the local paths of the files below directory that are the wanted file on disk. Only the
// files of its size are looked at there: a site of many files costs a stat of the few that
// could be it.
void CollectSameFile(const LocalDirectoryNode &directory, const std::string &root,
                     const DiskFile &wanted, std::vector<std::string> &found)
{
    for (const auto &file : directory.files) {
        if (file->size != wanted.size)
            continue;
        std::string path = LocalPathOfTreeNode(*file);
        const std::optional<DiskFile> onDisk = RegularDiskFile(JoinPath(root, path));
        if (onDisk && onDisk->SameAs(wanted))
            found.push_back(std::move(path));
    }
    for (const auto &child : directory.subdirectories)
        CollectSameFile(*child, root, wanted, found);
}

} // namespace

std::vector<std::string> FindProjectFileInLocalTree(const std::string &projectFilePath,
                                                    const std::string &localRootPath,
                                                    const LocalDirectoryNode &localTree)
{
    std::vector<std::string> found;
    if (projectFilePath.empty() || localRootPath.empty())
        return found;
    if (const std::optional<DiskFile> project = RegularDiskFile(GetFullPath(projectFilePath)))
        CollectSameFile(localTree, GetFullPath(localRootPath), *project, found);
    return found;
}

} // namespace mirsand
