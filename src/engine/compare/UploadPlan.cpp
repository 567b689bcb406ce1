/*
 * Builds upload plans from the comparison tree. BuildUploadPlan keeps only the nodes that have an
 * action, or that have something below them with one. The directory and file builders hang such a
 * subtree, or one file, under a chain of directory items that starts at the nearest ancestor
 * needing no creation. Each appended child's parent points back to the item it joins.
 */
#include "engine/compare/UploadPlan.h"

namespace mirsand {

std::shared_ptr<DirectoryPlanItem> MakeDirectoryPlanItem()
{
    return std::make_shared<DirectoryPlanItem>();
}

std::shared_ptr<FilePlanItem> MakeFilePlanItem()
{
    return std::make_shared<FilePlanItem>();
}

namespace {

void AppendFileItem(const std::shared_ptr<DirectoryPlanItem> &directoryItem,
                    const std::shared_ptr<FileModelNode> &file)
{
    auto item = MakeFilePlanItem();
    item->parent = directoryItem;
    item->modelNode = file;
    directoryItem->files.push_back(std::move(item));
}

void AppendDirectoryItem(const std::shared_ptr<DirectoryPlanItem> &directoryItem,
                         std::shared_ptr<DirectoryPlanItem> child)
{
    child->parent = directoryItem;
    directoryItem->subdirectories.push_back(std::move(child));
}

} // namespace

std::shared_ptr<DirectoryPlanItem>
BuildUploadPlan(const std::shared_ptr<DirectoryModelNode> &directory)
{
    auto item = MakeDirectoryPlanItem();
    item->modelNode = directory;
    // Children are built first so the directory can tell whether anything below it survived. A
    // null child had nothing to do and is dropped.
    for (const auto &subdirectory : directory->subdirectories) {
        if (auto child = BuildUploadPlan(subdirectory))
            AppendDirectoryItem(item, std::move(child));
    }
    // Creations, uploads and deletions alike: the item's action says which.
    for (const auto &file : directory->files) {
        if (file->action != ModelAction::None)
            AppendFileItem(item, file);
    }
    // A directory with no action of its own stays only as a container for its children. With
    // neither an action nor children, the whole branch yields null.
    if (directory->action != ModelAction::None || !item->subdirectories.empty() ||
        !item->files.empty())
        return item;
    return nullptr;
}

std::pair<std::shared_ptr<DirectoryPlanItem>, std::shared_ptr<DirectoryPlanItem>>
BuildPlanAncestorChain(const std::shared_ptr<DirectoryModelNode> &directory)
{
    auto item = MakeDirectoryPlanItem();
    item->modelNode = directory;
    const auto parent = directory->parent.lock();
    // The recursion climbs while each directory is to be created. For an existing /a with new /a/b
    // and new /a/b/c, a call on c returns (item a, item c), linked a→b→c.
    if (!parent || directory->action != ModelAction::Create)
        return {item, item}; // it exists on the server (or is the root): the chain starts here
    auto [top, parentItem] = BuildPlanAncestorChain(parent);
    AppendDirectoryItem(parentItem, item);
    return {top, item};
}

std::shared_ptr<DirectoryPlanItem>
BuildUploadPlanForDirectory(const std::shared_ptr<DirectoryModelNode> &directory)
{
    auto sub = BuildUploadPlan(directory);
    const auto parent = directory->parent.lock();
    if (!sub || !parent)
        return sub;
    // The ancestor items hold no files; they carry only the path down to the subtree.
    auto [top, deepest] = BuildPlanAncestorChain(parent);
    AppendDirectoryItem(deepest, std::move(sub));
    return top;
}

std::shared_ptr<DirectoryPlanItem>
BuildUploadPlanForFile(const std::shared_ptr<FileModelNode> &file)
{
    const auto parent = file->parent.lock();
    if (!parent || file->action == ModelAction::None)
        return nullptr;
    auto [top, deepest] = BuildPlanAncestorChain(parent);
    AppendFileItem(deepest, file);
    return top;
}

} // namespace mirsand
