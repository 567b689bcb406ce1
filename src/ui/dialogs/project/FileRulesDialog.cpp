/*
 * Shows a project's exclude patterns and rename rules in two single-selection lists, each with its
 * own Add, Edit and Delete buttons, all working on a FileRulesWorkingSet built from the project.
 * Every button click calls Add, Edit or Delete with a List tag. These run the pattern editors or a
 * yes/no box, change the working set, rebuild the affected list with Refill and then sync the
 * buttons with UpdateButtons. Each list item keeps its working-set id in column 0's Qt::UserRole,
 * so a selection maps back to an entry by id and not by row. Only OnOK writes the working set into
 * the project.
 */
#include "ui/dialogs/project/FileRulesDialog.h"

#include "ui/app/Seams.h"
#include "ui/controls/FocusReturn.h"
#include "ui/dialogs/common/TabbedDialog.h"
#include "ui/dialogs/project/PatternDialogs.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mirsand {

namespace T = FileRulesText;
namespace Id = FileRulesId;

namespace {

// Builds a flat list whose rows are selected whole, one at a time, in a fixed column order.
QTreeWidget *MakeList(QWidget *parent, int id, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    SetControlId(list, id);
    // Items never have children, so the branch indentation is turned off.
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setHeaderLabels(columns);
    list->header()->setSectionsMovable(false);
    // Columns share the width equally (no horizontal scrolling).
    list->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Draws the focus frame across the whole row instead of only the first column.
    list->setAllColumnsShowFocus(true);
    return list;
}

QPushButton *MakeButton(QWidget *parent, int id, const char *text)
{
    auto *button = new QPushButton(text, parent);
    SetControlId(button, id);
    // QDialog makes push buttons auto-default, so without this a focused Add, Edit or Delete
    // button would take Enter instead of OK.
    button->setAutoDefault(false);
    return button;
}

// The list gets stretch 1 so it takes the spare width; the buttons sit in a column to its right.
QGroupBox *MakeGroup(QWidget *parent, const char *title, QTreeWidget *list,
                     std::initializer_list<QPushButton *> buttons)
{
    auto *group = new QGroupBox(title, parent);
    auto *layout = new QHBoxLayout(group);
    layout->addWidget(list, 1);
    auto *column = new QVBoxLayout;
    for (QPushButton *button : buttons)
        column->addWidget(button);
    // Pushes the buttons to the top of the column.
    column->addStretch();
    layout->addLayout(column);
    return group;
}

} // namespace

// m_working's initializer dereferences m_project, which works only because m_project is declared
// first and so is initialized first.
FileRulesDialog::FileRulesDialog(std::shared_ptr<Project> project, QWidget *owner)
    : QDialog(owner)
    , m_project(std::move(project))
    , m_working(std::make_unique<FileRulesWorkingSet>(*m_project))
{
    setObjectName(QString::number(Id::kDialog));
    setWindowTitle(T::kTitle);
    m_excludeList = MakeList(this, Id::kExcludeList, {T::kPatternColumn});
    m_renameList = MakeList(this, Id::kRenameList, {T::kPatternColumn, T::kNameColumn});
    m_excludeAdd = MakeButton(this, Id::kExcludeAdd, T::kAdd);
    m_excludeEdit = MakeButton(this, Id::kExcludeEdit, T::kEdit);
    m_excludeDelete = MakeButton(this, Id::kExcludeDelete, T::kDelete);
    m_renameAdd = MakeButton(this, Id::kRenameAdd, T::kAdd);
    m_renameEdit = MakeButton(this, Id::kRenameEdit, T::kEdit);
    m_renameDelete = MakeButton(this, Id::kRenameDelete, T::kDelete);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroup(this, T::kExcludeGroup, m_excludeList,
                                {m_excludeAdd, m_excludeEdit, m_excludeDelete}));
    layout->addWidget(MakeGroup(this, T::kRenameGroup, m_renameList,
                                {m_renameAdd, m_renameEdit, m_renameDelete}));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // OK goes to OnOK and not straight to accept, so the working set reaches the project before
    // the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, &FileRulesDialog::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    connect(m_excludeAdd, &QPushButton::clicked, this, [this] { Add(List::Exclude); });
    connect(m_excludeEdit, &QPushButton::clicked, this, [this] { Edit(List::Exclude); });
    connect(m_excludeDelete, &QPushButton::clicked, this, [this] { Delete(List::Exclude); });
    connect(m_renameAdd, &QPushButton::clicked, this, [this] { Add(List::Rename); });
    connect(m_renameEdit, &QPushButton::clicked, this, [this] { Edit(List::Rename); });
    connect(m_renameDelete, &QPushButton::clicked, this, [this] { Delete(List::Rename); });
    // A selection change in either list re-evaluates all six buttons.
    for (QTreeWidget *list : {m_excludeList, m_renameList}) {
        connect(list, &QTreeWidget::itemSelectionChanged, this, &FileRulesDialog::UpdateButtons);
    }

    // With -1, Refill falls back to the current selection, and a list that was never filled has
    // none, so both lists open with nothing selected.
    Refill(List::Exclude, -1);
    Refill(List::Rename, -1);
    UpdateButtons();
    resize(520, 440);
}

FileRulesDialog::~FileRulesDialog() = default;

// focusReturn lives for the whole exec() and is destroyed only after the dialog has closed.
int FileRulesDialog::DoModal()
{
    const FocusReturn focusReturn(parentWidget());
    return exec();
}

