#pragma once

// The comparison tree as the panels show it: one flat list of visible rows (directories before
// files, the children of an expanded directory directly below it), the row tree behind it, the
// selected row and the observers of both. One model serves both panels; each paints its own
// side of every row. After a reload the new row tree is merged into the list so that expanded
// directories stay expanded and the observers hear only the runs of rows that changed.
// UI thread only.

#include "ui/model/panels/RowDisplayInfo.h"
#include "ui/model/panels/RowList.h"
#include "ui/model/panels/TreeRows.h"

#include <memory>
#include <vector>

namespace mirsand {

class SelectionObserver
{
public:
    virtual ~SelectionObserver() = default;
    virtual void OnSelectionChanged() = 0;
};

class RowModelObserver
{
public:
    virtual ~RowModelObserver() = default;
    virtual void OnRowsChanged(int first, int count) = 0;
    virtual void OnRowsInserted(int first, int count) = 0;
    virtual void OnRowsRemoved(int first, int count) = 0;
    virtual void OnRowsReset() = 0;
};

enum class PanelSide : int32_t
{
    Local = 0,
    Server = 1,
};

class RowMerge;

class TreeRowModel
{
public:
    TreeRowModel() = default;
    TreeRowModel(const TreeRowModel &) = delete;
    TreeRowModel &operator=(const TreeRowModel &) = delete;

    // Builds the whole row tree of a new comparison tree; the model is not changed. The result
    // goes to MergeChildren.
    std::shared_ptr<DirectoryRow> Reload(const std::shared_ptr<DirectoryModelNode> &root) const;
    static std::shared_ptr<DirectoryRow>
    BuildRows(const std::shared_ptr<DirectoryModelNode> &directory,
              const std::shared_ptr<DirectoryRow> &parent);
    // Merges the new row tree into the visible rows and makes it the model's.
    void MergeChildren(const std::shared_ptr<DirectoryRow> &newRoot);

    void ToggleExpand(int index);
    static bool HasVisibleChildren(const TreeRow &row);
    void SetSelected(int index);

    RowDisplayInfo GetRowDisplay(PanelSide side, const TreeRow &row,
                                 FileIconIndex *fileIcons) const;
    RowDisplayInfo GetLocalRowDisplay(const TreeRow &row, FileIconIndex *fileIcons) const;
    RowDisplayInfo GetServerRowDisplay(const TreeRow &row, FileIconIndex *fileIcons) const;

    void AddSelectionObserver(SelectionObserver *observer);
    void RemoveSelectionObserver(SelectionObserver *observer);
    void AddRowObserver(RowModelObserver *observer);
    void RemoveRowObserver(RowModelObserver *observer);

    int RowCount() const { return static_cast<int>(m_visibleRows.size()); }
    const std::shared_ptr<TreeRow> &RowAt(int index) const
    {
        return m_visibleRows[static_cast<size_t>(index)];
    }
    int SelectedIndex() const { return m_selectedIndex; }
    const std::shared_ptr<DirectoryRow> &Root() const { return m_root; }

    // For changes made to the comparison nodes in place (modes, actions, marks): the rows show
    // them again.
    void NotifyRowsChanged(int first, int count);
    void NotifyRowsReset();

private:
    friend class RowMerge;

    void CollectVisibleDescendants(const DirectoryRow &row,
                                   std::vector<std::shared_ptr<TreeRow>> &rows) const;
    static int CountVisibleDescendants(const DirectoryRow &row);
    void RemoveRows(int first, int count);
    void InsertRows(int first, const std::vector<std::shared_ptr<TreeRow>> &rows);
    void ReplaceRows(int first, const std::vector<std::shared_ptr<TreeRow>> &rows);

    void NotifySelectionChanged();
    void NotifyRowsInserted(int first, int count);
    void NotifyRowsRemoved(int first, int count);
    template<typename Function>
    void NotifyRowObservers(Function function);

    std::vector<SelectionObserver *> m_selectionObservers; // not owned
    std::vector<RowModelObserver *> m_rowObservers;        // not owned
    GapList<std::shared_ptr<TreeRow>> m_visibleRows;
    int m_selectedIndex = -1;
    std::shared_ptr<DirectoryRow> m_root;
};

// Pixels before a row's expander: 19 per ancestor row below the root.
int ComputeRowIndent(const TreeRow &row);

} // namespace mirsand
