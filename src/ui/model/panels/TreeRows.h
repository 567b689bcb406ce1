#pragma once

// The rows of the panel trees: one row per directory or file of the comparison tree. A row keeps
// its comparison node alive and points weakly to its parent row; a directory row owns its child
// rows (directories first, then files, each sorted by CompareTreeRows) and remembers whether it
// is expanded. The root row stands for the comparison tree's root: always expanded, never shown.

#include "engine/compare/ModelNode.h"

#include <memory>
#include <vector>

namespace mirsand {

class DirectoryRow;

class TreeRow
{
public:
    // parent: empty for the root row.
    TreeRow(std::shared_ptr<ModelNode> node, const std::shared_ptr<DirectoryRow> &parent);
    virtual ~TreeRow() = default;
    TreeRow(const TreeRow &) = delete;
    TreeRow &operator=(const TreeRow &) = delete;

    virtual bool IsDirectory() const = 0;
    const std::shared_ptr<ModelNode> &GetNode() const { return m_node; }

    // Empty for the root row. Raw access for the hot paths (merge, indent): the parent row
    // outlives its children, which it owns.
    std::shared_ptr<DirectoryRow> Parent() const { return m_parent.lock(); }
    const DirectoryRow *ParentPointer() const { return m_parentPointer; }

private:
    std::weak_ptr<DirectoryRow> m_parent;
    const DirectoryRow *m_parentPointer = nullptr; // not owned: the parent owns this row
    std::shared_ptr<ModelNode> m_node;
};

class DirectoryRow : public TreeRow
{
public:
    using TreeRow::TreeRow;
    bool IsDirectory() const override { return true; }

    DirectoryModelNode &Directory() const { return static_cast<DirectoryModelNode &>(*GetNode()); }

    bool expanded = false;
    std::vector<std::shared_ptr<TreeRow>> children; // sorted by CompareTreeRows
};

class FileRow : public TreeRow
{
public:
    using TreeRow::TreeRow;
    bool IsDirectory() const override { return false; }

    FileModelNode &File() const { return static_cast<FileModelNode &>(*GetNode()); }
};

// The row order: directories before files; then the sort names (the local name, or for a
// server-only item its server name followed by U+0001, so that it follows a local item of the
// same name) compared with case folded, and only when those are equal, byte by byte. Never
// depends on the process locale. Negative, 0 or positive.
int CompareTreeRows(const TreeRow &a, const TreeRow &b);

} // namespace mirsand
