#pragma once

// Nodes of the comparison tree. Each node stands for one name in one directory and joins the
// local item and the server item of that name (either may be missing), with the sync mode in
// force, how the name relates between the two sides and the action that makes the server side
// equal the local side. The tree holds the loaded tree nodes by shared pointer, so it keeps the
// trees it was built from alive.

#include "engine/common/PathHelpers.h"
#include "engine/project/SyncProperties.h"
#include "engine/trees/TreeNodes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

enum class NameState : int32_t
{
    Plain = 0,      // the local name is also the server name
    Renamed = 1,    // a rename rule gave the file its server name
    ServerOnly = 2, // a server item whose name the local side uses for another item, or
                    // anything inside such a directory; it has no local name
    Shadowed = 3,   // a local item whose name another file of its directory is renamed to; it
                    // has no server name and is never synchronised
};

enum class ModelAction : int32_t
{
    None = 0,
    Create = 1, // a directory to make; a file the server lacks
    Upload = 2, // a file that differs; for a directory: something below changes
    Delete = 3,
};

// Why a file's rename-rule result cannot be used. A file with a rule error is never
// synchronised.
enum class RuleError : int32_t
{
    None = 0,
    EmptyName = 1,     // the rule produced an empty name
    DuplicateName = 2, // two files of the directory got the same new name
    UnusableName = 3,  // the result cannot stand as one name: ".", "..", or it holds "/", "\",
                       // NUL, CR or LF
    DirectoryName = 4, // the result is the name of a local directory beside the file
};

// Why an item that would be synchronised is left as it is: the server holds an entry of its
// name that the program never writes through or over. The program does not settle it by itself;
// it reports the item with its server path and sends nothing for it.
enum class ItemConflict : int32_t
{
    None = 0,
    ServerLink = 1,        // the server's entry of this name is a symbolic link
    ServerUnknownType = 2, // the server's entry of this name is of a type the program does not
                           // know (a FIFO, a socket, a device)
};

struct DirectoryModelNode;
struct FileModelNode;

struct ModelNode
{
    virtual ~ModelNode() = default;

    // The node's local or server tree node; empty when that side has none.
    virtual std::shared_ptr<LocalTreeItem> LocalItem() const = 0;
    virtual std::shared_ptr<ServerTreeItem> ServerItem() const = 0;

    std::weak_ptr<DirectoryModelNode> parent;
    NameState nameState = NameState::Plain;
    std::string localName;  // key for sync-mode paths and for matching local items
    std::string serverName; // key for matching server items
    SyncMode ownMode = SyncMode::Inherit;
    SyncMode effectiveMode = SyncMode::Full;
    ModelAction action = ModelAction::None;
    ItemConflict conflict = ItemConflict::None; // set with the action; the action is then None
};

struct DirectoryModelNode : ModelNode
{
    std::shared_ptr<LocalTreeItem> LocalItem() const override { return localDirectory; }
    std::shared_ptr<ServerTreeItem> ServerItem() const override { return serverDirectory; }

    bool ruleErrorBelow = false;    // a file below has a rename-rule error
    bool inaccessibleBelow = false; // a server directory below could not be entered
    std::shared_ptr<LocalDirectoryNode> localDirectory;
    std::shared_ptr<ServerDirectoryNode> serverDirectory;
    std::vector<std::shared_ptr<DirectoryModelNode>> subdirectories; // in creation order
    std::vector<std::shared_ptr<FileModelNode>> files;               // in creation order
};

struct FileModelNode : ModelNode
{
    std::shared_ptr<LocalTreeItem> LocalItem() const override { return localFile; }
    std::shared_ptr<ServerTreeItem> ServerItem() const override { return serverFile; }

    RuleError ruleError = RuleError::None;
    bool excluded = false; // an exclude pattern matches the local name
    // The project's own file inside the local tree (ProjectFileInTree.h): excluded whatever the
    // rules and its own mode say, so that no run sends the server's login to the server.
    bool projectFile = false;
    std::shared_ptr<LocalFileNode> localFile;
    std::shared_ptr<ServerFileNode> serverFile;
    // The server's link or entry of unknown type under this file's server name (the server tree
    // keeps it as a directory node, which also has a comparison node of its own).
    std::shared_ptr<ServerDirectoryNode> opaqueServerItem;
};

std::shared_ptr<DirectoryModelNode> MakeDirectoryModelNode();
std::shared_ptr<FileModelNode> MakeFileModelNode();

// The first node in [first, last) whose localName equals name exactly (case-sensitive), or last.
template<typename Iterator>
Iterator FindItemByName(Iterator first, Iterator last, const std::string &name)
{
    for (; first != last; ++first) {
        if ((*first)->localName == name)
            return first;
    }
    return last;
}

// The first node in [first, last) whose serverName equals name exactly (case-sensitive), or last.
template<typename Iterator>
Iterator FindItemByServerName(Iterator first, Iterator last, const std::string &name)
{
    for (; first != last; ++first) {
        if ((*first)->serverName == name)
            return first;
    }
    return last;
}

// Paths relative to the roots, built over the weak parent references. The server path of a
// renamed file uses its new name; its local and sync-mode paths use the local name.
std::string ServerPathOfModelNode(const ModelNode &node);
std::string LocalPathOfModelNode(const ModelNode &node);
std::string SyncPropertyPathOfModelNode(const ModelNode &node);

} // namespace mirsand