QTreeWidget *FileRulesDialog::ListOf(List list) const
{
    return list == List::Exclude ? m_excludeList : m_renameList;
}

// The list allows one selection at most; -1 means "none", which is why callers test for ids of
// zero and above.
int FileRulesDialog::SelectedId(List list) const
{
    const auto selected = ListOf(list)->selectedItems();
    if (selected.isEmpty())
        return -1;
    return selected.front()->data(0, Qt::UserRole).toInt();
}

void FileRulesDialog::Refill(List list, int selectId)
{
    QTreeWidget *view = ListOf(list);
    // Blocks itemSelectionChanged while the list is cleared and refilled, so UpdateButtons does
    // not run on a half-built list; callers call it themselves afterwards.
    const QSignalBlocker quiet(view);
    // The current selection must be read here, before clear() drops it, so that Refill(list, -1)
    // keeps the same entry selected.
    if (selectId < 0)
        selectId = SelectedId(list);
    view->clear();
    QTreeWidgetItem *toSelect = nullptr;
    if (list == List::Exclude) {
        // Rows follow the working set's display order, and each row keeps its id so that later
        // reads go by id.
        for (int id : m_working->PatternDisplayOrder()) {
            auto *item =
                new QTreeWidgetItem(view, {QString::fromStdString(m_working->Patterns().at(id))});
            item->setData(0, Qt::UserRole, id);
            if (id == selectId)
                toSelect = item;
        }
    } else {
        for (int id : m_working->RuleDisplayOrder()) {
            const RenameRule &rule = m_working->Rules().at(id);
            auto *item = new QTreeWidgetItem(
                view, {QString::fromStdString(rule.pattern), QString::fromStdString(rule.newName)});
            item->setData(0, Qt::UserRole, id);
            if (id == selectId)
                toSelect = item;
        }
    }
    // When selectId is not among the rebuilt items, for example after a delete, the list is left
    // with no selection.
    if (toSelect) {
        view->setCurrentItem(toSelect);
        toSelect->setSelected(true);
        view->scrollToItem(toSelect);
    }
}

// Add is always enabled; Edit and Delete only when their own list has a selected row.
void FileRulesDialog::UpdateButtons()
{
    const bool excludeSelected = SelectedId(List::Exclude) >= 0;
    const bool renameSelected = SelectedId(List::Rename) >= 0;
    m_excludeAdd->setEnabled(true);
    m_excludeEdit->setEnabled(excludeSelected);
    m_excludeDelete->setEnabled(excludeSelected);
    m_renameAdd->setEnabled(true);
    m_renameEdit->setEnabled(renameSelected);
    m_renameDelete->setEnabled(renameSelected);
}

// The editor starts from an empty pattern or a default RenameRule; on Cancel nothing changes and
// the list is not rebuilt.
void FileRulesDialog::Add(List list)
{
    int id = -1;
    if (list == List::Exclude) {
        std::string pattern;
        if (!EditExcludePattern(this, m_working->PatternChecker(), pattern))
            return;
        id = m_working->AddPattern(pattern);
    } else {
        RenameRule rule;
        if (!EditRenameRule(this, m_working->RuleChecker(), rule))
            return;
        id = m_working->AddRule(rule);
    }
    // Clearing first means that, should id be negative, Refill's fallback finds no selection
    // instead of the old row.
    ListOf(list)->clearSelection();
    Refill(list, id);
    ListOf(list)->setFocus(Qt::OtherFocusReason);
    UpdateButtons();
}

// The editor gets a copy of the selected entry; the working set is changed only on OK, and the
// entry keeps its id, so Refill selects it again.
void FileRulesDialog::Edit(List list)
{
    const int id = SelectedId(list);
    if (id < 0)
        return;
    if (list == List::Exclude) {
        std::string pattern = m_working->Patterns().at(id);
        if (!EditExcludePattern(this, m_working->PatternChecker(), pattern))
            return;
        m_working->SetPattern(id, pattern);
    } else {
        RenameRule rule = m_working->Rules().at(id);
        if (!EditRenameRule(this, m_working->RuleChecker(), rule))
            return;
        m_working->SetRule(id, rule);
    }
    Refill(list, id);
    UpdateButtons();
}

// Any answer other than Yes leaves the working set and the list unchanged.
void FileRulesDialog::Delete(List list)
{
    const int id = SelectedId(list);
    if (id < 0)
        return;
    const char *question = list == List::Exclude ? T::kDeletePattern : T::kDeleteRule;
    if (ShowMessageBox(this, question, T::kWarningCaption, MessageIcon::Warning,
                       MessageButtons::YesNo) != MessageAnswer::Yes)
        return;
    if (list == List::Exclude)
        m_working->RemovePattern(id);
    else
        m_working->RemoveRule(id);
    // With the selection cleared, Refill(list, -1) selects nothing. Focus then moves to that
    // list's Add button, because Edit and Delete are about to be disabled.
    ListOf(list)->clearSelection();
    Refill(list, -1);
    (list == List::Exclude ? m_excludeAdd : m_renameAdd)->setFocus(Qt::OtherFocusReason);
    UpdateButtons();
}

// This is the only place in the dialog that writes to the project; Cancel goes straight to reject.
void FileRulesDialog::OnOK()
{
    m_working->ApplyTo(*m_project);
    accept();
}

} // namespace mirsand
