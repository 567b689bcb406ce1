/*
 * Provides the two modal editors used by the file rules dialog. Each editor is a QDialog on the
 * stack whose OK button runs a checking closure. The closure passes the typed text, the value the
 * editor opened with and the checker to CheckExcludePattern or CheckRenameRule. If the check
 * fails, the closure shows the error, puts focus back on the field at fault and keeps the dialog
 * open. If it passes, the checked value is stored in a local. The caller's value is overwritten
 * from that local only when exec() returns Accepted.
 */
#include "ui/dialogs/project/PatternDialogs.h"

#include "ui/app/Seams.h"
#include "ui/controls/FocusReturn.h"
#include "ui/dialogs/common/TabbedDialog.h"
#include "ui/model/dialogs/project/FileRulesEditing.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace mirsand {

namespace T = FileRulesText;
namespace Id = PatternDialogId;

namespace {

QLineEdit *MakeEdit(QWidget *parent, int id, const std::string &text)
{
    auto *edit = new QLineEdit(parent);
    SetControlId(edit, id);
    const QString shown = QString::fromStdString(text);
    // The limit is for typing: a longer text the project already holds is shown whole, never
    // cut (OK would store the cut text).
    edit->setMaxLength(std::max<int>(kRulePatternMaxLength, static_cast<int>(shown.size())));
    edit->setMinimumWidth(260);
    edit->setText(shown);
    return edit;
}

// OK runs accept(false: stay open); Cancel closes.
void AddButtons(QDialog &dialog, QVBoxLayout *layout, std::function<bool()> accept)
{
    // The lambda keeps dialog by reference, which works because the button box is the dialog's
    // child and cannot outlive it; accept is copied in.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&dialog, accept] {
        if (accept())
            dialog.accept();
    });
    // Cancel is not checked and closes straight away.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
}

// The message box is parented to the editor, and focus goes back to the refused field so the user
// can correct it at once.
void Refuse(QWidget *owner, const std::string &message, QLineEdit *field)
{
    ShowMessageBox(owner, QString::fromStdString(message), T::kErrorCaption, MessageIcon::Error);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace

bool EditExcludePattern(QWidget *owner, const PatternExistsChecker &checker, std::string &pattern)
{
    QDialog dialog(owner);
    dialog.setObjectName(QString::number(Id::kExcludeDialog));
    dialog.setWindowTitle(T::kExcludeTitle);
    auto *layout = new QVBoxLayout(&dialog);
    QLineEdit *edit = MakeEdit(&dialog, Id::kPattern, pattern);
    layout->addWidget(edit);
    // The value the editor opened with is passed to every check along with the checker.
    const std::string original = pattern;
    std::string accepted;
    // The closure captures locals by reference; they all outlive exec(), and the closure runs only
    // while exec() is running.
    AddButtons(dialog, layout, [&] {
        const ExcludePatternCheck check =
            CheckExcludePattern(edit->text().toStdString(), original, checker);
        if (check.error) {
            Refuse(&dialog, *check.error, edit);
            return false;
        }
        accepted = check.pattern;
        return true;
    });
    edit->setFocus();
    const FocusReturn focusReturn(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // accepted is set only by a passing check, and a passing check is the only way the dialog gets
    // accepted, so on OK it always holds the checked pattern.
    pattern = accepted;
    return true;
}

bool EditRenameRule(QWidget *owner, const PatternExistsChecker &checker, RenameRule &rule)
{
    QDialog dialog(owner);
    dialog.setObjectName(QString::number(Id::kRenameDialog));
    dialog.setWindowTitle(T::kRenameTitle);
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    QLineEdit *patternEdit = MakeEdit(&dialog, Id::kPattern, rule.pattern);
    QLineEdit *nameEdit = MakeEdit(&dialog, Id::kName, rule.newName);
    form->addRow(T::kPatternLabel, patternEdit);
    form->addRow(T::kNameLabel, nameEdit);
    layout->addLayout(form);
    const std::string original = rule.pattern;
    RenameRule accepted;
    // check.field picks the edit to refocus: the name edit for RenameRuleField::Name and the
    // pattern edit otherwise.
    AddButtons(dialog, layout, [&] {
        const RenameRuleCheck check = CheckRenameRule(
            patternEdit->text().toStdString(), nameEdit->text().toStdString(), original, checker);
        if (check.error) {
            Refuse(&dialog, *check.error,
                   check.field == RenameRuleField::Name ? nameEdit : patternEdit);
            return false;
        }
        accepted = check.rule;
        return true;
    });
    // The pattern field takes focus first, because it comes first in the form.
    patternEdit->setFocus();
    const FocusReturn focusReturn(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rule = accepted;
    return true;
}

} // namespace mirsand
