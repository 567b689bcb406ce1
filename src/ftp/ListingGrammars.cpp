#include "ftp/ListingGrammars.h"

#include "ftp/SessionErrorTable.h"

#include <array>
#include <utility>

namespace mirsand {

namespace {

// The rules, one alternative per line where a rule has many ("\t" is a tab character).
// clang-format off

// EPLF: "+i8388621.48594,m825718503,r,s280,\tdjb.html" (facts, a tab, the name).
const ListingGrammar kEplfGrammar{.rules = {
    "/+1",
    "/\tN^/rf/,1^//d/,1^/sL/,1^/mT/,1^>,1",
}};

// "ls -l": "-rw-r--r--   1 ftp      ftp          1234 Jan 15 12:34 notes.txt",
// "drwxr-xr-x 2 owner 4096 Mar  3  2019 old" (no group column),
// "lrwxrwxrwx 1 ftp ftp 6 Jan 15 12:34:56 link -> target" (time with seconds).
// The time or year is followed by one blank, and the name by what is left: vsftpd, proftpd,
// pure-ftpd and pyftpdlib all list " two.txt" as "... Jan 15 12:34  two.txt" (the year stands
// right-aligned, " 2019", so the name begins at the same place either way).
const ListingGrammar kUnixGrammar{.rules = {
    "1 _ _ 2 D 3N",
    "/-f_^/-f^/dd_^/dd^/ll_^/ll",
    "_ L M^L M",
    "Y/ ^h/:m/ ^h/:m/:s/ ",
}, .linkNameCarriesTarget = true};

// DOS/IIS: "01-15-19  12:34PM       <DIR>          wwwroot",
//          "01-15-2019  13:04:05         1234 notes.txt".
// The name begins one blank after the size, or ten after "<DIR>" (IIS puts every name in the
// same column), so a name may begin with blanks; a directory tag followed by fewer blanks is
// still read, its name without them.
const ListingGrammar kDosGrammar{.rules = {
    "W/-D/-Y h/:m12N",
    " ^t ^/:s ^/:st ",
    "/<d_/ / / / / / / / / / ^/<d_ ^Lf/ ",
}};

// MLSD: "modify=20240115123456.789;perm=r;size=1234;type=file;unique=801U2; notes.txt".
// Besides "type=OS.unix=slink:" the rule takes the other ways servers mark a symbolic link,
// "type=OS.unix=symlink" and "type=OS.unix=slink:/the/target", which the catch-all at the end
// would otherwise skip like unknown facts, leaving the entry without a type. Any other type
// ("type=unknown" for a FIFO or a socket, "type=OS.unix=chr-..." for a device) marks an entry of
// another kind, which the program knows by its name alone and leaves as it is.
const ListingGrammar kMlsdGrammar{.rules = {
    "/ N"
    "^/t/y/p/e/=/f/i/l/e/;f0"
    "^/t/y/p/e/=/d/i/r/;d0"
    "^/t/y/p/e/=/p/d/i/r/;p0"
    "^/t/y/p/e/=/c/d/i/r/;c0"
    "^/t/y/p/e/=/O/S/./u/n/i/x/=/s/l/i/n/k/:/;l0"
    "^/t/y/p/e/=/O/S/./u/n/i/x/=/s/y/m/l/i/n/k/;l0"
    "^/t/y/p/e/=/O/S/./u/n/i/x/=/s/l/i/n/k/:>;l0"
    "^/t/y/p/e/=>;o0"
    "^/m/o/d/i/f/y/=Q/;0"
    "^/s/i/z/e/=L/;0"
    "^>=>;0",
}};

// clang-format on

constexpr std::array<std::pair<std::string_view, int>, 12> kMonthNames{{
    {"jan", 1},
    {"feb", 2},
    {"mar", 3},
    {"apr", 4},
    {"may", 5},
    {"jun", 6},
    {"jul", 7},
    {"aug", 8},
    {"sep", 9},
    {"oct", 10},
    {"nov", 11},
    {"dec", 12},
}};

constexpr std::array<std::pair<std::string_view, int>, 2> kAmPmMarkers{{
    {"am", 1},
    {"pm", 2},
}};

template<size_t N>
int LookupLowerCased(const std::array<std::pair<std::string_view, int>, N> &table,
                     std::string_view text)
{
    std::string lowered(text);
    for (char &c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    for (const auto &[word, value] : table) {
        if (word == lowered)
            return value;
    }
    return 0;
}

// Seconds since 1970 of calendar fields, by arithmetic alone: February 29 of a common year
// counts as March 1, which is all the comparison with the listing clock needs.
int64_t UncheckedSeconds(int year, int month, int day, int hour, int minute)
{
    return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60;
}

} // namespace

const ListingGrammarSet &ListingGrammars()
{
    static const ListingGrammarSet grammars{kEplfGrammar, kUnixGrammar, kDosGrammar};
    return grammars;
}

const ListingGrammarSet &MlsdGrammar()
{
    static const ListingGrammarSet grammars{kMlsdGrammar};
    return grammars;
}

int LookupMonthName(std::string_view threeLetters)
{
    return LookupLowerCased(kMonthNames, threeLetters);
}

int LookupAmPmMarker(std::string_view twoLetters)
{
    return LookupLowerCased(kAmPmMarkers, twoLetters);
}

ListingTime ListingTimeFromFields(const ListParseResult &fields, FileTime listingClock)
{
    ListingTime result;
    if (fields.fileTime != 0) {
        result.time = fields.fileTime;
        result.precision = kPrecisionSeconds;
        return result;
    }
    if (fields.month < 0) {
        result.errorCode = kSessionListUndefinedMonth;
        return result;
    }
    if (fields.day < 0) {
        result.errorCode = kSessionListUndefinedDay;
        return result;
    }

    CalendarTime when;
    when.month = fields.month;
    when.day = fields.day;
    when.hour = 0;
    when.minute = 0;
    when.second = 0;
    when.millisecond = 0;
    int32_t precision = kPrecisionDate;
    if (fields.hour >= 0 && fields.minute >= 0) {
        int hour = fields.hour;
        if (fields.amPm != 0) {
            if (hour < 1 || hour > 12) {
                result.errorCode = kSessionListIllegalHour;
                return result;
            }
            if (fields.amPm == 1 && hour == 12)
                hour = 0;
            else if (fields.amPm == 2 && hour != 12)
                hour += 12;
        }
        when.hour = hour;
        when.minute = fields.minute;
        precision = kPrecisionMinutes;
        if (fields.second >= 0) {
            when.second = fields.second;
            precision = kPrecisionSeconds;
            if (fields.milliseconds >= 0)
                when.millisecond = fields.milliseconds;
        }
    }

    if (fields.year >= 0) {
        when.year = fields.year;
    } else {
        const CalendarTime clock = FileTimeToCalendar(listingClock);
        when.year = clock.year;
        const int64_t clockSeconds =
            UncheckedSeconds(clock.year, clock.month, clock.day, clock.hour, clock.minute);
        const int64_t entrySeconds =
            UncheckedSeconds(when.year, when.month, when.day, when.hour, when.minute);
        if (entrySeconds - clockSeconds > 86400)
            when.year -= 1;
    }

    FileTime time = 0;
    if (!CalendarToFileTime(when, time)) {
        result.errorCode = kSessionListIllegalFileTime;
        return result;
    }
    result.time = time;
    result.precision = precision;
    return result;
}

FileTime ListingClockNow()
{
    FileTime clock = 0;
    if (!CalendarToFileTime(FileTimeToLocalCalendar(CurrentFileTime()), clock))
        clock = CurrentFileTime();
    return clock;
}

} // namespace mirsand
