#pragma once

// Small local and server trees built in memory, and a text picture of a comparison tree so a
// test states the whole expected result once.

#include "base/FileTime.h"
#include "engine/compare/ModelNode.h"
#include "engine/compare/SyncModel.h"
#include "engine/project/FileRules.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mirsand::test {

// A whole second of file time, so tests read as "seconds since some day".
inline FileTime Seconds(uint64_t seconds, uint64_t hundredNanoseconds = 0)
{
    return (13000000000ull + seconds) * kFileTimeUnitsPerSecond + hundredNanoseconds;
}

class TreeBuilder
{
public:
    TreeBuilder()
    {
        local = MakeLocalDirectoryNode();
        server = MakeServerDirectoryNode();
        server->listed = true;
    }

    // Paths are "/"-separated; missing directories on the way are made (listed on the server).
    std::shared_ptr<LocalDirectoryNode> LocalDirectory(const std::string &path)
    {
        return Reach(local, path);
    }
    std::shared_ptr<LocalFileNode> LocalFile(const std::string &path, uint64_t size = 1,
                                             FileTime time = Seconds(0))
    {
        auto file = AddFile(Reach(local, Parent(path)), Name(path));
        file->size = size;
        file->writeTime = time;
        return file;
    }
    std::shared_ptr<ServerDirectoryNode> ServerDirectory(const std::string &path)
    {
        return Reach(server, path);
    }
    std::shared_ptr<ServerFileNode> ServerFile(const std::string &path, uint64_t size = 1,
                                               FileTime time = Seconds(0))
    {
        auto file = AddFile(Reach(server, Parent(path)), Name(path));
        file->size = size;
        file->effectiveTime = time;
        return file;
    }
    // A link (to anything, or dangling) or an entry of unknown type in a server listing: a
    // server directory node that is never listed.
    std::shared_ptr<ServerDirectoryNode> ServerLink(const std::string &path)
    {
        auto entry = AddSubdirectory(Reach(server, Parent(path)), Name(path));
        entry->isLink = true;
        return entry;
    }
    std::shared_ptr<ServerDirectoryNode> ServerUnknownType(const std::string &path)
    {
        auto entry = AddSubdirectory(Reach(server, Parent(path)), Name(path));
        entry->isUnknownType = true;
        return entry;
    }
    // The same file on both sides, equal.
    void BothFiles(const std::string &path)
    {
        LocalFile(path);
        ServerFile(path);
    }

    std::shared_ptr<DirectoryModelNode> Build(bool copyFileTimes = false)
    {
        FileRules rules(excludePatterns, renameRules);
        return BuildSyncModel(copyFileTimes, syncProperties, rules, local, server, projectFiles);
    }

    std::shared_ptr<LocalDirectoryNode> local;
    std::shared_ptr<ServerDirectoryNode> server;
    SyncProperties syncProperties;
    std::vector<std::string> excludePatterns;
    std::vector<RenameRule> renameRules;
    // The local paths of the project file, where the tree holds it.
    std::vector<std::string> projectFiles;

private:
    static std::string Parent(const std::string &path)
    {
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    static std::string Name(const std::string &path) { return path.substr(path.rfind('/') + 1); }

    template<typename Directory>
    static std::shared_ptr<Directory> Reach(std::shared_ptr<Directory> directory,
                                            const std::string &path)
    {
        std::istringstream parts(path);
        for (std::string part; std::getline(parts, part, '/');) {
            std::shared_ptr<Directory> next;
            for (const auto &child : directory->subdirectories) {
                if (child->name == part)
                    next = child;
            }
            if (!next) {
                next = AddSubdirectory(directory, part);
                if constexpr (std::is_same_v<Directory, ServerDirectoryNode>)
                    next->listed = true;
            }
            directory = next;
        }
        return directory;
    }
};

inline const char *ModeWord(SyncMode mode)
{
    static const char *const words[] = {"inherit", "full", "merge", "no-sync"};
    return words[static_cast<int>(mode)];
}

inline const char *ActionWord(ModelAction action)
{
    static const char *const words[] = {"-", "create", "upload", "delete"};
    return words[static_cast<int>(action)];
}

// One line per node, children indented by two blanks, in the tree's own order:
//   <name>[/] <sides> <effective mode> <action> [own=<mode>] [state] [error] [marks] [conflict]
// where <name> is the local name, "local>server" when the server name differs, and <sides> is
// "LS", "L-", "-S" or "--" for the items present.
inline void DumpNode(const ModelNode &node, bool isDirectory, int depth, std::string &out)
{
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += node.localName;
    if (node.serverName != node.localName)
        out += ">" + node.serverName;
    if (isDirectory)
        out += "/";
    out += node.LocalItem() ? " L" : " -";
    out += node.ServerItem() ? "S" : "-";
    out += std::string(" ") + ModeWord(node.effectiveMode) + " " + ActionWord(node.action);
    if (node.ownMode != SyncMode::Inherit)
        out += std::string(" own=") + ModeWord(node.ownMode);
    static const char *const states[] = {"", " renamed", " server-only", " shadowed"};
    out += states[static_cast<int>(node.nameState)];
    if (isDirectory) {
        const auto &directory = static_cast<const DirectoryModelNode &>(node);
        if (directory.ruleErrorBelow)
            out += " rule-error-below";
        if (directory.inaccessibleBelow)
            out += " inaccessible-below";
    } else {
        const auto &file = static_cast<const FileModelNode &>(node);
        static const char *const errors[] = {"", " empty-name", " duplicate-name", " unusable-name",
                                             " directory-name"};
        out += errors[static_cast<int>(file.ruleError)];
        if (file.excluded)
            out += " excluded";
    }
    static const char *const conflicts[] = {"", " conflict=link", " conflict=unknown-type"};
    out += conflicts[static_cast<int>(node.conflict)];
    out += "\n";
    if (isDirectory) {
        const auto &directory = static_cast<const DirectoryModelNode &>(node);
        for (const auto &subdirectory : directory.subdirectories)
            DumpNode(*subdirectory, true, depth + 1, out);
        for (const auto &file : directory.files)
            DumpNode(*file, false, depth + 1, out);
    }
}

// The picture of everything below the root (the root's own line is left out).
inline std::string Dump(const DirectoryModelNode &root)
{
    std::string out;
    for (const auto &subdirectory : root.subdirectories)
        DumpNode(*subdirectory, true, 0, out);
    for (const auto &file : root.files)
        DumpNode(*file, false, 0, out);
    return out;
}

} // namespace mirsand::test
