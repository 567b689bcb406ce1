/*
 * Formats the texts that panels and dialogs show: dates and times from the user's pictures,
 * grouped sizes with a mebibyte fallback, and signed minute offsets. Both picture formatters share
 * ApplyPicture, which splits a picture into quoted text, literal characters and letter runs. It
 * hands each run to a per-format callback that appends the field through AppendNumber or
 * AppendName.
 */
#include "ui/model/controls/DisplayTexts.h"

#include "base/PrintableText.h"
#include "engine/common/KeywordTables.h"
#include "engine/server/ServerTime.h"

#include <algorithm>

namespace mirsand {
namespace {

constexpr std::string_view kMonthNames[] = {"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
constexpr std::string_view kDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};

// ddd and MMM are the first three letters of the name, dddd and MMMM the whole name.
void AppendName(std::string &out, std::string_view name, int run)
{
    // Run 3 gives the abbreviation; any longer run, even ddddd, gives the whole name.
    out += run == 3 ? name.substr(0, 3) : name;
}

// The pictures are a dozen characters, formatted by the thousand while a panel paints: no
// streams, no printf, one string.
void AppendNumber(std::string &out, int64_t value, int minDigits)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    // Digits are collected backwards, then zeros pad up to minDigits without ever cutting: 7 with
    // 2 gives "07", 123 with 2 gives "123".
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < minDigits; ++i)
        out += '0';
    while (n > 0)
        out += digits[--n];
}

// 0 = Sunday.
int DayOfWeek(const CalendarTime &time)
{
    // The double modulo keeps day counts before the epoch in 0..6: days -5 gives ((-1) % 7 + 7) %
    // 7 = 6, Saturday.
    const int64_t days = DaysFromCivil(time.year, time.month, time.day);
    // 1970-01-01 was a Thursday.
    return static_cast<int>(((days + 4) % 7 + 7) % 7);
}

// Walks a picture: quoted text is copied without its quotes ('' is one quote, inside quotes or
// out); every run of one letter of `letters` goes to emit (letter, run length); anything else
// is copied.
template<class Emit>
std::string ApplyPicture(std::string_view picture, std::string_view letters, Emit emit)
{
    std::string out;
    out.reserve(picture.size() + 8);
    size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        // A doubled quote is a literal quote. A single one opens quoted text, which runs to the
        // next lone quote or, when left open, to the end of the picture.
        if (c == '\'') {
            if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            ++i;
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
            continue;
        }
        if (letters.find(c) == std::string_view::npos) {
            out += c;
            ++i;
            continue;
        }
        // A run takes every repeat of the same letter: "MMM" is one run of 3, "dM" two runs of 1.
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c)
            ++run;
        emit(out, c, static_cast<int>(run));
        i += run;
    }
    return out;
}

int Hour12(int hour)
{
    const int h = hour % 12;
    return h == 0 ? 12 : h;
}

} // namespace

std::string FormatDatePicture(std::string_view picture, const CalendarTime &time)
{
    return ApplyPicture(picture, "dMy", [&time](std::string &out, char letter, int run) {
        switch (letter) {
        case 'd':
            if (run <= 2)
                AppendNumber(out, time.day, run);
            else
                AppendName(out, kDayNames[DayOfWeek(time)], run);
            break;
        case 'M': {
            // Clamped only for the name lookup; the number forms print the month as stored.
            const int month = std::clamp(time.month, 1, 12);
            if (run <= 2)
                AppendNumber(out, time.month, run);
            else
                AppendName(out, kMonthNames[month - 1], run);
            break;
        }
        default: // 'y'
            // y and yy print the last two digits with that minimum width, so a year ending in 05
            // gives 5 and 05. Three or more y give the full year padded to four digits.
            if (run <= 2)
                AppendNumber(out, time.year % 100, run);
            else
                AppendNumber(out, time.year, 4);
            break;
        }
    });
}

