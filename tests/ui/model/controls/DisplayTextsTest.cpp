/*
 * Checks the display formatters: local dates and times for each format id, date and time pictures
 * with letters and quoted text, space-grouped numbers, size texts that fall back to mebibytes,
 * minute differences between file times, and GMT offset texts. Tests that show local time first
 * install a zone through ScopedTimeZone, then build FileTime values from UTC calendar fields with
 * Utc. The expected texts then depend only on that zone rule, not on the zone of the machine
 * running the tests. The picture tests pass a CalendarTime directly and set no zone. The
 * ScopedTimeZone must stay alive for the whole test body, because its destructor puts the old TZ
 * back.
 */
#include "ui/model/controls/DisplayTexts.h"

#include "engine/common/KeywordTables.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

using namespace mirsand;

namespace {

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
    {
        // The getenv result is copied into a string at once, because the setenv call below may
        // overwrite or free the memory it points to.
        if (const char *old = std::getenv("TZ"))
            m_saved = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library read TZ again. Without it, local-time conversion could keep
        // using the zone it read before.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // If no TZ was set before, it is removed again rather than given a value, so tests that
        // run later see the environment unchanged.
        if (m_saved)
            setenv("TZ", m_saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore TZ twice, so copying and assignment are deleted.
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    std::optional<std::string> m_saved;
};

// Central European time with its summer rule, written out so no zone file is needed.
constexpr const char *kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// Converts UTC calendar fields into a FileTime. If CalendarToFileTime rejects the fields, the
// expectation fails and the caller receives 0, which formats as 1601-01-01.
FileTime Utc(int year, int month, int day, int hour, int minute, int second)
{
    CalendarTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    FileTime result = 0;
    EXPECT_TRUE(CalendarToFileTime(t, result));
    return result;
}

TEST(DisplayTextsTest, EveryDatePictureOfTheSettings)
{
    ScopedTimeZone zone("UTC0");
    const FileTime time = Utc(2023, 11, 5, 23, 49, 31);
    struct Case
    {
        uint32_t id;
        const char *text;
    };
    const std::vector<Case> cases = {
        {0, "2023-11-05"}, {1, "11/05/23"}, {2, "11/05/2023"}, {3, "05.11.23"},
        {4, "05.11.2023"}, {5, "23.11.05"}, {6, "2023.11.05"},
    };
    // Requires one case per row of DateFormats, so a row added to the table fails here until it
    // gets a case.
    ASSERT_EQ(cases.size(), DateFormats.size());
    for (const Case &c : cases)
        EXPECT_EQ(FormatLocalDate(time, c.id), c.text) << DateFormatById(c.id).key;
}

TEST(DisplayTextsTest, EveryTimePictureAtMidnightNoonAndEvening)
{
    ScopedTimeZone zone("UTC0");
    struct Case
    {
        int hour, minute, second;
        // Each row gives the texts for the four time format ids in order: 24-hour, 12-hour, then
        // both again with seconds.
        const char *h24, *h12, *h24s, *h12s; // format ids 0, 1, 2, 3
    };
    const std::vector<Case> cases = {
        {0, 5, 9, "00:05", "12:05 AM", "00:05:09", "12:05:09 AM"},    // midnight is 12 AM
        {1, 2, 3, "01:02", "01:02 AM", "01:02:03", "01:02:03 AM"},    // leading zeros
        {11, 59, 59, "11:59", "11:59 AM", "11:59:59", "11:59:59 AM"}, // last morning second
        {12, 0, 0, "12:00", "12:00 PM", "12:00:00", "12:00:00 PM"},   // noon is 12 PM
        {23, 49, 31, "23:49", "11:49 PM", "23:49:31", "11:49:31 PM"}, // the settings' sample
    };
    ASSERT_EQ(TimeFormats.size(), 4u);
    for (const Case &c : cases) {
        const FileTime time = Utc(2024, 2, 29, c.hour, c.minute, c.second);
        // A label for failure messages only. to_string does not pad, so 0:05 appears as "0:5".
        const std::string at = std::to_string(c.hour) + ":" + std::to_string(c.minute);
        EXPECT_EQ(FormatLocalTime(time, 0), c.h24) << at;
        EXPECT_EQ(FormatLocalTime(time, 1), c.h12) << at;
        EXPECT_EQ(FormatLocalTime(time, 2), c.h24s) << at;
        EXPECT_EQ(FormatLocalTime(time, 3), c.h12s) << at;
    }
}

// Ids past the end of the tables (7 and up for dates, 4 and up for times, including UINT32_MAX)
// format like id 0, giving "1999-12-31" and "18:07".
TEST(DisplayTextsTest, UnknownFormatIdsUseTheFirstRow)
{
    ScopedTimeZone zone("UTC0");
    const FileTime time = Utc(1999, 12, 31, 18, 7, 6);
    for (uint32_t id : {7u, 100u, UINT32_MAX})
        EXPECT_EQ(FormatLocalDate(time, id), "1999-12-31") << id;
    for (uint32_t id : {4u, 100u, UINT32_MAX})
        EXPECT_EQ(FormatLocalTime(time, id), "18:07") << id;
}

TEST(DisplayTextsTest, SummerAndWinterFilesInLocalTime)
{
    // The zone is UTC+1 in winter and UTC+2 from the last Sunday of March at 02:00 local to the
    // last Sunday of October at 03:00 local. For example, 01:00 UTC on 2024-03-31 is 02:00 local,
    // which becomes 03:00. On 2024-10-27, 01:00 UTC is 03:00 summer time, which falls back to
    // 02:00.
    ScopedTimeZone zone(kCentralEurope);
    struct Case
    {
        const char *what;
        FileTime time;
        const char *date; // format 0
        const char *time24s;
    };
    const std::vector<Case> cases = {
        {"winter, one hour ahead", Utc(2024, 1, 15, 10, 30, 0), "2024-01-15", "11:30:00"},
        {"summer, two hours ahead", Utc(2024, 7, 15, 10, 30, 0), "2024-07-15", "12:30:00"},
        {"new year reached locally first", Utc(2024, 12, 31, 23, 30, 0), "2025-01-01", "00:30:00"},
        {"last second before the spring change", Utc(2024, 3, 31, 0, 59, 59), "2024-03-31",
         "01:59:59"},
        {"spring change skips 02:00", Utc(2024, 3, 31, 1, 0, 0), "2024-03-31", "03:00:00"},
        {"last summer second in autumn", Utc(2024, 10, 27, 0, 59, 59), "2024-10-27", "02:59:59"},
        {"autumn change repeats 02:00", Utc(2024, 10, 27, 1, 0, 0), "2024-10-27", "02:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatLocalDate(c.time, 0), c.date) << c.what;
        EXPECT_EQ(FormatLocalTime(c.time, 2), c.time24s) << c.what;
    }
}

// Date pictures expand d, M and y, and time pictures expand h, H, m, s and t. Letters of the other
// kind pass through unchanged. Text inside single quotes is literal, a doubled quote gives one
// apostrophe both inside and outside quotes, and an unclosed quote runs to the end. For example,
// "'dd' dd" gives "dd 04" as a date picture.
TEST(DisplayTextsTest, PictureLettersNamesAndQuotes)
{
    CalendarTime t;
    t.year = 2007;
    t.month = 3;
    t.day = 4; // a Sunday
    t.hour = 15;
    t.minute = 6;
    t.second = 7;
    struct Case
    {
        const char *picture;
        const char *date; // as a date picture
        const char *time; // as a time picture
    };
    const std::vector<Case> cases = {
        {"d dd ddd dddd", "4 04 Sun Sunday", "d dd ddd dddd"},
        {"M MM MMM MMMM", "3 03 Mar March", "M MM MMM MMMM"},
        {"y yy yyyy", "7 07 2007", "y yy yyyy"},
        {"h hh H HH", "h hh H HH", "3 03 15 15"},
        {"m mm s ss t tt", "m mm s ss t tt", "6 06 7 07 P PM"},
        {"'dd' dd", "dd 04", "dd dd"},
        {"'It''s' h 'o''clock'", "It's h o'clock", "It's 3 o'clock"},
        {"''d''", "'4'", "'d'"},
        {"'unclosed d", "unclosed d", "unclosed d"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatDatePicture(c.picture, t), c.date) << c.picture;
        EXPECT_EQ(FormatTimePicture(c.picture, t), c.time) << c.picture;
    }
    // Every weekday name, from a week that starts on Monday 2024-01-01.
    const char *days[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                          "Friday", "Saturday", "Sunday"};
    // Days 1 to 7 of January 2024 run from Monday to Sunday, so days[i] is the expected name for
    // day 1 + i.
    for (int i = 0; i < 7; ++i) {
        CalendarTime d;
        d.year = 2024;
        d.month = 1;
        d.day = 1 + i;
        EXPECT_EQ(FormatDatePicture("dddd", d), days[i]);
    }
    // Morning markers.
    t.hour = 0;
    // Hour 0 in 12-hour form is 12, and a single t gives only the first letter of the AM marker.
    EXPECT_EQ(FormatTimePicture("h t", t), "12 A");
}

TEST(DisplayTextsTest, TimesPastTheCalendarHaveNoText)
{
    ScopedTimeZone zone("UTC0");
    // A FileTime with its top bit set gives an empty text, and so does UINT64_MAX. Zero is the
    // first moment the calendar shows, 1601-01-01 00:00.
    EXPECT_EQ(FormatLocalDate(0x8000000000000000ull, 0), "");
    EXPECT_EQ(FormatLocalTime(UINT64_MAX, 0), "");
    EXPECT_EQ(FormatLocalDate(0, 0), "1601-01-01");
    EXPECT_EQ(FormatLocalTime(0, 0), "00:00");
    // The far dates a server may list.
    EXPECT_EQ(FormatLocalDate(Utc(2101, 2, 28, 4, 6, 7), 0), "2101-02-28");
    EXPECT_EQ(FormatLocalDate(Utc(9999, 12, 31, 23, 59, 59), 0), "9999-12-31");
    EXPECT_EQ(FormatLocalTime(Utc(9999, 12, 31, 23, 59, 59), 0), "23:59");
}

// Digits are grouped in threes from the right with a space between groups. The largest 64-bit
// value has 20 digits, so it ends up with seven groups.
TEST(DisplayTextsTest, GroupedNumbers)
{
    struct Case
    {
        uint64_t number;
        const char *text;
    };
    const std::vector<Case> cases = {
        {0, "0"},
        {7, "7"},
        {999, "999"},
        {1000, "1 000"},
        {12345, "12 345"},
        {999999, "999 999"},
        {1234567, "1 234 567"},
        {UINT64_MAX, "18 446 744 073 709 551 615"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatGroupedNumber(c.number), c.text) << c.number;
}

// FormatSizeText measures the grouped byte count once with the width function and uses it when it
// fits in the available pixels. Otherwise it shows whole mebibytes, rounded half up, followed by "
// mb". For example, "1 000" is 5 characters, or 35 pixels: it fits in 35 but not in 34, and 1000
// bytes rounds to "0 mb".
TEST(DisplayTextsTest, SizeTextFallsBackToMebibytesWhenTheDigitsDoNotFit)
{
    // A font of 7 pixels per character.
    std::vector<std::string> measured;
    // Records each text that is measured, so the test can check that only the byte text is
    // measured and that it is measured once.
    const TextWidthFunction width = [&measured](std::string_view text) {
        measured.emplace_back(text);
        return static_cast<int>(text.size()) * 7;
    };
    struct Case
    {
        uint64_t size;
        int available;
        const char *text;
    };
    const std::vector<Case> cases = {
        {0, 7, "0"},
        {999, 21, "999"},
        {1000, 35, "1 000"},                        // exactly as wide as the column
        {1000, 34, "0 mb"},                         // one pixel short
        {524288, 0, "1 mb"},                        // half a mebibyte rounds up
        {524287, 0, "0 mb"},                        // just under half rounds down
        {1048576 * 1234 + 524287, 20, "1 234 mb"},  // and is not measured again
        {UINT64_MAX, 100, "17 592 186 044 416 mb"}, // no wrap to 0 at the top
    };
    for (const Case &c : cases) {
        measured.clear();
        EXPECT_EQ(FormatSizeText(c.size, width, c.available), c.text) << c.size;
        ASSERT_EQ(measured.size(), 1u) << c.size;
        EXPECT_EQ(measured[0], FormatGroupedNumber(c.size));
    }
}

// FileTimeDiffMinutes(a, b) gives a minus b in minutes, counted by the minute boundaries between
// the two times rather than by elapsed seconds. The result is limited to the range -720 to 840.
// For example, base+89 s against base+30 s is only 59 seconds apart but crosses one boundary, so
// the result is 1.
TEST(DisplayTextsTest, MinuteDifferences)
{
    const FileTime minute = kFileTimeUnitsPerMinute;
    const FileTime second = kFileTimeUnitsPerSecond;
    const FileTime base = Utc(2024, 5, 1, 12, 0, 0);
    struct Case
    {
        const char *what;
        FileTime a, b;
        int minutes;
    };
    const std::vector<Case> cases = {
        {"same time", base, base, 0},
        {"59 s inside one minute", base + 59 * second, base, 0},
        {"59 s across a minute boundary", base + 30 * second + 59 * second, base + 30 * second, 1},
        {"59 s across, the other way", base + 30 * second, base + 89 * second, -1},
        {"one hour", base + 60 * minute, base, 60},
        {"exactly 12 hours", base + 720 * minute, base, 720},
        {"more than 12 hours: a zone up to 14 hours", base + 780 * minute, base, 780},
        {"exactly 14 hours", base + 840 * minute, base, 840},
        {"more than 14 hours", base + 841 * minute, base, 840},
        {"more than 12 hours behind", base, base + 10000 * minute, -720},
        {"whole range", UINT64_MAX, 0, 840},
        {"whole range behind", 0, UINT64_MAX, -720},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FileTimeDiffMinutes(c.a, c.b), c.minutes) << c.what;
}

TEST(DisplayTextsTest, OffsetTexts)
{
    struct Case
    {
        int minutes;
        const char *gmt;
        const char *plain;
    };
    // The sign is taken from the total minutes, not from the hours, so -30 shows as "-00:30".
    // INT_MIN works out as 2147483648 minutes, which is 35791394 hours and 8 minutes.
    const std::vector<Case> cases = {
        {0, "GMT+00:00", "+00:00"}, // zero is never "-00:00"
        {-90, "GMT-01:30", "-01:30"},
        {-30, "GMT-00:30", "-00:30"}, // under an hour keeps its sign
        {330, "GMT+05:30", "+05:30"},
        {-720, "GMT-12:00", "-12:00"},
        {840, "GMT+14:00", "+14:00"},
        {6000, "GMT+100:00", "+100:00"}, // more hours than two digits
        {INT_MIN, "GMT-35791394:08", "-35791394:08"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatGmtOffset(c.minutes), c.gmt) << c.minutes;
        EXPECT_EQ(FormatOffset(c.minutes), c.plain) << c.minutes;
    }
}

} // namespace
