/*
 * Turns a comparison tree into a row tree and keeps a flat list of its visible rows in step with
 * expanding and collapsing. BuildRows makes one row per node, and each directory row owns its
 * sorted children. ToggleExpand splices a directory's visible descendants into or out of the flat
 * list through InsertRows and RemoveRows, which also shift or clear the selected index. Row
 * observers hear each change as a first index and a count, and selection observers hear selection
 * changes; both are told over a copy of their list.
 */
#include "ui/model/panels/TreeRowModel.h"

#include <algorithm>

namespace mirsand {

namespace {

// Adapts the three-way CompareTreeRows to the less-than predicate std::sort needs.
bool SortsBefore(const std::shared_ptr<TreeRow> &a, const std::shared_ptr<TreeRow> &b)
{
    return CompareTreeRows(*a, *b) < 0;
}

template<typename Observer>
bool IsRegistered(const std::vector<Observer *> &observers, Observer *observer)
{
    return std::find(observers.begin(), observers.end(), observer) != observers.end();
}

// Removes one occurrence only, so an observer added twice is still registered after one removal.
template<typename Observer>
void RemoveFirst(std::vector<Observer *> &observers, Observer *observer)
{
    const auto found = std::find(observers.begin(), observers.end(), observer);
    if (found != observers.end())
        observers.erase(found);
}

} // namespace

std::shared_ptr<DirectoryRow>
TreeRowModel::Reload(const std::shared_ptr<DirectoryModelNode> &root) const
{
    auto rootRow = BuildRows(root, nullptr);
    rootRow->expanded = true;
    return rootRow;
}

std::shared_ptr<DirectoryRow>
TreeRowModel::BuildRows(const std::shared_ptr<DirectoryModelNode> &directory,
                        const std::shared_ptr<DirectoryRow> &parent)
{
    auto row = std::make_shared<DirectoryRow>(directory, parent);
    // A null node gets a row with no children, and nothing below it is read.
    if (!directory)
        return row;
    row->children.reserve(directory->subdirectories.size() + directory->files.size());
    for (const auto &subdirectory : directory->subdirectories)
        row->children.push_back(BuildRows(subdirectory, row));
    for (const auto &file : directory->files)
        row->children.push_back(std::make_shared<FileRow>(file, row));
    // Directories always sort before files, so the two runs are sorted each on its own.
    const auto firstFile =
        row->children.begin() + static_cast<ptrdiff_t>(directory->subdirectories.size());
    // The split point relies on the subdirectory rows being pushed first: with 3 subdirectories
    // and 2 files, [0,3) and [3,5) are sorted apart.
    std::sort(row->children.begin(), firstFile, SortsBefore);
    std::sort(firstFile, row->children.end(), SortsBefore);
    return row;
}

void TreeRowModel::CollectVisibleDescendants(const DirectoryRow &row,
                                             std::vector<std::shared_ptr<TreeRow>> &rows) const
{
    // Depth-first in display order: each child, then the visible rows of that child if it is an
    // expanded directory. A collapsed directory hides its whole subtree, even when deeper
    // directories are still marked expanded.
    for (const auto &child : row.children) {
        rows.push_back(child);
        if (child->IsDirectory()) {
            const auto &directory = static_cast<const DirectoryRow &>(*child);
            if (directory.expanded)
                CollectVisibleDescendants(directory, rows);
        }
    }
}

// Counts the same rows CollectVisibleDescendants would gather, without building the list.
int TreeRowModel::CountVisibleDescendants(const DirectoryRow &row)
{
    int count = 0;
    for (const auto &child : row.children) {
        ++count;
        if (child->IsDirectory()) {
            const auto &directory = static_cast<const DirectoryRow &>(*child);
            if (directory.expanded)
                count += CountVisibleDescendants(directory);
        }
    }
    return count;
}

void TreeRowModel::ToggleExpand(int index)
{
    if (index < 0 || index >= RowCount() || !RowAt(index)->IsDirectory())
        return;
    const auto row = std::static_pointer_cast<DirectoryRow>(RowAt(index));
    // Expanding inserts the descendants directly below the row, so a subdirectory that was
    // expanded earlier comes back with its own children. Collapsing removes exactly as many rows
    // as were visible below it.
    if (!row->expanded) {
        row->expanded = true;
        NotifyRowsChanged(index, 1);
        std::vector<std::shared_ptr<TreeRow>> descendants;
        CollectVisibleDescendants(*row, descendants);
        if (!descendants.empty())
            InsertRows(index + 1, descendants);
    } else {
        const int count = CountVisibleDescendants(*row);
        row->expanded = false;
        NotifyRowsChanged(index, 1);
        if (count > 0)
            RemoveRows(index + 1, count);
    }
    NotifyRowsReset();
}

bool TreeRowModel::HasVisibleChildren(const TreeRow &row)
{
    if (!row.IsDirectory())
        return false;
    const auto &directory = static_cast<const DirectoryRow &>(row);
    if (!directory.children.empty())
        return true;
    // A directory with no child rows still counts when its server directory exists but is not
    // listed yet.
    const auto &serverDirectory = directory.Directory().serverDirectory;
    return serverDirectory && !serverDirectory->listed;
}

void TreeRowModel::SetSelected(int index)
{
    // Any index outside [-1, RowCount) becomes -1, meaning no selection. Setting the same index
    // again notifies no one.
    if (index < -1 || index >= RowCount())
        index = -1;
    if (index == m_selectedIndex)
        return;
    m_selectedIndex = index;
    NotifySelectionChanged();
}

void TreeRowModel::RemoveRows(int first, int count)
{
    // Example: selection 10, and 4 rows are removed from index 2. Since 10 lies past the run
    // [2,6), it becomes 6 and no selection notice is sent. A selection of 3 would instead be
    // cleared and notified, before the rows-removed notice.
    if (m_selectedIndex >= first && m_selectedIndex < first + count) {
        m_selectedIndex = -1;
        NotifySelectionChanged();
    } else if (m_selectedIndex >= first + count) {
        m_selectedIndex -= count;
    }
    m_visibleRows.Erase(static_cast<size_t>(first), static_cast<size_t>(count));
    NotifyRowsRemoved(first, count);
}

void TreeRowModel::InsertRows(int first, const std::vector<std::shared_ptr<TreeRow>> &rows)
{
    m_visibleRows.Insert(static_cast<size_t>(first), rows.begin(), rows.end());
    const int count = static_cast<int>(rows.size());
    // Rows inserted at or before the selected index push it down. For example, selection 5 with 3
    // rows inserted at 5 becomes 8; the same row stays selected, so no notice is sent.
    if (m_selectedIndex >= first)
        m_selectedIndex += count;
    NotifyRowsInserted(first, count);
}

void TreeRowModel::ReplaceRows(int first, const std::vector<std::shared_ptr<TreeRow>> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        m_visibleRows[static_cast<size_t>(first) + i] = rows[i];
    NotifyRowsChanged(first, static_cast<int>(rows.size()));
}

void TreeRowModel::AddSelectionObserver(SelectionObserver *observer)
{
    // Duplicates are not checked, so an observer added twice is told twice.
    m_selectionObservers.push_back(observer);
}

void TreeRowModel::RemoveSelectionObserver(SelectionObserver *observer)
{
    RemoveFirst(m_selectionObservers, observer);
}

void TreeRowModel::AddRowObserver(RowModelObserver *observer)
{
    m_rowObservers.push_back(observer);
}

void TreeRowModel::RemoveRowObserver(RowModelObserver *observer)
{
    RemoveFirst(m_rowObservers, observer);
}

// Each notification walks a copy of the list and skips observers that were removed meanwhile,
// so an observer may unregister itself or another one while it is told.
void TreeRowModel::NotifySelectionChanged()
{
    const auto observers = m_selectionObservers;
    for (SelectionObserver *observer : observers) {
        if (IsRegistered(m_selectionObservers, observer))
            observer->OnSelectionChanged();
    }
}

template<typename Function>
void TreeRowModel::NotifyRowObservers(Function function)
{
    const auto observers = m_rowObservers;
    for (RowModelObserver *observer : observers) {
        if (IsRegistered(m_rowObservers, observer))
            function(*observer);
    }
}

void TreeRowModel::NotifyRowsChanged(int first, int count)
{
    NotifyRowObservers([&](RowModelObserver &observer) { observer.OnRowsChanged(first, count); });
}

void TreeRowModel::NotifyRowsInserted(int first, int count)
{
    NotifyRowObservers([&](RowModelObserver &observer) { observer.OnRowsInserted(first, count); });
}

void TreeRowModel::NotifyRowsRemoved(int first, int count)
{
    NotifyRowObservers([&](RowModelObserver &observer) { observer.OnRowsRemoved(first, count); });
}

void TreeRowModel::NotifyRowsReset()
{
    NotifyRowObservers([](RowModelObserver &observer) { observer.OnRowsReset(); });
}

int ComputeRowIndent(const TreeRow &row)
{
    int ancestors = 0;
    // Counts ancestors below the root, since the loop stops at a parent that has no parent itself.
    // A row whose parent is the root gets 0, and a row inside a top-level directory gets one
    // kIndentPerLevel.
    for (const DirectoryRow *parent = row.ParentPointer(); parent && parent->ParentPointer();
         parent = parent->ParentPointer())
        ++ancestors;
    return ancestors * kIndentPerLevel;
}

} // namespace mirsand
