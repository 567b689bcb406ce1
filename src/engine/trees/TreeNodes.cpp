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
    shown->listed = standIn.listed;
    shown->notAccessible = standIn.notAccessible;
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

template<typename Node, typename List>
void EraseFromList(List &list, const std::shared_ptr<Node> &node)
{
    const auto found = std::find(list.begin(), list.end(), node);
    if (found != list.end())
        list.erase(found);
}

} // namespace

void RemoveFromParent(const std::shared_ptr<ServerDirectoryNode> &directory)
{
    if (const std::shared_ptr<ServerDirectoryNode> parent = directory->parent.lock())
        EraseFromList(parent->subdirectories, directory);
}

void RemoveFromParent(const std::shared_ptr<ServerFileNode> &file)
{
    if (const std::shared_ptr<ServerDirectoryNode> parent = file->parent.lock())
        EraseFromList(parent->files, file);
}

void RemoveFromParent(const std::shared_ptr<LocalDirectoryNode> &directory)
{
    if (const std::shared_ptr<LocalDirectoryNode> parent = directory->parent.lock())
        EraseFromList(parent->subdirectories, directory);
}

void RemoveFromParent(const std::shared_ptr<LocalFileNode> &file)
{
    if (const std::shared_ptr<LocalDirectoryNode> parent = file->parent.lock())
        EraseFromList(parent->files, file);
}

} // namespace mirsand
