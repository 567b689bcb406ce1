#include "engine/trees/ProjectFileInTree.h"

#include "engine/common/PathHelpers.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace mirsand {

namespace {

// The path with its links resolved; empty when it cannot be resolved.
std::string ResolvedPath(const std::string &path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

// The part of path below folder ("a/b.mirsand"), when path lies below it.
std::optional<std::string> Below(const std::string &folder, const std::string &path)
{
    if (folder.empty() || path.size() <= folder.size())
        return std::nullopt;
    if (folder == "/")
        return path.substr(1);
    if (path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return std::nullopt;
    return path.substr(folder.size() + 1);
}

bool TreeHoldsFile(const LocalDirectoryNode &root, std::string path)
{
    const LocalDirectoryNode *directory = &root;
    while (path.find('/') != std::string::npos) {
        const std::string part = FirstPathPart(path);
        path = RestPathParts(path);
        const LocalDirectoryNode *next = nullptr;
        for (const auto &child : directory->subdirectories) {
            if (child->name == part) {
                next = child.get();
                break;
            }
        }
        if (!next)
            return false;
        directory = next;
    }
    for (const auto &file : directory->files) {
        if (file->name == path)
            return true;
    }
    return false;
}

bool SameFile(const std::string &a, const std::string &b)
{
    struct stat first
    {
    };
    struct stat second
    {
    };
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           S_ISREG(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

} // namespace

std::string FindProjectFileInLocalTree(const std::string &projectFilePath,
                                       const std::string &localRootPath,
                                       const LocalDirectoryNode &localTree)
{
    if (projectFilePath.empty() || localRootPath.empty())
        return {};
    const std::string project = GetFullPath(projectFilePath);
    const std::string root = GetFullPath(localRootPath);
    // As written first (a root reached through a link names the file through it too), then
    // with every link resolved (the project opened through another way to the same folder).
    std::optional<std::string> candidates[2] = {Below(root, project), std::nullopt};
    const std::string resolvedFolder = ResolvedPath(RemoveFileSpec(project));
    if (!resolvedFolder.empty()) {
        const std::string resolvedProject = JoinPath(resolvedFolder, StripPath(project));
        candidates[1] = Below(ResolvedPath(root), resolvedProject);
    }
    for (const std::optional<std::string> &relative : candidates) {
        if (relative && !relative->empty() && TreeHoldsFile(localTree, *relative) &&
            SameFile(JoinPath(root, *relative), project))
            return *relative;
    }
    return {};
}

} // namespace mirsand
