#pragma once

// Reads the local root directory and everything below it into a LocalDirectoryNode tree.
//
// Each directory is read completely (opendir/readdir, one fstatat per entry) before any of its
// subdirectories is opened, so at most one directory stream is open at a time. Entries are
// sorted by name (byte order), so plans and output do not depend on the file system's order.
// Symbolic links are followed; a link that leads back to a directory on the current path (same
// device and inode) is left out, as are FIFOs, sockets and devices: reading them would block,
// fail or never end. A link whose target is gone or cannot be reached (a disk that is not
// mounted) is not an absent item: it fails the load, naming the link, as a directory that cannot
// be read does; otherwise everything that was uploaded through it would be deleted from the
// server.
//
// With a LocalReadScope the load leaves out what the project's sync modes leave out: such a
// directory is added (unread) but not opened, so a folder the user cannot read (lost+found at
// the root of a disk) stops nothing once it is set to no-sync. The windowed program, which
// shows such folders, reads them where it can (readLeftOut).

#include "engine/trees/TreeNodes.h"
#include "ftp/ProgressStep.h"

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

class ProgressObserver;
class StopSignal;

// Which parts of the local tree a load reads. Paths are sync-mode paths: local names from the
// root joined with "/", the root "".
class LocalReadScope
{
public:
    virtual ~LocalReadScope() = default;
    // Whether the directory at this path is opened; one that is not stays unread.
    virtual bool ReadsDirectory(std::string_view path) const = 0;
    // Whether an entry at this path that cannot be read (a link whose target is gone) matters:
    // when it does not, it is left out instead of failing the load.
    virtual bool NeedsEntry(std::string_view path) const = 0;
};

// A record made by its caller for one load.
struct LocalTreeLoader
{
    StopSignal *stopSignal = nullptr;     // not owned; may be null (no stop checks)
    std::string rootPath;                 // the project's local root directory
    ProgressObserver *observer = nullptr; // not owned; may be null (no reports)
    ProgressStep step;                    // the caller starts it with range and position 0
    const LocalReadScope *scope = nullptr; // not owned; null: everything is read
    // With a scope: the directories it leaves out are read too where they can be (the windowed
    // program shows them); one that cannot be read in full stays unread instead of failing the
    // load. Clear: they are not opened at all (a run that only synchronises).
    bool readLeftOut = false;

    // The new root filled with the whole local tree. Throws
    // TaskLocalNoAccessDirectoryException (with the directory's full path, or the link's, and
    // the system's words as its cause) when a directory or the target of a link cannot be
    // read, and TaskLocalStopRequestException when the stop signal is raised; no partial tree is
    // ever returned.
    std::shared_ptr<LocalDirectoryNode> Load();

    // Reads one directory and its subtree into node.
    void LoadDirectory(const std::string &path, const std::shared_ptr<LocalDirectoryNode> &node);

private:
    // Reads a directory the scope leaves out (readLeftOut); a failure inside it leaves it unread.
    void LoadLeftOut(const std::string &path, const std::shared_ptr<LocalDirectoryNode> &node);

    struct DirectoryIdentity
    {
        dev_t device;
        ino_t inode;
        bool operator==(const DirectoryIdentity &) const = default;
    };

    // The directories from the root down to the one being read, for cycle detection.
    std::vector<DirectoryIdentity> currentPath;
};

// Whether a directory of the loaded tree was left unread while the scope now reads it (its
// mode changed since the load): the tree must then be read again before it is compared.
bool LeavesOutWhatScopeReads(const LocalDirectoryNode &root, const LocalReadScope &scope);

} // namespace mirsand
