/*
 * Carries out the manual local operations on disk first and then on the loaded tree nodes. A new
 * directory walks up the comparison nodes until one has a local directory, then makes each missing
 * directory outermost-first with mkdir, and returns the chain so that AttachDirectoryChain can
 * link its outermost node later. Deletes go through the Trash, and renames use renameat2 with
 * RENAME_NOREPLACE. Every failure is thrown as the operation's task exception carrying the path,
 * with the errno text added where a system call failed.
 */
#include "engine/operations/LocalOperations.h"

#include "base/TextHelpers.h"
#include "engine/common/PathHelpers.h"
#include "engine/operations/ItemNames.h"
#include "engine/operations/Trash.h"
#include "engine/tasks/TaskException.h"
#include "engine/trees/TreeNodePaths.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace mirsand {

namespace {

// The failure with the system's reason for errno as its cause.
template<typename Failure>
Failure WithCause(Failure failure, int error)
{
    // Only the cause is filled in; the failure keeps the path it was built with.
    failure.cause = SystemErrorText(error);
    return failure;
}

std::string FullLocalPath(const std::string &localRoot, const LocalTreeItem &item)
{
    return JoinPath(localRoot, LocalPathOfTreeNode(item));
}

// The directory that stands for the comparison node on disk, made when missing. foreignName:
// the name is the other side's, not typed by the user. The first directory made is the chain's
// outermost and stays out of its (shown) parent's list; the others join their new parents.
std::shared_ptr<LocalDirectoryNode> MakeChainDirectory(const std::string &localRoot,
                                                       const DirectoryModelNode &node,
                                                       const std::string &name, bool foreignName,
                                                       LocalDirectoryChain &chain)
{
    std::shared_ptr<LocalDirectoryNode> parent = node.localDirectory;
    // True when the parent is made by this same chain. It decides below whether the new node joins
    // its parent's list at once or becomes the chain's outermost.
    const bool parentMade = !parent;
    if (!parent) {
        const std::shared_ptr<DirectoryModelNode> parentNode = node.parent.lock();
        if (!parentNode)
            throw TaskLocalCreateDirectoryException(localRoot);
        // The recursion reaches the nearest ancestor that has a local directory first, so
        // directories are made outermost-first. Each parent is named by its comparison node's
        // local name, flagged as foreign. Example: asking for A/B/new with only A on disk makes B,
        // then new.
        parent = MakeChainDirectory(localRoot, *parentNode, node.localName, true, chain);
    }
    const std::string path = JoinPath(FullLocalPath(localRoot, *parent), name);
    // The check runs before mkdir, so a refused name never touches the disk. A foreign name must
    // also hold no control byte.
    const bool allowed = foreignName ? IsSafeForeignName(name) : IsUsableItemName(name);
    if (!allowed)
        throw TaskLocalCreateDirectoryException(path);
    // An existing directory also fails here (EEXIST), with the errno text as its cause.
    // Directories made earlier in the chain stay on disk, and mode 0777 is narrowed by the process
    // umask.
    if (mkdir(path.c_str(), 0777) != 0)
        throw WithCause(TaskLocalCreateDirectoryException(path), errno);
    // The parent is a fresh node of this chain and is not yet in the shown tree, so linking into
    // it now changes nothing the window shows.
    if (parentMade)
        return AddSubdirectory(parent, name);
    // The parent already existed. The new node points up to it but stays out of its list until
    // AttachDirectoryChain runs.
    std::shared_ptr<LocalDirectoryNode> made = MakeLocalDirectoryNode();
    made->parent = parent;
    made->name = name;
    chain.outermost = made;
    return made;
}

template<typename Node>
void RemoveFromList(std::vector<std::shared_ptr<Node>> &list, const std::shared_ptr<Node> &node)
{
    // Only the first match is removed; a node that is not in the list leaves the list unchanged.
    const auto found = std::find(list.begin(), list.end(), node);
    if (found != list.end())
        list.erase(found);
}

// The item's full path; the trash gets it and must take all of it.
template<typename Node, typename Failure>
std::shared_ptr<LocalDirectoryNode> MoveItemToTrash(Trash &trash, const std::string &localRoot,
                                                    const Node &node)
{
    const std::string path = FullLocalPath(localRoot, node);
    // A node without a live parent is refused before the trash is asked, so a failure here moves
    // nothing.
    std::shared_ptr<LocalDirectoryNode> parent = node.parent.lock();
    // The root itself is never deleted from here.
    if (!parent || !trash.MoveToTrash(path))
        throw Failure(path);
    // The parent is returned so the file delete can drop the node from its list; the directory
    // delete ignores it.
    return parent;
}

template<typename Failure>
void RenameItem(const std::string &localRoot, LocalTreeItem &item, const std::string &newName)
{
    // The root itself is never renamed from here.
    const std::shared_ptr<LocalDirectoryNode> parent = item.parent.lock();
    // The root, or a detached node, is refused with the root's path before any name check.
    if (!parent)
        throw Failure(localRoot);
    const std::string parentPath = FullLocalPath(localRoot, *parent);
    const std::string oldPath = JoinPath(parentPath, item.name);
    if (!IsUsableItemName(newName))
        throw Failure(oldPath);
    const std::string newPath = JoinPath(parentPath, newName);
    // With RENAME_NOREPLACE the kernel itself refuses an existing target in the same call.
    if (renameat2(AT_FDCWD, oldPath.c_str(), AT_FDCWD, newPath.c_str(), RENAME_NOREPLACE) != 0)
        throw WithCause(Failure(oldPath), errno);
    // The node takes the new name only after the disk rename succeeded, so a failure leaves the
    // tree and the disk in step.
    item.name = newName;
}

} // namespace

