// The listing grammars' date fields and the rule that turns them into a time and a precision.

#include "ListingTestSupport.h"

#include "ftp/ListingGrammars.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using namespace mirsand;
using namespace mirsand::test;

namespace {

// Builds the FileTime of a calendar date at noon unless told otherwise, so Clock(2023, 6, 1) is
// noon on June 1; if CalendarToFileTime refuses the date, the EXPECT_TRUE fails and 0 is returned.
FileTime Clock(int year, int month, int day, int hour = 12, int minute = 0)
{
    FileTime time = 0;
    EXPECT_TRUE(CalendarToFileTime(CalendarTime{year, month, day, hour, minute, 0, 0}, time));
    return time;
}

// Adds seconds and milliseconds in 100-ns ticks (10,000,000 a second, 10,000 a millisecond) onto
// Clock's minute, so Wall(2024, 1, 31, 23, 59, 59, 250) is a quarter second past 23:59:59.
FileTime Wall(int year, int month, int day, int hour, int minute, int second, int ms = 0)
{
    return Clock(year, month, day, hour, minute) + static_cast<FileTime>(second) * 10000000 +
           static_cast<FileTime>(ms) * 10000;
}

TEST(ListingTimeTest, FieldsToTimeAndPrecision)
{
    struct Case
    {
        const char *what;
        std::string line; // matched with the LIST grammars, or MLSD when it has "type="
        // The "now" handed to ListingTimeFromFields; a date listed without a year takes its year
        // from it.
        FileTime clock;
        // 0 is success, and only then are time and precision compared; the other codes are taken
        // as they stand.
        SessionErrorCode error;
        FileTime time;
        // As the cases show, seconds give 0, a time of day to the minute gives 1, and a year in
        // place of the time (a date alone) gives 2.
        int32_t precision;
    };
    // Noon on June 1 2023: "Jun 2 12:00" is exactly a day ahead and stays in 2023, while "Jun 2
    // 12:01" is a day and a minute ahead and falls back to 2022.
    const FileTime jun2023 = Clock(2023, 6, 1);
    const std::vector<Case> cases = {
        {"unix, time of day: this year", "-rw-r--r-- 1 ftp ftp 1234 Jan 15 12:34 a", jun2023, 0,
         Wall(2023, 1, 15, 12, 34, 0), 1},
        {"unix, year", "-rw-r--r-- 1 ftp ftp 1234 Jan 15  2019 a", jun2023, 0,
         Wall(2019, 1, 15, 0, 0, 0), 2},
        {"unix, seconds", "-rw-r--r-- 1 ftp ftp 1234 Jan 15 12:34:56 a", jun2023, 0,
         Wall(2023, 1, 15, 12, 34, 56), 0},
        {"unix, no group column", "-rw-r--r-- 1 ftp 1234 Jan 15 12:34 a", jun2023, 0,
         Wall(2023, 1, 15, 12, 34, 0), 1},
        {"unix, month in capitals", "-rw-r--r-- 1 ftp ftp 1 MAY 5 2020 a", jun2023, 0,
         Wall(2020, 5, 5, 0, 0, 0), 2},
        {"unix, February 29 of a leap year", "-rw-r--r-- 1 ftp ftp 1 Feb 29 2024 a", jun2023, 0,
         Wall(2024, 2, 29, 0, 0, 0), 2},
        {"unix, February 29 that passed in a common year", "-rw-r--r-- 1 ftp ftp 1 Feb 29 10:00 a",
         jun2023, 42, 0, 0},
        {"unix, February 30", "-rw-r--r-- 1 ftp ftp 1 Feb 30 2024 a", jun2023, 42, 0, 0},
        {"unix, April 31", "-rw-r--r-- 1 ftp ftp 1 Apr 31 2024 a", jun2023, 42, 0, 0},
        // Without a year, a date that lies more than a day ahead is last year's ("ls" shows
        // the year for anything older than about six months).
        {"unix, December listed in January", "-rw-r--r-- 1 ftp ftp 1 Dec 30 23:00 a",
         Clock(2025, 1, 5), 0, Wall(2024, 12, 30, 23, 0, 0), 1},
        {"unix, a few hours ahead (another zone)", "-rw-r--r-- 1 ftp ftp 1 Jun 1 20:00 a", jun2023,
         0, Wall(2023, 6, 1, 20, 0, 0), 1},
        {"unix, exactly one day ahead", "-rw-r--r-- 1 ftp ftp 1 Jun 2 12:00 a", jun2023, 0,
         Wall(2023, 6, 2, 12, 0, 0), 1},
        {"unix, a day and a minute ahead", "-rw-r--r-- 1 ftp ftp 1 Jun 2 12:01 a", jun2023, 0,
         Wall(2022, 6, 2, 12, 1, 0), 1},
        {"unix, February 29 ahead, from a leap year before",
         "-rw-r--r-- 1 ftp ftp 1 Feb 29 10:00 a", Clock(2025, 1, 10), 0,
         Wall(2024, 2, 29, 10, 0, 0), 1},
        {"unix, February 29 ahead, last year common too", "-rw-r--r-- 1 ftp ftp 1 Feb 29 10:00 a",
         Clock(2026, 1, 10), 42, 0, 0},
        {"dos, pm", "01-15-19  12:34PM  1234 a", jun2023, 0, Wall(2019, 1, 15, 12, 34, 0), 1},
        {"dos, 12 am is midnight", "01-15-19  12:34AM  1234 a", jun2023, 0,
         Wall(2019, 1, 15, 0, 34, 0), 1},
        {"dos, 1 pm", "01-15-19  01:34PM  1234 a", jun2023, 0, Wall(2019, 1, 15, 13, 34, 0), 1},
        {"dos, 11 am", "01-15-19  11:34AM  1234 a", jun2023, 0, Wall(2019, 1, 15, 11, 34, 0), 1},
        {"dos, 13 pm", "01-15-19  13:34PM  1234 a", jun2023, 40, 0, 0},
        {"dos, 0 am", "01-15-19  00:34AM  1234 a", jun2023, 40, 0, 0},
        {"dos, 24-hour clock", "01-15-2019  13:34  1234 a", jun2023, 0,
         Wall(2019, 1, 15, 13, 34, 0), 1},
        {"dos, seconds", "01-15-2019  13:34:56  1234 a", jun2023, 0, Wall(2019, 1, 15, 13, 34, 56),
         0},
        {"dos, seconds and pm", "01-15-2019  01:34:56pm  1234 a", jun2023, 0,
         Wall(2019, 1, 15, 13, 34, 56), 0},
        {"dos, year 50 is 1950", "01-15-50  01:34PM  1234 a", jun2023, 0,
         Wall(1950, 1, 15, 13, 34, 0), 1},
        {"dos, February 30", "02-30-19  01:34PM  1234 a", jun2023, 42, 0, 0},
        {"eplf, Unix seconds", "+r,s280,m825718503,\ta", jun2023, 0, Wall(1996, 3, 1, 22, 15, 3),
         0},
        {"mlsd, fraction", "type=file;size=1;modify=20240131235959.25; a", jun2023, 0,
         Wall(2024, 1, 31, 23, 59, 59, 250), 0},
        {"mlsd, no fraction", "type=file;size=1;modify=20240131235959; a", jun2023, 0,
         Wall(2024, 1, 31, 23, 59, 59), 0},
        {"mlsd, February 29 of a common year", "type=file;size=1;modify=20230229000000; a", jun2023,
         42, 0, 0},
        {"mlsd, no modify fact", "type=file;size=1; a", jun2023, 38, 0, 0},
        {"eplf, no time", "+r,s280,\ta", jun2023, 38, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.line);
        // A line with "type=" is read with the MLSD grammar alone; every other line is tried
        // against all the LIST grammars.
        const bool mlsd = c.line.find("type=") != std::string::npos;
        const auto fields = MatchListingLine(mlsd ? MlsdGrammar() : ListingGrammars(), c.line);
        // Every line, the failing ones too, must match a grammar, so each error code comes from
        // the time rule and not from the match; an unmatched line stops the whole test.
        ASSERT_TRUE(fields);
        const ListingTime time = ListingTimeFromFields(*fields, c.clock);
        EXPECT_EQ(time.errorCode, c.error);
        if (c.error == 0) {
            // On a mismatch, FormatFTPTime prints the wrong value as a readable time.
            EXPECT_EQ(time.time, c.time) << FormatFTPTime(time.time);
            EXPECT_EQ(time.precision, c.precision);
        }
    }
}

TEST(ListingTimeTest, FieldsNoGrammarLeavesOut)
{
    // No grammar matches a month without a day or an hour without a minute; the rule still
    // answers for them.
    ListParseResult fields;
    fields.f = true;
    fields.month = 3;
    // A month with no day is refused with code 39.
    EXPECT_EQ(ListingTimeFromFields(fields, Clock(2023, 6, 1)).errorCode, 39);
    fields.day = 4;
    fields.hour = 5;
    // With a day and an hour but no minute, the hour is dropped: the result is midnight of March 4
    // in the clock's year, 2023, with date-only precision 2.
    const ListingTime time = ListingTimeFromFields(fields, Clock(2023, 6, 1));
    EXPECT_EQ(time.errorCode, 0);
    EXPECT_EQ(time.time, Wall(2023, 3, 4, 0, 0, 0));
    EXPECT_EQ(time.precision, 2);
}

TEST(ListingTimeTest, LookupTables)
{
    const char *const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(LookupMonthName(months[i]), i + 1);
        std::string upper = months[i];
        for (char &ch : upper)
            ch = static_cast<char>(ch - 'a' + 'A');
        EXPECT_EQ(LookupMonthName(upper), i + 1);
    }
    // Only an exact name matches: a trailing blank gives 0, as does a spelling with non-ASCII
    // bytes.
    EXPECT_EQ(LookupMonthName("jun "), 0);
    EXPECT_EQ(LookupMonthName("j\xc3\xa4n"), 0);
    // The markers match in any letter case, AM giving 1 and PM 2; anything else, such as "a.",
    // gives 0.
    EXPECT_EQ(LookupAmPmMarker("Am"), 1);
    EXPECT_EQ(LookupAmPmMarker("pM"), 2);
    EXPECT_EQ(LookupAmPmMarker("a."), 0);
}

TEST(ListingTimeTest, ListingClockIsTheLocalWallClock)
{
    // Nine hours east of UTC, the clock reads nine hours more than UTC.
    const char *const savedZone = std::getenv("TZ");
    // A later setenv may overwrite the string getenv returned, so the old value is copied before
    // TZ is changed.
    const std::string saved = savedZone ? savedZone : "";
    setenv("TZ", "XST-9", 1);
    // tzset makes the C library reread TZ; it runs again after the restore so that later tests see
    // the original zone.
    tzset();
    // Two UTC readings taken on either side bound the instant ListingClockNow read, without
    // knowing it exactly.
    const FileTime before = CurrentFileTime();
    const FileTime clock = ListingClockNow();
    const FileTime after = CurrentFileTime();
    if (savedZone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    const FileTime nineHours = 9ull * 3600 * 10000000;
    // One second (10,000,000 ticks) of slack on each side of the nine-hour shift lets the reading
    // land slightly outside the bracket.
    EXPECT_GE(clock, before + nineHours - 10000000);
    EXPECT_LE(clock, after + nineHours + 10000000);
}

} // namespace
