#include "engine/trees/TreeNodes.h"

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

} // namespace mirsand
