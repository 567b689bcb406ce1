#pragma once

// The windowed program's manual operations on single server items: make a directory (with
// every missing parent), delete a file, rename a file or a directory, upload one local file into
// a directory. Each runs as the body of a progress dialog's task on one connection, reports its
// steps to the observer (may be null) and turns every FTPException into a TaskFTPException
// carrying the server path (and for the upload the local path too). The bodies never change the
// loaded server tree, which the window shows while they run: what they made comes back in
// nodes of their own, and the UI thread puts it into the tree after the task has ended
// (AttachDirectoryChain, PutUploadedFile, RemoveFromParent, a new name).
//
// Names that reach a server command must be one component: a name typed by the user, a local
// name made into a server parent, or the local file's name. Anything else fails with task error
// 22 ("File name not allowed") before a command is sent.

#include "engine/compare/ModelNode.h"
#include "engine/server/ServerTimeInfo.h"
#include "engine/trees/TreeNodes.h"

#include <functional>
#include <memory>
#include <string>

namespace mirsand {

class FTPConnection;
class FTPSessionPool;
class ProgressObserver;

// What a directory chain made: the new directory and the outermost directory made on the way
// (the new one itself when its parent existed), each listed and empty. Each new node below the
// outermost is already in its new parent's list; the outermost joins its parent only through
// AttachDirectoryChain.
struct ServerDirectoryChain
{
    std::shared_ptr<ServerDirectoryNode> made;
    std::shared_ptr<ServerDirectoryNode> outermost;
};

// Makes `name` inside the comparison node's server directory; when that has no server directory
// yet it is made first under its comparison node's server name (and so on up), the outermost
// first. The connection is borrowed from the pool by the caller.
ServerDirectoryChain CreateServerDirectoryChain(FTPConnection &connection,
                                                const std::string &serverRoot,
                                                const std::shared_ptr<DirectoryModelNode> &node,
                                                const std::string &name,
                                                ProgressObserver *observer);
// Puts the made directories into the loaded server tree.
void AttachDirectoryChain(const ServerDirectoryChain &chain);

// DELE; the caller then drops the node (RemoveFromParent).
void RunDeleteServerFileTask(FTPConnection &connection, const std::string &serverRoot,
                             const std::shared_ptr<ServerFileNode> &file,
                             ProgressObserver *observer);

// RNFR/RNTO inside the item's directory; the caller then gives the node the new name.
void RunRenameServerDirectoryTask(FTPConnection &connection, const std::string &serverRoot,
                                  const std::shared_ptr<ServerDirectoryNode> &directory,
                                  const std::string &newName, ProgressObserver *observer);
void RunRenameServerFileTask(FTPConnection &connection, const std::string &serverRoot,
                             const std::shared_ptr<ServerFileNode> &file,
                             const std::string &newName, ProgressObserver *observer);

// Uploads the local file as `fileName` into the target directory on a connection of its own,
// copies its time when the project does (as an upload run does, so the file then compares
// equal), lists the directory and returns a node made from the fresh entry, with the target as
// its parent but not yet in its list. Detects the server's zone from the file when it is not
// known yet (and tells the time information's listener). Task error 30 when the listing lacks
// the file.
std::shared_ptr<ServerFileNode>
RunUploadFileTask(const std::shared_ptr<FTPSessionPool> &pool, ServerTimeInfo &timeInfo,
                  const std::string &serverRoot, const std::string &localPath,
                  const std::shared_ptr<ServerDirectoryNode> &target, const std::string &fileName,
                  ProgressObserver *observer);
// Puts the uploaded file's node into its directory, in place of one of the same name.
void PutUploadedFile(const std::shared_ptr<ServerFileNode> &file);

// The server file node for a fresh listing entry under the time information: its listing time
// and precision, the exact time (from MLSD, or read with getExactTime where the listing is
// coarser than the time source trusts, or for detecting the zone) and the effective time. May
// detect the zone (SetDetectedZone). Throws TaskFTPException 30 when the zone is unknown and
// the entry shows the date only with no exact time read for it.
std::shared_ptr<ServerFileNode> MakeUploadedFileNode(const ListEntry &entry,
                                                     ServerTimeInfo &timeInfo,
                                                     const std::function<FileTime()> &getExactTime);

} // namespace mirsand
