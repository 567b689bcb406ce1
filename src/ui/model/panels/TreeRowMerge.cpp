// Merging a new row tree into the visible rows after a reload. The walk goes through the old
// visible rows once, level by level, and collects runs of replaced, removed and inserted rows;
// a run is applied (and its observers told) when the kind changes, so the views see runs in list
// order and repaint or animate only what changed. Expanded directories stay expanded, unless
// they lost all their rows or their server directory is no longer listed.

#include "ui/model/panels/TreeRowModel.h"

namespace mirsand {

class RowMerge
{
public:
    RowMerge(TreeRowModel &model, std::shared_ptr<DirectoryRow> newRoot)
        : m_newRoot(std::move(newRoot))
        , m_model(model)
    {}

    void MergeLevel(const DirectoryRow *oldDirectory, const DirectoryRow &newDirectory);
    void Flush();

private:
    enum Kind
    {
        None = 0,
        Replace = 1,
        Remove = 2,
        Insert = 3
    };

    bool CursorInside(const DirectoryRow *directory) const
    {
        return m_cursor < m_model.RowCount() &&
               m_model.RowAt(m_cursor)->ParentPointer() == directory;
    }
    void SetKind(Kind kind)
    {
        if (m_kind != kind && m_kind != None)
            Flush();
        m_kind = kind;
    }
    // The row at the cursor has gone: it and, when it is an expanded directory, its visible
    // descendants join the removal.
    void RemoveAtCursor();
    void RemoveDescendants(const DirectoryRow &row);
    static void CopyExpansion(const DirectoryRow &oldDirectory, const DirectoryRow &newDirectory);

    std::shared_ptr<DirectoryRow> m_newRoot;
    TreeRowModel &m_model;
    int m_cursor = 0;
    Kind m_kind = None;
    int m_start = 0;
    int m_removeCount = 0;
    std::vector<std::shared_ptr<TreeRow>> m_rows;
};

void RowMerge::MergeLevel(const DirectoryRow *oldDirectory, const DirectoryRow &newDirectory)
{
    const auto &children = newDirectory.children;
    size_t next = 0;
    while (next < children.size() && CursorInside(oldDirectory)) {
        // Old rows stay alive through the old row tree, which the model keeps until the merge
        // ends; list slots do not (a flush rewrites them).
        const TreeRow *oldRow = m_model.RowAt(m_cursor).get();
        const std::shared_ptr<TreeRow> &newRow = children[next];
        const int order = CompareTreeRows(*oldRow, *newRow);
        if (order > 0) {
            SetKind(Insert);
            m_rows.push_back(newRow);
            ++next;
        } else if (order < 0) {
            RemoveAtCursor();
        } else {
            SetKind(Replace);
            m_rows.push_back(newRow);
            ++m_cursor;
            ++next;
            if (newRow->IsDirectory()) {
                const auto *oldDirectoryRow = static_cast<const DirectoryRow *>(oldRow);
                auto &newDirectoryRow = static_cast<DirectoryRow &>(*newRow);
                bool expanded = oldDirectoryRow->expanded;
                const auto &serverDirectory = newDirectoryRow.Directory().serverDirectory;
                if (expanded && serverDirectory && !serverDirectory->listed) {
                    expanded = false;
                    RemoveDescendants(*oldDirectoryRow);
                }
                if (expanded && newDirectoryRow.children.empty()) {
                    expanded = false;
                    RemoveDescendants(*oldDirectoryRow);
                }
                newDirectoryRow.expanded = expanded;
                if (expanded)
                    MergeLevel(oldDirectoryRow, newDirectoryRow);
                else
                    CopyExpansion(*oldDirectoryRow, newDirectoryRow);
            }
        }
    }
    while (CursorInside(oldDirectory))
        RemoveAtCursor();
    for (; next < children.size(); ++next) {
        SetKind(Insert);
        m_rows.push_back(children[next]);
    }
}

void RowMerge::RemoveAtCursor()
{
    SetKind(Remove);
    const TreeRow *row = m_model.RowAt(m_cursor).get();
    ++m_removeCount;
    ++m_cursor;
    if (row->IsDirectory()) {
        const auto &directory = static_cast<const DirectoryRow &>(*row);
        if (directory.expanded)
            RemoveDescendants(directory);
    }
}

void RowMerge::RemoveDescendants(const DirectoryRow &row)
{
    // An expanded directory without visible rows adds nothing (no empty run is reported).
    if (!CursorInside(&row))
        return;
    SetKind(Remove);
    while (CursorInside(&row)) {
        const TreeRow *child = m_model.RowAt(m_cursor).get();
        ++m_removeCount;
        ++m_cursor;
        if (child->IsDirectory()) {
            const auto &directory = static_cast<const DirectoryRow &>(*child);
            if (directory.expanded)
                RemoveDescendants(directory);
        }
    }
}

void RowMerge::Flush()
{
    switch (m_kind) {
    case Replace:
        m_model.ReplaceRows(m_start, m_rows);
        break;
    case Remove:
        m_model.RemoveRows(m_start, m_removeCount);
        m_cursor -= m_removeCount;
        break;
    case Insert:
        m_model.InsertRows(m_start, m_rows);
        m_cursor += static_cast<int>(m_rows.size());
        break;
    case None:
        break;
    }
    m_kind = None;
    m_start = m_cursor;
    m_removeCount = 0;
    m_rows.clear();
}

// Carries the expanded flags into directories that are not visible (below a collapsed one), so
// that expanding them later shows what was open before the reload. Both child lists start with
// their directories in the same order.
void RowMerge::CopyExpansion(const DirectoryRow &oldDirectory, const DirectoryRow &newDirectory)
{
    auto oldChild = oldDirectory.children.begin();
    auto newChild = newDirectory.children.begin();
    while (oldChild != oldDirectory.children.end() && newChild != newDirectory.children.end() &&
           (*oldChild)->IsDirectory() && (*newChild)->IsDirectory()) {
        const int order = CompareTreeRows(**oldChild, **newChild);
        if (order == 0) {
            const auto &oldRow = static_cast<const DirectoryRow &>(**oldChild);
            auto &newRow = static_cast<DirectoryRow &>(**newChild);
            newRow.expanded = oldRow.expanded;
            CopyExpansion(oldRow, newRow);
            ++oldChild;
            ++newChild;
        } else if (order < 0) {
            ++oldChild;
        } else {
            ++newChild;
        }
    }
}

void TreeRowModel::MergeChildren(const std::shared_ptr<DirectoryRow> &newRoot)
{
    RowMerge merge(*this, newRoot);
    merge.MergeLevel(m_root.get(), *newRoot);
    merge.Flush();
    m_root = newRoot;
    NotifyRowsReset();
}

} // namespace mirsand
