#pragma once

// The listing formats the client reads, written in the pattern language of ListingGrammar.h:
// the LIST formats (EPLF, "ls -l", DOS/IIS) tried in that order, and the MLSD fact list; the
// month-name and am/pm tables; and the rule that turns matched date fields into a file time.

#include "base/FileTime.h"
#include "ftp/FTPException.h"
#include "ftp/ListingGrammar.h"

#include <cstdint>
#include <string_view>

namespace mirsand {

// Built on first use (before any listing can run) and never changed afterwards.
const ListingGrammarSet &ListingGrammars();
const ListingGrammarSet &MlsdGrammar();

// Month number 1..12 of three letters in any case ("jan".."dec"), 0 when not a month.
int LookupMonthName(std::string_view threeLetters);
// 1 for "am", 2 for "pm" in any case, 0 otherwise.
int LookupAmPmMarker(std::string_view twoLetters);

// How exact a listed time is.
inline constexpr int32_t kPrecisionSeconds = 0;
inline constexpr int32_t kPrecisionMinutes = 1;
inline constexpr int32_t kPrecisionDate = 2;

struct ListingTime
{
    // The session error of a failure (38 no month, 39 no day, 40 bad hour, 42 no such date),
    // 0 on success.
    SessionErrorCode errorCode = 0;
    FileTime time = 0;
    int32_t precision = kPrecisionDate;
};

// The listing time of a file from its matched fields. listingClock is the local wall-clock time
// at which the listing started, as a file time (see ListingClockNow); an entry without a year
// takes that year, or the year before when the date would otherwise lie more than a day ahead
// of the clock (as "ls" drops the year only for recent entries). The listed wall-clock time is
// kept as if it were UTC; the server's zone is applied elsewhere.
ListingTime ListingTimeFromFields(const ListParseResult &fields, FileTime listingClock);

// The local wall-clock time now, as a file time (the local calendar fields taken as UTC).
FileTime ListingClockNow();

} // namespace mirsand
