#pragma once

// The two minute lists of the server dialogs: time corrections (33 values from -12 h to +12 h,
// finer near zero) shown as "+hh:mm", and whole-hour time zones from GMT-12:00 to GMT+14:00
// shown as "GMT+hh:mm". A current
// value that the list lacks is shown in its place among the others, so opening and closing a
// dialog never changes a value.

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirsand {

struct MinuteComboRow
{
    int minutes = 0;
    std::string text;

    bool operator==(const MinuteComboRow &) const = default;
};

struct MinuteComboRows
{
    std::vector<MinuteComboRow> rows;
    int selected = -1; // index into rows; -1: nothing selected

    bool operator==(const MinuteComboRows &) const = default;
};

std::span<const int> TimeCorrectionMinutes(); // -720 .. 720, 33 values
std::span<const int> TimeZoneMinutes();       // -720, -660, .. 840, 27 values

// The list's rows in order with current among them and selected. Nothing is selected when
// current lies above the list's last value.
MinuteComboRows BuildTimeCorrectionRows(int current);
MinuteComboRows BuildTimeZoneRows(int current);

// The minutes a list yields: the selected row's value clamped to -840..840 (the widest setting,
// the correction; a zone list offers only its table and the stored zone); 0 when nothing is
// selected.
int ComboMinutes(std::optional<int> selectedMinutes);

} // namespace mirsand
