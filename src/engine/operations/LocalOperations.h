#pragma once

// The windowed program's manual operations on the local tree: create a directory (with every
// missing parent), delete a file or a directory, rename either. Each changes the disk first and
// the loaded local tree only after the disk operation succeeded. Failures throw the
// TaskLocalMessageException kind of the operation, carrying the path concerned.
//
// - Names that come from the other side (a directory that exists only on the server, made
//   locally as a parent) must be one plain component without control characters; a name typed
//   by the user must still be one component. Anything else fails before the disk is touched.
// - A rename never replaces an existing item: the kernel refuses an existing target
//   (RENAME_NOREPLACE), there is no check-then-rename gap.
// - A delete moves the item to the trash; when the trash refuses, the delete fails and nothing
//   is deleted for good.

#include "engine/compare/ModelNode.h"
#include "engine/trees/TreeNodes.h"

#include <memory>
#include <string>

namespace mirsand {

class Trash;

// What a directory chain made: the new directory and the outermost directory made on the way
// (the new one itself when its parent existed). Each new node below the outermost is already in
// its new parent's list; the outermost joins its parent, a node the window shows, only through
// AttachDirectoryChain.
struct LocalDirectoryChain
{
    std::shared_ptr<LocalDirectoryNode> made;
    std::shared_ptr<LocalDirectoryNode> outermost;
};

// Makes the directory `name` inside the comparison node's local directory; when that has no
// local directory yet, it is made first under its comparison node's local name (and so on up),
// the outermost first. Runs on a worker: the loaded tree is not changed. A chain that fails
// half-way keeps on disk what it made. Throws TaskLocalCreateDirectoryException with the path
// that could not be made (an existing one included).
LocalDirectoryChain CreateLocalDirectoryChain(const std::string &localRoot,
                                              const std::shared_ptr<DirectoryModelNode> &node,
                                              const std::string &name);
// Puts the made directories into the loaded tree (UI thread, after the worker has ended).
void AttachDirectoryChain(const LocalDirectoryChain &chain);

// Moves the directory (with everything in it) to the trash. Runs on a worker: the caller drops
// the node from the loaded tree afterwards (RemoveFromParent). Throws
// TaskLocalDeleteDirectoryException with the directory's path.
void DeleteLocalDirectory(Trash &trash, const std::string &localRoot,
                          const std::shared_ptr<LocalDirectoryNode> &directory);
// Moves the file to the trash and drops the node from its parent's list. Throws
// TaskLocalDeleteFileException with the file's path.
void DeleteLocalFile(Trash &trash, const std::string &localRoot,
                     const std::shared_ptr<LocalFileNode> &file);

// Renames the item inside its directory and gives the node the new name. Throws
// TaskLocalRenameDirectoryException / TaskLocalRenameFileException with the old path when the
// new name is not one component, an item of that name exists, or the rename fails.
void RenameLocalDirectory(const std::string &localRoot,
                          const std::shared_ptr<LocalDirectoryNode> &directory,
                          const std::string &newName);
void RenameLocalFile(const std::string &localRoot, const std::shared_ptr<LocalFileNode> &file,
                     const std::string &newName);

} // namespace mirsand
