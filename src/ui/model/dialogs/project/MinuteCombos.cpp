/*
 * Builds the rows of the time-correction and time-zone drop-downs from two ascending minute
 * tables. A current value missing from a table is slotted in at its sorted place, and ComboMinutes
 * turns the chosen row back into minutes.
 */
#include "ui/model/dialogs/project/MinuteCombos.h"

#include "engine/project/Project.h"
#include "ui/model/controls/DisplayTexts.h"

#include <algorithm>
#include <array>

namespace mirsand {

namespace {

constexpr std::array<int, 33> kTimeCorrections{
    -720, -660, -600, -540, -480, -420, -360, -300, -240, -180, -120, -60, -30, -15, -2,  -1, 0,
    1,    2,    15,   30,   60,   120,  180,  240,  300,  360,  420,  480, 540, 600, 660, 720};

// Built at compile time in 60-minute steps from kMinTimeZoneMinutes: index 26 gives
// kMinTimeZoneMinutes + 1560.
constexpr std::array<int, 27> kTimeZones = [] {
    std::array<int, 27> zones{};
    for (size_t i = 0; i < zones.size(); ++i)
        zones[i] = kMinTimeZoneMinutes + 60 * static_cast<int>(i);
    return zones;
}();

// The table must be ascending, or the missing current value lands out of order. Example with
// current 45 in the corrections: rows up to 30 are pushed (21 rows), then at 60 the row 45 is
// inserted as index 21 and selected, and 60 follows at 22.
MinuteComboRows BuildRows(std::span<const int> table, int current,
                          std::string (*format)(int minutes))
{
    MinuteComboRows result;
    bool currentAdded = false;
    for (int value : table) {
        // The first value above current marks its sorted place, so current goes in just before it;
        // currentAdded stops a second insertion.
        if (!currentAdded && value > current) {
            result.selected = static_cast<int>(result.rows.size());
            result.rows.push_back({current, format(current)});
            currentAdded = true;
        }
        // An exact match selects the table's own row and sets currentAdded, so later larger values
        // do not insert a duplicate.
        if (value == current) {
            result.selected = static_cast<int>(result.rows.size());
            currentAdded = true;
        }
        result.rows.push_back({value, format(value)});
    }
    return result;
}

} // namespace

std::span<const int> TimeCorrectionMinutes()
{
    return kTimeCorrections;
}

std::span<const int> TimeZoneMinutes()
{
    return kTimeZones;
}

MinuteComboRows BuildTimeCorrectionRows(int current)
{
    return BuildRows(kTimeCorrections, current, &FormatOffset);
}

MinuteComboRows BuildTimeZoneRows(int current)
{
    return BuildRows(kTimeZones, current, &FormatGmtOffset);
}

int ComboMinutes(std::optional<int> selectedMinutes)
{
    // No selection yields 0 rather than a clamped value.
    if (!selectedMinutes)
        return 0;
    return std::clamp(*selectedMinutes, static_cast<int>(kMinTimeCorrectionMinutes),
                      static_cast<int>(kMaxTimeCorrectionMinutes));
}

} // namespace mirsand
