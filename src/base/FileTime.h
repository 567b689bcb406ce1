#pragma once

// File times: 64-bit counts of 100 ns since 1601-01-01 00:00 UTC; 0 means "no time known".
// Calendar arithmetic is our own (days from civil), so an impossible date such as
// February 30 is refused instead of being normalised into March.

#include <cstdint>

namespace mirsand {

using FileTime = uint64_t;

inline constexpr uint64_t kFileTimeUnitsPerSecond = 10000000ull;
inline constexpr uint64_t kFileTimeUnitsPerMinute = 600000000ull;
// The first year a file time holds.
inline constexpr int kFirstFileTimeYear = 1601;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kSecondsFrom1601To1970 = 11644473600ll;

struct CalendarTime
{
    int year = 1601;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;   // 0..23
    int minute = 0; // 0..59
    int second = 0; // 0..59
    int millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
// True when the fields name a real instant (every field in range, the day in its month).
bool IsValidCalendarTime(const CalendarTime &time);

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int &year, int &month, int &day);

// Calendar fields taken as UTC -> file time. False for invalid fields or a date before 1601.
bool CalendarToFileTime(const CalendarTime &time, FileTime &result);
CalendarTime FileTimeToCalendar(FileTime time);

FileTime FileTimeFromUnix(int64_t seconds, int64_t nanoseconds);

// Local time of this machine (localtime_r), for display and for listings in the server's zone.
CalendarTime FileTimeToLocalCalendar(FileTime time);
// Current time as a file time.
FileTime CurrentFileTime();

} // namespace mirsand
