#pragma once

// The two loaded trees: the local tree (read from the disk) and the server tree (read from the
// FTP server). Directories own their children through shared pointers; every child points back
// to its directory weakly, so a subtree dropped by its owner frees itself. Children keep the
// order in which they were added; nothing here sorts them. A root has no parent and an empty
// name.
//
// Names are kept exactly as they were listed: local names are the file system's bytes (not
// necessarily valid UTF-8), server names are program text.

#include "base/FileTime.h"
#include "ftp/ListEntry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mirsand {

struct LocalDirectoryNode;
struct LocalFileNode;
struct ServerDirectoryNode;
struct ServerFileNode;

// What a local directory and a local file have in common: enough to walk up to the root and
// build a path, and what the comparison tree hands out as its local item.
struct LocalTreeItem
{
    std::weak_ptr<LocalDirectoryNode> parent;
    std::string name;
};

struct ServerTreeItem
{
    std::weak_ptr<ServerDirectoryNode> parent;
    std::string name;
};

// kUnknownSize (all bits set): the size of a node before anything was read (ftp/ListEntry.h).

struct LocalDirectoryNode : LocalTreeItem
{
    // Left out by the load (what the project's sync modes leave out is not opened): the
    // contents are not known, which is not the same as empty.
    bool unread = false;
    std::vector<std::shared_ptr<LocalDirectoryNode>> subdirectories;
    std::vector<std::shared_ptr<LocalFileNode>> files;
};

struct LocalFileNode : LocalTreeItem
{
    uint64_t size = kUnknownSize;
    FileTime writeTime = 0; // last write, UTC
};

// A server directory node also stands for the entries the program never looks into: links
// (whatever they point at) and entries of a type it does not know. See IsOpaqueEntry.
struct ServerDirectoryNode : ServerTreeItem
{
    bool isLink = false;        // the listing entry was a link
    bool isUnknownType = false; // the listing entry was of a type the program does not know
    bool notAccessible = false; // could not be entered, or a file time in it could not be read
    bool listed = false;        // the contents were read; otherwise the children are unknown
    // The server's reply when it refused to list the directory (notAccessible), else empty.
    std::string refusal;
    std::vector<std::shared_ptr<ServerDirectoryNode>> subdirectories;
    std::vector<std::shared_ptr<ServerFileNode>> files;
};

struct ServerFileNode : ServerTreeItem
{
    uint64_t size = kUnknownSize;
    FileTime effectiveTime = 0; // the time compared with local times
    FileTime exactTime = 0;     // UTC from MLSD or MDTM; 0 when unknown
    FileTime listingTime = 0;   // as the listing gave it, on the server's own clock
    int32_t timePrecision = 2;  // of listingTime: 0 seconds, 1 minutes, 2 date only
};

// A link or an entry of an unknown type: the program knows its name and nothing else. It is
// never listed, entered, written through or over, renamed, time-set or removed; a local item of
// its name is a conflict for the user to settle.
inline bool IsOpaqueEntry(const ServerDirectoryNode &directory)
{
    return directory.isLink || directory.isUnknownType;
}

std::shared_ptr<LocalDirectoryNode> MakeLocalDirectoryNode();
std::shared_ptr<LocalFileNode> MakeLocalFileNode();
std::shared_ptr<ServerDirectoryNode> MakeServerDirectoryNode();
std::shared_ptr<ServerFileNode> MakeServerFileNode();

// Make a child with its parent and name set and append it to the directory's list.
std::shared_ptr<LocalDirectoryNode>
AddSubdirectory(const std::shared_ptr<LocalDirectoryNode> &directory, std::string name);
std::shared_ptr<LocalFileNode> AddFile(const std::shared_ptr<LocalDirectoryNode> &directory,
                                       std::string name);
std::shared_ptr<ServerDirectoryNode>
AddSubdirectory(const std::shared_ptr<ServerDirectoryNode> &directory, std::string name);
std::shared_ptr<ServerFileNode> AddFile(const std::shared_ptr<ServerDirectoryNode> &directory,
                                        std::string name);

// A worker never writes a node that the window shows: it fills nodes of its own, and the UI
// thread takes them over once the worker has ended.
//
// MakeListingStandIn: an empty node for the shown directory, with its name, its link and type
// flags and its parent (so its path is the same); the shown node stays as it is.
// GraftListing: gives the shown directory the stand-in's listed and not-accessible flags and
// its children, whose parent becomes the shown directory; the stand-in is left empty.
std::shared_ptr<ServerDirectoryNode> MakeListingStandIn(const ServerDirectoryNode &shown);
void GraftListing(const std::shared_ptr<ServerDirectoryNode> &shown, ServerDirectoryNode &standIn);

// Drops the node from its parent's list (nothing when it has no parent or is not listed there).
void RemoveFromParent(const std::shared_ptr<ServerDirectoryNode> &directory);
void RemoveFromParent(const std::shared_ptr<ServerFileNode> &file);
void RemoveFromParent(const std::shared_ptr<LocalDirectoryNode> &directory);
void RemoveFromParent(const std::shared_ptr<LocalFileNode> &file);

} // namespace mirsand
