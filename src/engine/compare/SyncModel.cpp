#include "engine/compare/SyncModel.h"

#include "engine/common/PathHelpers.h"
#include "engine/compare/SyncActions.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirsand {

namespace {

// Name -> position in a directory's list. The keys point into the nodes' own strings: nodes
// live on the heap and their names do not change while a merge step runs.
using NameIndex = std::unordered_map<std::string_view, size_t>;

template<typename Node>
NameIndex IndexByLocalName(const std::vector<std::shared_ptr<Node>> &nodes)
{
    NameIndex index;
    index.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        index.emplace(nodes[i]->localName, i); // the first of a name wins
    return index;
}

// An index by local name of the first `count` nodes of a list, built on the first question:
// most directories never need it, and a hash map is one allocation per entry.
template<typename Node>
class LazyLocalNameIndex
{
public:
    LazyLocalNameIndex(const std::vector<std::shared_ptr<Node>> &indexed, size_t indexedCount)
        : nodes(indexed)
        , count(indexedCount)
    {}

    // The node of that local name, or null.
    Node *Find(std::string_view name)
    {
        if (!built) {
            index.reserve(count);
            for (size_t i = 0; i < count; ++i)
                index.emplace(nodes[i]->localName, i);
            built = true;
        }
        const auto it = index.find(name);
        return it == index.end() ? nullptr : nodes[it->second].get();
    }

private:
    const std::vector<std::shared_ptr<Node>> &nodes;
    const size_t count;
    bool built = false;
    NameIndex index;
};

template<typename Node>
std::shared_ptr<Node> AppendNode(const std::shared_ptr<DirectoryModelNode> &directory,
                                 std::vector<std::shared_ptr<Node>> &list,
                                 const std::string &localName, const std::string &serverName)
{
    auto node = std::make_shared<Node>();
    node->parent = directory;
    node->localName = localName;
    node->serverName = serverName;
    list.push_back(node);
    return node;
}

// A node for a server entry that no local node of the directory stands for. Its local name is
// the entry's name, unless that name belongs to a local item that is not its counterpart
// (renamed or shadowed) or the directory is server-only: then it has none and is server-only.
template<typename Node>
std::shared_ptr<Node> AppendServerEntry(const std::shared_ptr<DirectoryModelNode> &directory,
                                        std::vector<std::shared_ptr<Node>> &list,
                                        const std::string &name, bool noLocalName)
{
    static const std::string noName;
    auto node = AppendNode(directory, list, noLocalName ? noName : name, name);
    if (noLocalName)
        node->nameState = NameState::ServerOnly;
    return node;
}

// A link or an entry of unknown type named like a file's server name: an upload would write
// through the link or over the entry. ComputeActions makes it a conflict.
void NoteOpaqueServerItems(const ServerDirectoryNode &serverDirectory,
                           DirectoryModelNode &directory, const NameIndex &serverNameIndex)
{
    for (const auto &serverSubdirectory : serverDirectory.subdirectories) {
        if (!IsOpaqueEntry(*serverSubdirectory))
            continue;
        if (auto it = serverNameIndex.find(serverSubdirectory->name); it != serverNameIndex.end())
            directory.files[it->second]->opaqueServerItem = serverSubdirectory;
    }
}

// The directory node for a sync-mode path, made with every missing node on its way.
std::shared_ptr<DirectoryModelNode> ReachDirectory(const std::shared_ptr<DirectoryModelNode> &root,
                                                   std::string path)
{
    auto current = root;
    while (!path.empty()) {
        const std::string part = FirstPathPart(path);
        path = RestPathParts(path);
        if (part.empty())
            continue; // "a//b": no name to make a node of
        auto &list = current->subdirectories;
        auto found = FindItemByName(list.begin(), list.end(), part);
        current = found != list.end() ? *found : AppendNode(current, list, part, part);
    }
    return current;
}

// Sync-mode entries in path order, so the nodes they make come out the same on every run.
std::vector<std::pair<std::string, SyncMode>> SortedEntries(const SyncProperties &syncProperties,
                                                            bool directories)
{
    std::vector<std::pair<std::string, SyncMode>> entries;
    auto collect = [&](const std::string &path, SyncMode mode) {
        entries.emplace_back(path, mode);
    };
    if (directories)
        syncProperties.ForEachDirectory(collect);
    else
        syncProperties.ForEachFile(collect);
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

std::shared_ptr<DirectoryModelNode>
BuildSyncModel(bool copyFileTimes, const SyncProperties &syncProperties, const FileRules &fileRules,
               const std::shared_ptr<LocalDirectoryNode> &localRoot,
               const std::shared_ptr<ServerDirectoryNode> &serverRoot,
               const std::vector<std::string> &projectFiles)
{
    auto root = MakeDirectoryModelNode();
    for (const auto &[path, mode] : SortedEntries(syncProperties, true))
        ApplyDirectorySyncOverride(root, path, mode);
    for (const auto &[path, mode] : SortedEntries(syncProperties, false))
        ApplyFileSyncOverride(root, path, mode);
    MergeLocalTree(localRoot, root);
    ApplyFileRules(fileRules, root);
    for (const std::string &projectFile : projectFiles)
        MarkProjectFile(*root, projectFile);
    MergeServerTree(serverRoot, root);
    DeriveSyncModel(copyFileTimes, *root);
    return root;
}

void ApplyDirectorySyncOverride(const std::shared_ptr<DirectoryModelNode> &root,
                                const std::string &path, SyncMode mode)
{
    ReachDirectory(root, path)->ownMode = mode;
}

void ApplyFileSyncOverride(const std::shared_ptr<DirectoryModelNode> &root, const std::string &path,
                           SyncMode mode)
{
    const std::string name = NameOfServerPath(path);
    if (name.empty())
        return; // no file name: nothing to attach the mode to
    auto directory = ReachDirectory(root, ParentPropertyPath(path));
    auto &files = directory->files;
    auto found = FindItemByName(files.begin(), files.end(), name);
    auto file = found != files.end() ? *found : AppendNode(directory, files, name, name);
    file->ownMode = mode;
}

void MergeLocalTree(const std::shared_ptr<LocalDirectoryNode> &localDirectory,
                    const std::shared_ptr<DirectoryModelNode> &directory)
{
    directory->localDirectory = localDirectory;
    if (!localDirectory)
        return;
    // Only nodes made for sync-mode entries can exist yet: usually none, so no index then.
    const auto subdirectoryIndex = IndexByLocalName(directory->subdirectories);
    const auto fileIndex = IndexByLocalName(directory->files);

    directory->subdirectories.reserve(directory->subdirectories.size() +
                                      localDirectory->subdirectories.size());
    for (const auto &localSubdirectory : localDirectory->subdirectories) {
        const auto it = subdirectoryIndex.find(localSubdirectory->name);
        const auto node = it != subdirectoryIndex.end()
                              ? directory->subdirectories[it->second]
                              : AppendNode(directory, directory->subdirectories,
                                           localSubdirectory->name, localSubdirectory->name);
        MergeLocalTree(localSubdirectory, node);
    }

    directory->files.reserve(directory->files.size() + localDirectory->files.size());
    for (const auto &localFile : localDirectory->files) {
        if (auto it = fileIndex.find(localFile->name); it != fileIndex.end())
            directory->files[it->second]->localFile = localFile;
        else
            AppendNode(directory, directory->files, localFile->name, localFile->name)->localFile =
                localFile;
    }
}

void ApplyFileRules(const FileRules &fileRules,
                    const std::shared_ptr<DirectoryModelNode> &directory)
{
    if (directory->nameState == NameState::Shadowed)
        return; // nothing in a shadowed directory is ever synchronised

    LazyLocalNameIndex subdirectoryIndex(directory->subdirectories,
                                         directory->subdirectories.size());
    LazyLocalNameIndex fileIndex(directory->files, directory->files.size());
    // New name -> the first file that produced it; the names also in order of first use, so
    // the shadowing below visits them the same way on every run.
    std::unordered_map<std::string_view, FileModelNode *> renameResults;
    std::vector<std::string_view> resultOrder;

    for (const auto &fileNode : directory->files) {
        FileModelNode &file = *fileNode;
        const FileRuleResult result = fileRules.Evaluate(file.localName);
        file.excluded = result.excluded;
        if (!result.renamed)
            continue;
        file.nameState = NameState::Renamed;
        file.serverName = result.newName;
        if (result.newName.empty()) {
            file.ruleError = RuleError::EmptyName;
        } else if (result.unusableName) {
            // Never a name to upload under: it would leave the directory or break the command.
            file.ruleError = RuleError::UnusableName;
        } else if (const auto *namesake = subdirectoryIndex.Find(file.serverName);
                   namesake && namesake->localDirectory) {
            // The name belongs to a local directory beside the file. Shadowing that directory
            // would leave its server copy without a local counterpart, and full mode would
            // delete it with everything in it: the rule is at fault, not the directory.
            file.ruleError = RuleError::DirectoryName;
        } else if (auto [recorded, isNew] = renameResults.emplace(file.serverName, &file); isNew) {
            resultOrder.push_back(file.serverName);
        } else {
            file.ruleError = RuleError::DuplicateName;
            recorded->second->ruleError = RuleError::DuplicateName;
        }
    }

    for (const std::string_view newName : resultOrder) {
        if (auto *subdirectory = subdirectoryIndex.Find(newName))
            MarkShadowedSubtree(*subdirectory);
        // A file that is itself renamed keeps its own new name.
        if (auto *file = fileIndex.Find(newName); file && file->nameState == NameState::Plain) {
            file->nameState = NameState::Shadowed;
            file->serverName.clear();
        }
    }

    for (const auto &subdirectory : directory->subdirectories)
        ApplyFileRules(fileRules, subdirectory);
}

void MarkProjectFile(const DirectoryModelNode &root, const std::string &localPath)
{
    if (localPath.empty())
        return;
    const DirectoryModelNode *directory = &root;
    std::string rest = localPath;
    while (rest.find('/') != std::string::npos) {
        const std::string part = FirstPathPart(rest);
        rest = RestPathParts(rest);
        const auto &list = directory->subdirectories;
        const auto found = FindItemByName(list.begin(), list.end(), part);
        if (found == list.end())
            return;
        directory = found->get();
    }
    const auto found = FindItemByName(directory->files.begin(), directory->files.end(), rest);
    if (found == directory->files.end() || !(*found)->localFile)
        return;
    (*found)->excluded = true;
    (*found)->projectFile = true;
}

void MarkShadowedSubtree(DirectoryModelNode &directory)
{
    directory.nameState = NameState::Shadowed;
    directory.serverName.clear();
    for (const auto &file : directory.files) {
        file->nameState = NameState::Shadowed;
        file->serverName.clear();
    }
    for (const auto &subdirectory : directory.subdirectories)
        MarkShadowedSubtree(*subdirectory);
}

void MergeServerTree(const std::shared_ptr<ServerDirectoryNode> &serverDirectory,
                     const std::shared_ptr<DirectoryModelNode> &directory)
{
    directory->serverDirectory = serverDirectory;
    if (!serverDirectory)
        return;
    const bool localUnread = directory->localDirectory && directory->localDirectory->unread;
    if (!serverDirectory->listed || localUnread) {
        // Outside the sync scope or not accessible: nothing can be compared in a directory
        // whose contents on either side are unknown, and it shows no children. (A local
        // directory left unread while its server side is listed: its mode changed after the
        // local load; a load with the new modes reads it.)
        directory->subdirectories.clear();
        directory->files.clear();
        return;
    }
    const bool serverOnly = directory->nameState == NameState::ServerOnly;

    const auto subdirectoryIndex = IndexByLocalName(directory->subdirectories);
    directory->subdirectories.reserve(directory->subdirectories.size() +
                                      serverDirectory->subdirectories.size());
    for (const auto &serverSubdirectory : serverDirectory->subdirectories) {
        const std::string &name = serverSubdirectory->name;
        const auto it = serverOnly ? subdirectoryIndex.end() : subdirectoryIndex.find(name);
        const bool named = it != subdirectoryIndex.end();
        // A local directory of that name that is shadowed by a renamed file is not the server
        // directory's counterpart.
        std::shared_ptr<DirectoryModelNode> node =
            named && directory->subdirectories[it->second]->nameState != NameState::Shadowed
                ? directory->subdirectories[it->second]
                : AppendServerEntry(directory, directory->subdirectories, name,
                                    serverOnly || named);
        MergeServerTree(serverSubdirectory, node);
    }

    // Only the nodes present before the server's files are added count as local names.
    LazyLocalNameIndex localNameIndex(directory->files, directory->files.size());
    NameIndex serverNameIndex;
    serverNameIndex.reserve(directory->files.size());
    for (size_t i = 0; i < directory->files.size(); ++i) {
        if (!directory->files[i]->serverName.empty())
            serverNameIndex.emplace(directory->files[i]->serverName, i);
    }
    NoteOpaqueServerItems(*serverDirectory, *directory, serverNameIndex);

    directory->files.reserve(directory->files.size() + serverDirectory->files.size());
    for (const auto &serverFile : serverDirectory->files) {
        const std::string &name = serverFile->name;
        if (auto it = serverNameIndex.find(name); it != serverNameIndex.end()) {
            directory->files[it->second]->serverFile = serverFile;
            continue;
        }
        // A local file of this name that did not match is renamed or shadowed: it cannot be
        // this file's counterpart.
        const bool noLocalName = serverOnly || localNameIndex.Find(name) != nullptr;
        AppendServerEntry(directory, directory->files, name, noLocalName)->serverFile = serverFile;
    }
}

} // namespace mirsand
