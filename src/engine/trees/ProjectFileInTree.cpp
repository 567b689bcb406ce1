#include "engine/trees/ProjectFileInTree.h"

#include "engine/common/PathHelpers.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>

namespace mirsand {

namespace {

struct FileIdentity
{
    dev_t device;
    ino_t inode;
};

// The identity of the regular file at path, following links; nothing when it is none.
std::optional<FileIdentity> RegularFileIdentity(const std::string &path, uint64_t *size)
{
    struct stat status
    {
    };
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    if (size)
        *size = static_cast<uint64_t>(status.st_size);
    return FileIdentity{status.st_dev, status.st_ino};
}

// Adds the local paths below directory (whose path on disk is diskPath, local path prefix) of
// the files of that size that are the file of that identity.
void CollectSameFile(const LocalDirectoryNode &directory, const std::string &diskPath,
                     const std::string &prefix, uint64_t size, const FileIdentity &wanted,
                     std::vector<std::string> &found)
{
    for (const auto &file : directory.files) {
        if (file->size != size)
            continue;
        const std::optional<FileIdentity> identity =
            RegularFileIdentity(JoinPath(diskPath, file->name), nullptr);
        if (identity && identity->device == wanted.device && identity->inode == wanted.inode)
            found.push_back(prefix + file->name);
    }
    for (const auto &child : directory.subdirectories) {
        CollectSameFile(*child, JoinPath(diskPath, child->name), prefix + child->name + "/", size,
                        wanted, found);
    }
}

} // namespace

std::vector<std::string> FindProjectFileInLocalTree(const std::string &projectFilePath,
                                                    const std::string &localRootPath,
                                                    const LocalDirectoryNode &localTree)
{
    std::vector<std::string> found;
    if (projectFilePath.empty() || localRootPath.empty())
        return found;
    // Only files of the project file's size are looked at on disk: a site of many files costs
    // a stat of the few that could be it.
    uint64_t size = 0;
    const std::optional<FileIdentity> project =
        RegularFileIdentity(GetFullPath(projectFilePath), &size);
    if (project)
        CollectSameFile(localTree, GetFullPath(localRootPath), {}, size, *project, found);
    return found;
}

} // namespace mirsand
