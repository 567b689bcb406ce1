#pragma once

// Reads the local root directory and everything below it into a LocalDirectoryNode tree.
//
// Each directory is read completely (opendir/readdir, one fstatat per entry) before any of its
// subdirectories is opened, so at most one directory stream is open at a time. Entries are
// sorted by name (byte order), so plans and output do not depend on the file system's order.
// Symbolic links are followed; a link that leads back to a directory on the current path (same
// device and inode) is left out, as are FIFOs, sockets, devices and dangling links: reading
// them would block, fail or never end.

#include "engine/trees/TreeNodes.h"
#include "ftp/ProgressStep.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace mirsand {

class ProgressObserver;
class StopSignal;

// A record made by its caller for one load.
struct LocalTreeLoader
{
    StopSignal *stopSignal = nullptr;     // not owned; may be null (no stop checks)
    std::string rootPath;                 // the project's local root directory
    ProgressObserver *observer = nullptr; // not owned; may be null (no reports)
    ProgressStep step;                    // the caller starts it with range and position 0

    // The new root filled with the whole local tree. Throws
    // TaskLocalNoAccessDirectoryException (with the directory's full path) when a directory
    // cannot be read, and TaskLocalStopRequestException when the stop signal is raised; no
    // partial tree is ever returned.
    std::shared_ptr<LocalDirectoryNode> Load();

    // Reads one directory and its subtree into node.
    void LoadDirectory(const std::string &path, const std::shared_ptr<LocalDirectoryNode> &node);

private:
    struct DirectoryIdentity
    {
        dev_t device;
        ino_t inode;
        bool operator==(const DirectoryIdentity &) const = default;
    };

    // The directories from the root down to the one being read, for cycle detection.
    std::vector<DirectoryIdentity> currentPath;
};

} // namespace mirsand
