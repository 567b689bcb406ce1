/*
 * Converts between file times (100 ns units since 1601 UTC), calendar fields and Unix seconds.
 * Calendar input is first checked by IsValidCalendarTime, then turned into days since 1970 by
 * DaysFromCivil; the reverse path splits a file time into days and seconds and hands the days to
 * CivilFromDays. FileTimeToLocalCalendar uses the system's local zone and falls back to the UTC
 * conversion.
 */
#include "base/FileTime.h"

#include <chrono>
#include <ctime>

namespace mirsand {

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month yields 0 days, so IsValidCalendarTime refuses every day of it.
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidCalendarTime(const CalendarTime &t)
{
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= DaysInMonth(t.year, t.month) &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
           t.second <= 59 && t.millisecond >= 0 && t.millisecond <= 999;
}

// Howard Hinnant's days_from_civil / civil_from_days.
int64_t DaysFromCivil(int year, int month, int day)
{
    // Years are counted from March, so the leap day ends the year: January 2000 becomes month 10
    // of 1999. Check: 1970-01-01 gives y=1969, era=4, yoe=369, doy=306, doe=135080, and
    // 4*146097+135080-719468 = 0.
    const int64_t y = static_cast<int64_t>(year) - (month <= 2 ? 1 : 0);
    // Subtracting 399 makes the division round down for negative years, not toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t days, int &year, int &month, int &day)
{
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

bool CalendarToFileTime(const CalendarTime &t, FileTime &result)
{
    // A year before 1601 would give negative seconds, which the unsigned FileTime cannot hold.
    if (!IsValidCalendarTime(t) || t.year < kFirstFileTimeYear)
        return false;
    const int64_t seconds =
        (DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second) +
        kSecondsFrom1601To1970;
    result = static_cast<FileTime>(seconds) * kFileTimeUnitsPerSecond +
             static_cast<FileTime>(t.millisecond) * 10000;
    return true;
}

CalendarTime FileTimeToCalendar(FileTime time)
{
    const int64_t totalSeconds =
        static_cast<int64_t>(time / kFileTimeUnitsPerSecond) - kSecondsFrom1601To1970;
    int64_t days = totalSeconds / 86400;
    int64_t rest = totalSeconds % 86400;
    // Division truncates toward zero, so times before 1970 need this: -1 s gives rest 86399 on day
    // -1, i.e. 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CalendarTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    // One millisecond is 10000 units of 100 ns.
    t.millisecond = static_cast<int>(time % kFileTimeUnitsPerSecond / 10000);
    return t;
}

FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds)
{
    return static_cast<FileTime>(seconds + kSecondsFrom1601To1970) * kFileTimeUnitsPerSecond +
           static_cast<FileTime>(nanoseconds / 100);
}

CalendarTime FileTimeToLocalCalendar(FileTime time)
{
    const int64_t unixSeconds =
        static_cast<int64_t>(time / kFileTimeUnitsPerSecond) - kSecondsFrom1601To1970;
    const time_t value = static_cast<time_t>(unixSeconds);
    struct tm local = {};
    CalendarTime t;
    // When localtime_r fails, the fields are given in UTC instead.
    if (localtime_r(&value, &local) == nullptr)
        return FileTimeToCalendar(time);
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    // A leap second (60) is held at 59 to stay in CalendarTime's range.
    t.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    t.millisecond = static_cast<int>(time % kFileTimeUnitsPerSecond / 10000);
    return t;
}

FileTime CurrentFileTime()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    return FileTimeFromUnix(ns / 1000000000, ns % 1000000000);
}

} // namespace mirsand
