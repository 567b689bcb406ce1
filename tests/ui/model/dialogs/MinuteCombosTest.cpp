// The minute lists of the server dialogs: values, texts, where a value the list lacks goes,
// and the minutes a selection yields.

#include "ui/model/dialogs/project/MinuteCombos.h"

#include "ui/model/controls/DisplayTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirsand {
namespace {

// Collects each row's minutes in row order.
std::vector<int> Values(const MinuteComboRows &rows)
{
    std::vector<int> values;
    for (const auto &row : rows.rows)
        values.push_back(row.minutes);
    return values;
}

TEST(MinuteCombos, TablesAreOrderedAndSpanTheirRanges)
{
    // Corrections go twelve hours either way; zones from GMT-12:00 to GMT+14:00.
    for (std::span<const int> table : {TimeCorrectionMinutes(), TimeZoneMinutes()}) {
        EXPECT_TRUE(std::is_sorted(table.begin(), table.end()));
        EXPECT_EQ(table.front(), -720);
    }
    EXPECT_EQ(TimeCorrectionMinutes().back(), 720);
    EXPECT_EQ(TimeZoneMinutes().back(), 840);
    // The zones step by 60 from -720 to 840, which gives (840 + 720) / 60 + 1 = 27 entries.
    EXPECT_EQ(TimeCorrectionMinutes().size(), 33u);
    EXPECT_EQ(TimeZoneMinutes().size(), 27u);
    for (int zone : TimeZoneMinutes())
        EXPECT_EQ(zone % 60, 0) << zone;
    // Positions 13 to 19 hold the values around zero, so 0 sits at position 16.
    const std::vector<int> nearZero(TimeCorrectionMinutes().begin() + 13,
                                    TimeCorrectionMinutes().begin() + 20);
    EXPECT_EQ(nearZero, (std::vector<int>{-15, -2, -1, 0, 1, 2, 15}));
}

TEST(MinuteCombos, RowsCarryTheirTexts)
{
    const MinuteComboRows correction = BuildTimeCorrectionRows(0);
    const MinuteComboRows zone = BuildTimeZoneRows(0);
    for (const auto &row : correction.rows)
        EXPECT_EQ(row.text, FormatOffset(row.minutes));
    for (const auto &row : zone.rows)
        EXPECT_EQ(row.text, FormatGmtOffset(row.minutes));
    // With a current value of 0, the selected zone row reads "GMT+00:00".
    EXPECT_EQ(zone.rows[static_cast<size_t>(zone.selected)].text, "GMT+00:00");
}

TEST(MinuteCombos, SelectionAndPlaceOfTheCurrentValue)
{
    struct Case
    {
        const char *what;
        bool zone;
        int current;
        size_t count;      // rows
        int selected;      // index
        int selectedValue; // value at the index (when selected)
    };
    // A value the table lacks is inserted in order and selected, which adds one row. For example,
    // 45 goes in at 21 between 30 and 60, pushing 60 to 22 and making 34 rows. A value below the
    // first goes in at 0. A value above the last is neither inserted nor selected, so selected is
    // -1.
    const Case cases[] = {
        {"listed correction", false, 60, 33, 21, 60},
        {"45 between 30 and 60", false, 45, 34, 21, 45},
        {"first value", false, -720, 33, 0, -720},
        {"below the first", false, -800, 34, 0, -800},
        {"last value", false, 720, 33, 32, 720},
        {"above the last: not listed, nothing selected", false, 721, 33, -1, 0},
        {"listed zone", true, -300, 27, 7, -300},
        {"half-hour zone among the hours", true, 330, 28, 18, 330},
        {"GMT+13:00 (Tonga, New Zealand's summer) is listed", true, 780, 27, 25, 780},
        {"GMT+14:00 (Kiribati) is the last", true, 840, 27, 26, 840},
        {"zone above the last", true, 900, 27, -1, 0},
    };
    for (const Case &c : cases) {
        const MinuteComboRows rows =
            c.zone ? BuildTimeZoneRows(c.current) : BuildTimeCorrectionRows(c.current);
        EXPECT_EQ(rows.rows.size(), c.count) << c.what;
        EXPECT_EQ(rows.selected, c.selected) << c.what;
        // The value at selected is checked only when there is a selection.
        if (c.selected >= 0) {
            EXPECT_EQ(rows.rows[static_cast<size_t>(c.selected)].minutes, c.selectedValue)
                << c.what;
        }
        const std::vector<int> values = Values(rows);
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << c.what;
    }
    const std::vector<int> around45 = [] {
        const auto values = Values(BuildTimeCorrectionRows(45));
        return std::vector<int>(values.begin() + 20, values.begin() + 23);
    }();
    EXPECT_EQ(around45, (std::vector<int>{30, 45, 60}));
}

// No selection gives 0. Values are kept within -840..840, so -900 becomes -840 and 900 becomes
// 840, while -800 and 45 pass unchanged.
TEST(MinuteCombos, MinutesOfASelection)
{
    struct Case
    {
        std::optional<int> selected;
        int minutes;
    };
    const Case cases[] = {
        {std::nullopt, 0}, {-720, -720}, {720, 720},   {780, 780}, {840, 840},
        {45, 45},          {-800, -800}, {-900, -840}, {900, 840},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ComboMinutes(c.selected), c.minutes) << c.selected.value_or(99999);
}

} // namespace
} // namespace mirsand
