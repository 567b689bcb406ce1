#pragma once

// An upload plan: the part of a comparison tree that has something to do, as a tree of plan
// items that one upload run carries out. Built for the whole project, for one directory or for
// one file; reviewed by the user (who may clear `included`), then handed to one upload job,
// whose worker threads keep their bookkeeping in the items. An empty plan has no root at all.

#include "engine/compare/ModelNode.h"
#include "engine/trees/TreeNodes.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace mirsand {

struct DirectoryPlanItem;

enum class PlanItemState : int32_t
{
    Pending = 0,
    Queued = 1,
    Done = 2,
    // A deletion not made: the item's local counterpart existed when its turn came (the plan
    // was made from an older view of the local disk), or it is a directory that still holds
    // such an item. The server keeps it.
    Kept = 3,
};

struct PlanItem
{
    virtual ~PlanItem() = default;

    virtual bool IsDirectory() const = 0;
    // The comparison node the item stands for; its action says what to do.
    std::shared_ptr<ModelNode> GetModelNode() const { return modelNode; }

    std::weak_ptr<DirectoryPlanItem> parent;
    bool included = true; // the item takes part in the run
    bool skip = false;    // left out by the review: below an unchecked directory, or a
                          // directory to delete whose deletions are not all checked
    std::atomic<PlanItemState> state{PlanItemState::Pending};
    std::shared_ptr<ModelNode> modelNode;
};

struct FilePlanItem : PlanItem
{
    bool IsDirectory() const override { return false; }
    std::shared_ptr<FileModelNode> FileNode() const
    {
        return std::static_pointer_cast<FileModelNode>(modelNode);
    }
};

struct DirectoryPlanItem : PlanItem
{
    bool IsDirectory() const override { return true; }
    std::shared_ptr<DirectoryModelNode> DirectoryNode() const
    {
        return std::static_pointer_cast<DirectoryModelNode>(modelNode);
    }

    std::vector<std::shared_ptr<DirectoryPlanItem>> subdirectories; // comparison-tree order
    std::vector<std::shared_ptr<FilePlanItem>> files;               // comparison-tree order
    int32_t childTaskCount = 0;                 // child tasks the directory waits for
    std::atomic<int32_t> finishedChildTasks{0}; // child tasks finished so far
    bool completionQueued = false;              // the directory's completion task is queued
    // The fresh listing of the directory, kept by the upload job for its final check.
    struct ServerListings
    {
        std::vector<std::shared_ptr<ServerDirectoryNode>> directories;
        std::vector<std::shared_ptr<ServerFileNode>> files;
    } serverListings;
};

std::shared_ptr<DirectoryPlanItem> MakeDirectoryPlanItem();
std::shared_ptr<FilePlanItem> MakeFilePlanItem();

// The plan for everything at and below the directory (the comparison root for the whole
// project); empty when nothing there has an action.
std::shared_ptr<DirectoryPlanItem>
BuildUploadPlan(const std::shared_ptr<DirectoryModelNode> &directory);

// Directory items from the nearest ancestor that exists on the server (or the root) down to
// the given directory: (top item, item of the directory).
std::pair<std::shared_ptr<DirectoryPlanItem>, std::shared_ptr<DirectoryPlanItem>>
BuildPlanAncestorChain(const std::shared_ptr<DirectoryModelNode> &directory);

// The plan for one directory's changes, under the creation of every missing directory above
// it; the top item is the nearest directory that exists on the server. Empty when the
// directory has nothing to do. For the root it is the whole project's plan.
std::shared_ptr<DirectoryPlanItem>
BuildUploadPlanForDirectory(const std::shared_ptr<DirectoryModelNode> &directory);
// The plan for one file, likewise; empty when the file has no action.
std::shared_ptr<DirectoryPlanItem>
BuildUploadPlanForFile(const std::shared_ptr<FileModelNode> &file);

} // namespace mirsand