LocalDirectoryChain CreateLocalDirectoryChain(const std::string &localRoot,
                                              const std::shared_ptr<DirectoryModelNode> &node,
                                              const std::string &name)
{
    // A null node fails with the path the directory would have had directly under the root.
    if (!node)
        throw TaskLocalCreateDirectoryException(JoinPath(localRoot, name));
    LocalDirectoryChain chain;
    // The chain is passed by reference so that the recursion can record the outermost directory,
    // while made receives the requested one.
    chain.made = MakeChainDirectory(localRoot, *node, name, false, chain);
    return chain;
}

void AttachDirectoryChain(const LocalDirectoryChain &chain)
{
    // A default chain has no outermost node and attaches nothing.
    if (!chain.outermost)
        return;
    // If the parent has been freed in the meantime, the chain stays unattached.
    if (const std::shared_ptr<LocalDirectoryNode> parent = chain.outermost->parent.lock())
        parent->subdirectories.push_back(chain.outermost);
}

void DeleteLocalDirectory(Trash &trash, const std::string &localRoot,
                          const std::shared_ptr<LocalDirectoryNode> &directory)
{
    MoveItemToTrash<LocalDirectoryNode, TaskLocalDeleteDirectoryException>(trash, localRoot,
                                                                           *directory);
}

void DeleteLocalFile(Trash &trash, const std::string &localRoot,
                     const std::shared_ptr<LocalFileNode> &file)
{
    const auto parent =
        MoveItemToTrash<LocalFileNode, TaskLocalDeleteFileException>(trash, localRoot, *file);
    // The list changes only after the trash accepted the file, so a refused delete leaves the file
    // listed.
    RemoveFromList(parent->files, file);
}

void RenameLocalDirectory(const std::string &localRoot,
                          const std::shared_ptr<LocalDirectoryNode> &directory,
                          const std::string &newName)
{
    RenameItem<TaskLocalRenameDirectoryException>(localRoot, *directory, newName);
}

void RenameLocalFile(const std::string &localRoot, const std::shared_ptr<LocalFileNode> &file,
                     const std::string &newName)
{
    RenameItem<TaskLocalRenameFileException>(localRoot, *file, newName);
}

} // namespace mirsand
