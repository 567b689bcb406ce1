// File times from the first instant they hold to the last second of 9999, the latest date a
// server writes with four digits: calendar fields, Unix seconds and file times convert into each
// other without loss, and the 64 bits never overflow on the way.

#include "base/FileTime.h"

#include <gtest/gtest.h>

#include <vector>

using namespace mirsand;

namespace {

TEST(FileTimeTest, FarDatesConvertBothWays)
{
    struct Case
    {
        CalendarTime calendar;
        int64_t unixSeconds;
    };
    const std::vector<Case> cases = {
        {{1601, 1, 1, 0, 0, 0, 0}, -11644473600ll},
        {{1800, 1, 1, 0, 0, 0, 0}, -5364662400ll},
        {{1969, 12, 31, 23, 59, 59, 0}, -1},
        {{1970, 1, 1, 0, 0, 0, 0}, 0},
        {{2038, 1, 19, 3, 14, 8, 0}, 2147483648ll},
        {{2101, 2, 28, 4, 6, 7, 0}, 4139006767ll},
        {{2446, 5, 10, 22, 38, 55, 0}, 15032385535ll},
        {{9999, 12, 31, 23, 59, 59, 999}, 253402300799ll},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.calendar.year);
        FileTime time = 0;
        ASSERT_TRUE(CalendarToFileTime(c.calendar, time));
        EXPECT_EQ(time, FileTimeFromUnix(c.unixSeconds, c.calendar.millisecond * 1000000ll));
        const CalendarTime back = FileTimeToCalendar(time);
        EXPECT_EQ(back.year, c.calendar.year);
        EXPECT_EQ(back.month, c.calendar.month);
        EXPECT_EQ(back.day, c.calendar.day);
        EXPECT_EQ(back.hour, c.calendar.hour);
        EXPECT_EQ(back.minute, c.calendar.minute);
        EXPECT_EQ(back.second, c.calendar.second);
        EXPECT_EQ(back.millisecond, c.calendar.millisecond);
    }
    FileTime before = 0;
    EXPECT_FALSE(CalendarToFileTime({1600, 12, 31, 23, 59, 59, 0}, before));
}

} // namespace
