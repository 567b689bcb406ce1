#pragma once

// The minute drop-down lists of the server dialogs and the time-zone dialog. Each row carries
// its minutes as item data.

class QComboBox;
class QWidget;

namespace mirsand {

// The id of the time-zone list, in the server settings dialog and in the time-zone dialog.
inline constexpr int kTimeZoneComboId = 1058;

// Empty the list and fill it with the table's rows, the current value among them and selected.
void FillTimeZoneCombo(QComboBox *combo, int minutes);
void FillTimeCorrectionCombo(QComboBox *combo, int minutes);
// The selected row's minutes clamped to -840..840; 0 when nothing is selected.
int GetComboMinutes(const QComboBox *combo);

// "Select FTP Server Time Zone": one whole-hour zone. True on OK with minutes set; false on
// Cancel with minutes unchanged.
bool ShowTimeZoneDialog(QWidget *owner, int &minutes);

} // namespace mirsand
