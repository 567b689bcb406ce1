/*
 * Creates tree nodes and links them. AddSubdirectory and AddFile append a child owned by its
 * directory, with a weak pointer back to it. MakeListingStandIn and GraftListing let a worker fill
 * a detached copy of a shown server directory and then move its children onto the shown node.
 * RemoveFromParent unlinks a node through its back pointer.
 */
#include "engine/trees/TreeNodes.h"

#include <algorithm>

namespace mirsand {

std::shared_ptr<LocalDirectoryNode> MakeLocalDirectoryNode()
{
    return std::make_shared<LocalDirectoryNode>();
}

std::shared_ptr<LocalFileNode> MakeLocalFileNode()
{
    return std::make_shared<LocalFileNode>();
}

std::shared_ptr<ServerDirectoryNode> MakeServerDirectoryNode()
{
    return std::make_shared<ServerDirectoryNode>();
}

std::shared_ptr<ServerFileNode> MakeServerFileNode()
{
    return std::make_shared<ServerFileNode>();
}

namespace {

// Shared by all four Add overloads. The child always goes at the end of the list, so children keep
// insertion order; a name already in the list is appended again as a second child, with no check.
template<typename Child, typename Directory>
std::shared_ptr<Child> AppendChild(const std::shared_ptr<Directory> &directory,
                                   std::vector<std::shared_ptr<Child>> &list, std::string name)
{
    auto child = std::make_shared<Child>();
    child->parent = directory;
    child->name = std::move(name);
    list.push_back(child);
    return child;
}

} // namespace

std::shared_ptr<LocalDirectoryNode>
AddSubdirectory(const std::shared_ptr<LocalDirectoryNode> &directory, std::string name)
{
    return AppendChild(directory, directory->subdirectories, std::move(name));
}

std::shared_ptr<LocalFileNode> AddFile(const std::shared_ptr<LocalDirectoryNode> &directory,
                                       std::string name)
{
    return AppendChild(directory, directory->files, std::move(name));
}

std::shared_ptr<ServerDirectoryNode>
AddSubdirectory(const std::shared_ptr<ServerDirectoryNode> &directory, std::string name)
{
    return AppendChild(directory, directory->subdirectories, std::move(name));
}

std::shared_ptr<ServerFileNode> AddFile(const std::shared_ptr<ServerDirectoryNode> &directory,
                                        std::string name)
{
    return AppendChild(directory, directory->files, std::move(name));
}

std::shared_ptr<ServerDirectoryNode> MakeListingStandIn(const ServerDirectoryNode &shown)
{
    std::shared_ptr<ServerDirectoryNode> standIn = MakeServerDirectoryNode();
    standIn->parent = shown.parent;
    standIn->name = shown.name;
    standIn->isLink = shown.isLink;
    standIn->isUnknownType = shown.isUnknownType;
    return standIn;
}

void GraftListing(const std::shared_ptr<ServerDirectoryNode> &shown, ServerDirectoryNode &standIn)
{
    // The refusal text moves along with notAccessible, so the shown node's flag and reply stay
    // consistent.
    shown->listed = standIn.listed;
    shown->notAccessible = standIn.notAccessible;
    shown->refusal = standIn.refusal;
    shown->subdirectories = std::move(standIn.subdirectories);
    shown->files = std::move(standIn.files);
    standIn.subdirectories.clear();
    standIn.files.clear();
    for (const std::shared_ptr<ServerDirectoryNode> &subdirectory : shown->subdirectories)
        subdirectory->parent = shown;
    for (const std::shared_ptr<ServerFileNode> &file : shown->files)
        file->parent = shown;
}

namespace {

// Drops the node from the list of its parent that holds it (files or subdirectories); a node
// whose parent is gone is in no list.
template<typename Node, typename Parent, typename List>
void EraseFromParentList(const std::shared_ptr<Node> &node, List Parent::*list)
{
    // Null when the parent has been freed or the node is a root; either way there is no list to
    // remove it from.
    const std::shared_ptr<Parent> parent = node->parent.lock();
    if (!parent)
        return;
    List &items = (*parent).*list;
    // Matches by pointer, not by name, so only this exact node is erased, and only its first
    // occurrence.
    const auto found = std::find(items.begin(), items.end(), node);
    if (found != items.end())
        items.erase(found);
}

} // namespace

void RemoveFromParent(const std::shared_ptr<ServerDirectoryNode> &directory)
{
    EraseFromParentList(directory, &ServerDirectoryNode::subdirectories);
}

void RemoveFromParent(const std::shared_ptr<ServerFileNode> &file)
{
    EraseFromParentList(file, &ServerDirectoryNode::files);
}

void RemoveFromParent(const std::shared_ptr<LocalDirectoryNode> &directory)
{
    EraseFromParentList(directory, &LocalDirectoryNode::subdirectories);
}

void RemoveFromParent(const std::shared_ptr<LocalFileNode> &file)
{
    EraseFromParentList(file, &LocalDirectoryNode::files);
}

} // namespace mirsand
