#pragma once

// "File Rules": the project's exclude patterns and rename rules in two sorted lists, edited
// through the two pattern editors. Every change stays in the dialog's working copy until OK,
// which replaces both project lists; Cancel leaves the project as it was.

#include "engine/project/Project.h"
#include "ui/model/dialogs/project/FileRulesEditing.h"

#include <QDialog>

#include <memory>

class QPushButton;
class QTreeWidget;

namespace mirsand {

namespace FileRulesId {
inline constexpr int kDialog = 212;
inline constexpr int kExcludeList = 1015, kExcludeAdd = 1012, kExcludeEdit = 1013,
                     kExcludeDelete = 1014;
inline constexpr int kRenameList = 1023, kRenameAdd = 1020, kRenameEdit = 1021,
                     kRenameDelete = 1022;
} // namespace FileRulesId

class FileRulesDialog final : public QDialog
{
    Q_OBJECT

public:
    FileRulesDialog(std::shared_ptr<Project> project, QWidget *owner);
    ~FileRulesDialog() override;

    int DoModal();

    const FileRulesWorkingSet &WorkingSet() const { return *m_working; }

private:
    enum class List
    {
        Exclude,
        Rename,
    };

    void Add(List list);
    void Edit(List list);
    void Delete(List list);
    void OnOK();
    // Fills the list from the working set in display order; the item of selectId (when not
    // -1) becomes the selected, focused item and is scrolled into view.
    void Refill(List list, int selectId);
    void UpdateButtons();
    QTreeWidget *ListOf(List list) const;
    int SelectedId(List list) const;

    std::shared_ptr<Project> m_project;
    std::unique_ptr<FileRulesWorkingSet> m_working;
    QTreeWidget *m_excludeList = nullptr;
    QTreeWidget *m_renameList = nullptr;
    QPushButton *m_excludeAdd = nullptr, *m_excludeEdit = nullptr, *m_excludeDelete = nullptr;
    QPushButton *m_renameAdd = nullptr, *m_renameEdit = nullptr, *m_renameDelete = nullptr;
};

} // namespace mirsand
