#pragma once

// The windowed program's manual operations on single server items: make a directory (with
// every missing parent), delete a file, rename a file or a directory, upload one local file into
// a directory. Each runs as the body of a progress dialog's task on one connection, reports its
// steps to the observer (may be null), changes the loaded server tree only after the server
// command succeeded, and turns every FTPException into a TaskFTPException carrying the server
// path (and for the upload the local path too).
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

// Makes `name` inside the comparison node's server directory; when that has no server directory
// yet it is made first under its comparison node's server name (and so on up), the outermost
// first. Every made directory is added to the server tree as it is made (listed, empty); the new
// one is returned. The connection is borrowed from the pool by the caller.
std::shared_ptr<ServerDirectoryNode>
CreateServerDirectoryChain(FTPConnection &connection, const std::string &serverRoot,
                           const std::shared_ptr<DirectoryModelNode> &node, const std::string &name,
                           ProgressObserver *observer);

// DELE, then the node leaves its parent's file list.
void RunDeleteServerFileTask(FTPConnection &connection, const std::string &serverRoot,
                             const std::shared_ptr<ServerFileNode> &file,
                             ProgressObserver *observer);

// RNFR/RNTO inside the item's directory, then the node gets the new name.
void RunRenameServerDirectoryTask(FTPConnection &connection, const std::string &serverRoot,
                                  const std::shared_ptr<ServerDirectoryNode> &directory,
                                  const std::string &newName, ProgressObserver *observer);
void RunRenameServerFileTask(FTPConnection &connection, const std::string &serverRoot,
                             const std::shared_ptr<ServerFileNode> &file,
                             const std::string &newName, ProgressObserver *observer);

// Uploads the local file as `fileName` into the target directory on a connection of its own,
// copies its time when the project does (as an upload run does, so the file then compares
// equal), lists the directory and puts a node made from the fresh entry in place of one of the
// same name. Detects the server's zone from the file when it is not known yet (and tells the
// time information's listener). Task error 30 when the listing lacks the file.
void RunUploadFileTask(const std::shared_ptr<FTPSessionPool> &pool, ServerTimeInfo &timeInfo,
                       const std::string &serverRoot, const std::string &localPath,
                       const std::shared_ptr<ServerDirectoryNode> &target,
                       const std::string &fileName, ProgressObserver *observer);

// The server file node for a fresh listing entry under the time information: its listing time
// and precision, the exact time (from MLSD, or read with getExactTime where the listing is
// coarser than the time source trusts, or for detecting the zone) and the effective time. May
// detect the zone (SetDetectedZone). Throws TaskFTPException 30 when the zone is unknown and
// the entry shows the date only with no exact time read for it.
std::shared_ptr<ServerFileNode> MakeUploadedFileNode(const ListEntry &entry,
                                                     ServerTimeInfo &timeInfo,
                                                     const std::function<FileTime()> &getExactTime);

} // namespace mirsand
