/*
 * Fills minute drop-down lists from the row tables built by BuildTimeZoneRows and
 * BuildTimeCorrectionRows, storing each row's minutes as item data, and reads a selection back
 * through ComboMinutes. ShowTimeZoneDialog puts a time-zone list in a small modal OK/Cancel dialog
 * and writes the chosen minutes back only on OK.
 */
#include "ui/dialogs/project/MinuteCombo.h"

#include "ui/controls/FocusReturn.h"
#include "ui/dialogs/common/TabbedDialog.h"
#include "ui/model/dialogs/project/MinuteCombos.h"
#include "ui/model/dialogs/project/ServerSettingsRules.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace mirsand {

namespace {

// Clearing first keeps a refill from adding the rows twice; the table's selected index is applied
// as is.
void Fill(QComboBox *combo, const MinuteComboRows &rows)
{
    combo->clear();
    for (const MinuteComboRow &row : rows.rows)
        combo->addItem(QString::fromStdString(row.text), row.minutes);
    combo->setCurrentIndex(rows.selected);
}

} // namespace

void FillTimeZoneCombo(QComboBox *combo, int minutes)
{
    Fill(combo, BuildTimeZoneRows(minutes));
}

void FillTimeCorrectionCombo(QComboBox *combo, int minutes)
{
    Fill(combo, BuildTimeCorrectionRows(minutes));
}

// With no current row the optional stays empty, and ComboMinutes decides the result in both cases.
int GetComboMinutes(const QComboBox *combo)
{
    std::optional<int> selected;
    if (combo->currentIndex() >= 0)
        selected = combo->currentData().toInt();
    return ComboMinutes(selected);
}

// The dialog lives on the stack and owns its child widgets, so the combo is still valid when it is
// read after exec() returns.
bool ShowTimeZoneDialog(QWidget *owner, int &minutes)
{
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("239"));
    dialog.setWindowTitle(ServerSettingsText::kTimeZoneTitle);
    auto *layout = new QVBoxLayout(&dialog);
    auto *combo = new QComboBox(&dialog);
    SetControlId(combo, kTimeZoneComboId);
    combo->setMinimumContentsLength(12);
    FillTimeZoneCombo(combo, minutes);
    layout->addWidget(combo);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Gives the list keyboard focus when the dialog opens.
    combo->setFocus();
    const FocusReturn focusReturn(owner);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    minutes = GetComboMinutes(combo);
    return true;
}

} // namespace mirsand