std::string FormatTimePicture(std::string_view picture, const CalendarTime &time)
{
    return ApplyPicture(picture, "hHmst", [&time](std::string &out, char letter, int run) {
        // Longer runs pad to two, so hhh prints like hh.
        const int digits = std::min(run, 2);
        switch (letter) {
        case 'h':
            AppendNumber(out, Hour12(time.hour), digits);
            break;
        case 'H':
            AppendNumber(out, time.hour, digits);
            break;
        case 'm':
            AppendNumber(out, time.minute, digits);
            break;
        case 's':
            AppendNumber(out, time.second, digits);
            break;
        default: // 't'
            // Hour 12 and later are P, so noon is PM; t gives one letter, tt both.
            out += time.hour < 12 ? 'A' : 'P';
            if (run >= 2)
                out += 'M';
            break;
        }
    });
}

namespace {

// A file time with its top bit set is past the last instant the calendar names; such a
// time has no text.
constexpr FileTime kLastNamedFileTime = 0x7FFFFFFFFFFFFFFFull;

} // namespace

std::string FormatLocalDate(FileTime time, uint32_t dateFormatId)
{
    // Any value above this has its top bit set and yields an empty text before conversion.
    if (time > kLastNamedFileTime)
        return {};
    return FormatDatePicture(DateFormatById(dateFormatId).picture, FileTimeToLocalCalendar(time));
}

std::string FormatLocalTime(FileTime time, uint32_t timeFormatId)
{
    if (time > kLastNamedFileTime)
        return {};
    return FormatTimePicture(TimeFormatById(timeFormatId).picture, FileTimeToLocalCalendar(time));
}

std::string FormatGroupedNumber(uint64_t number)
{
    char digits[20];
    int n = 0;
    // Digits are reversed, then a blank goes in whenever the count still to write is a multiple of
    // three: 1234567 gives "1 234 567".
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    std::string out;
    out.reserve(n + n / 3);
    while (n > 0) {
        out += digits[--n];
        if (n > 0 && n % 3 == 0)
            out += ' ';
    }
    return out;
}

std::string FormatSizeText(uint64_t size, const TextWidthFunction &textWidth, int availableWidth)
{
    std::string text = FormatGroupedNumber(size);
    // Only the grouped text is measured; the mebibyte text is returned even if it also overflows.
    // For example, 1 572 864 bytes is 1 MiB with remainder 0x80000, exactly half, so it shows "2
    // mb".
    if (textWidth(text) <= availableWidth)
        return text;
    // (size + half a mebibyte) >> 20 without the sum, which wraps to 0 mb for the largest
    // sizes.
    const uint64_t mebibytes = (size >> 20) + ((size & 0xFFFFF) >= 0x80000 ? 1 : 0);
    text = FormatGroupedNumber(mebibytes);
    text += " mb";
    return text;
}

int FileTimeDiffMinutes(FileTime a, FileTime b)
{
    return ClampOffsetMinutes(ProbeDifferenceMinutes(a, b));
}

namespace {

std::string FormatSignedHoursMinutes(int minutes)
{
    const int64_t value = minutes; // -INT_MIN does not fit an int
    // Division truncates toward zero, so rest has the sign of value and both print as magnitudes.
    // -90 gives hours -1 and rest -30, "-01:30"; 330 gives "+05:30".
    const int64_t hours = value / 60;
    const int64_t rest = value - hours * 60;
    std::string out;
    out += value < 0 ? '-' : '+';
    AppendNumber(out, hours < 0 ? -hours : hours, 2);
    out += ':';
    AppendNumber(out, rest < 0 ? -rest : rest, 2);
    return out;
}

} // namespace

std::string FormatGmtOffset(int minutes)
{
    return "GMT" + FormatSignedHoursMinutes(minutes);
}

std::string FormatOffset(int minutes)
{
    return FormatSignedHoursMinutes(minutes);
}

std::string MessageText(std::string_view text)
{
    return PrintableText(text);
}

} // namespace mirsand
