/*
 * Converts between UTF-8 program text and server bytes in UTF-8 or Windows-1252, and holds small
 * formatting, trimming and FTP time helpers. DecodeUtf8 is the single validating decoder: the
 * conversions, IsValidUtf8 and TrimWString walk text through it, and AppendUtf8 encodes code
 * points back. Windows-1252 goes through one 32-entry table for bytes 0x80..0x9F, read in both
 * directions. ParseFTPTime and FormatFTPTime go through the FileTime calendar conversions.
 */
#include "base/TextHelpers.h"

#include "base/FileTime.h"

#include <cstdarg>
#include <cstdio>
#include <system_error>
#include <vector>

namespace mirsand {
namespace {

// Windows-1252 bytes 0x80..0x9F; the five bytes Windows leaves undefined (81 8D 8F 90 9D)
// map to the code points of the same value, as Windows does. Every other byte is Latin-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98..9F
};

char32_t Cp1252ToCodePoint(unsigned char byte)
{
    // Bytes outside 0x80..0x9F equal their Latin-1 code point, so only that range needs the table;
    // byte 0x80 gives U+20AC.
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}

// Returns the Windows-1252 byte for a code point, or '?' when it has none.
char CodePointToCp1252(char32_t cp)
{
    // Code points 0..0x7F and 0xA0..0xFF are the byte itself; 0x80..0x9F fall to the table search,
    // so U+0081 finds its own entry while U+0085, absent from the table, becomes '?'.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<char>(cp);
    // Linear search over all 32 entries; code points above 0xFF, such as U+20AC, find their byte
    // here (0x80).
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == cp)
            return static_cast<char>(0x80 + i);
    }
    return '?';
}

bool IsUnicodeWhiteSpace(char32_t cp)
{
    switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        // Besides the listed code points, U+2000..U+200A (the en quad to hair space range) are
        // white space.
        return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool IsAsciiWhiteSpace(unsigned char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Formats into a 4096-byte stack buffer first; vsnprintf returns the length the whole text needs,
// so a longer result is formatted again into a buffer of exactly that length plus the terminator.
std::string VFormat(const char *format, va_list args)
{
    va_list copy;
    // The first pass consumes a copy, leaving args unread for the second pass.
    va_copy(copy, args);
    char buffer[4096];
    const int length = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length < 0)
        return {};
    // A length of exactly 4096 means the text was cut to make room for the terminator, so only a
    // strictly smaller length fits.
    if (static_cast<size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<size_t>(length));
    std::vector<char> large(static_cast<size_t>(length) + 1);
    // A second pass that gives another length than the first counts as a format error and yields
    // "".
    if (std::vsnprintf(large.data(), large.size(), format, args) != length)
        return {};
    return std::string(large.data(), static_cast<size_t>(length));
}

} // namespace

// Requires pos < text.size(): the lead byte is read unchecked. The lead byte fixes the length and
// the smallest value that length may encode; for E2 82 AC, cp starts at 0x2, becomes 0x82, then
// 0x20AC, which is at least 0x800 and is accepted with pos advanced by 3.
bool DecodeUtf8(std::string_view text, size_t &pos, char32_t &codePoint)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        codePoint = lead;
        ++pos;
        return true;
    }
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    // Leads C0 and C1 could only start overlong two-byte forms, so they join F5..FF and stray
    // continuation bytes in the failing branch.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, cp = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, cp = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, cp = lead & 0x07, minimum = 0x10000;
    } else {
        ++pos;
        return false;
    }
    // A sequence cut off by the end of the text fails after one byte, so the caller goes on at the
    // next byte.
    if (pos + length > text.size()) {
        ++pos;
        return false;
    }
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return false;
        }
        cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return false;
    }
    codePoint = cp;
    pos += length;
    return true;
}

// Writes one to four bytes chosen by the code point's range; U+00E9 gives C3 A9.
void AppendUtf8(std::string &out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Stops at the first byte DecodeUtf8 rejects; an empty text is valid.
bool IsValidUtf8(std::string_view text)
{
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size()) {
        if (!DecodeUtf8(text, pos, cp))
            return false;
    }
    return true;
}

std::string MultiByteToWString(std::string_view text, unsigned codePage)
{
    std::string out;
    // The input size is only a lower bound: a Windows-1252 byte above 0x7F grows to two or three
    // UTF-8 bytes.
    out.reserve(text.size());
    if (codePage == kUtf8CodePage) {
        size_t pos = 0;
        char32_t cp = 0;
        while (pos < text.size()) {
            // A rejected sequence advances one byte, so each bad byte becomes one U+FFFD, written
            // as EF BF BD.
            AppendUtf8(out, DecodeUtf8(text, pos, cp) ? cp : U'\uFFFD');
        }
    } else if (codePage == kAnsiCodePage) {
        for (char c : text)
            AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string WStringToMultiByte(std::string_view text, unsigned codePage)
{
    if (codePage == kUtf8CodePage)
        return std::string(text);
    std::string out;
    if (codePage != kAnsiCodePage)
        return out;
    // Each decoded code point or rejected byte yields exactly one output byte, so the output never
    // outgrows the input.
    out.reserve(text.size());
    size_t pos = 0;
    char32_t cp = 0;
    while (pos < text.size())
        out += DecodeUtf8(text, pos, cp) ? CodePointToCp1252(cp) : '?';
    return out;
}

std::string ToWide(std::string_view text, TextEncoding encoding)
{
    // Any encoding value other than the two constants gives an empty string.
    switch (encoding) {
    case kEncodingAnsi:
        return MultiByteToWString(text, kAnsiCodePage);
    case kEncodingUtf8:
        return MultiByteToWString(text, kUtf8CodePage);
    default:
        return {};
    }
}

std::string ToMultiByte(std::string_view text, TextEncoding encoding)
{
    switch (encoding) {
    case kEncodingAnsi:
        return WStringToMultiByte(text, kAnsiCodePage);
    case kEncodingUtf8:
        return WStringToMultiByte(text, kUtf8CodePage);
    default:
        return {};
    }
}

std::string ToAnsi(std::string_view text)
{
    return WStringToMultiByte(text, kAnsiCodePage);
}

std::string ToUtf8(std::string_view text)
{
    return WStringToMultiByte(text, kUtf8CodePage);
}

// FormatWString below takes the same path through VFormat and returns the same UTF-8 std::string.
std::string FormatString(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string FormatWString(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = VFormat(format, args);
    va_end(args);
    return result;
}

std::string TrimString(std::string_view text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsAsciiWhiteSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && IsAsciiWhiteSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// A byte that fails to decode stops the leading scan and counts as non-blank, so invalid bytes are
// always kept.
std::string TrimWString(std::string_view text)
{
    size_t begin = 0;
    while (begin < text.size()) {
        size_t next = begin;
        char32_t cp = 0;
        if (!DecodeUtf8(text, next, cp) || !IsUnicodeWhiteSpace(cp))
            break;
        begin = next;
    }
    // Walk forward remembering where the last non-blank code point ends, so the end is
    // found without decoding UTF-8 backwards.
    size_t end = begin;
    size_t pos = begin;
    while (pos < text.size()) {
        char32_t cp = 0;
        const bool valid = DecodeUtf8(text, pos, cp);
        // end moves past each non-blank code point or bad byte; for "a" followed by U+3000 it
        // stays after "a", and a text with nothing but blanks after begin leaves end == begin and
        // gives "".
        if (!valid || !IsUnicodeWhiteSpace(cp))
            end = pos;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string SystemErrorText(int error)
{
    return std::generic_category().message(error);
}

// The ellipsis takes 3 bytes and the rest is split with the odd byte going to the tail: maxBytes
// 10 leaves room 7, so the head is 3 bytes and the tail 4. Each cut moves off continuation bytes,
// the head end backward and the tail start forward, so the result may be shorter than maxBytes.
std::string ShortenText(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return std::string(text);
    const std::string_view ellipsis = "\xe2\x80\xa6";
    const auto continues = [&](size_t i) {
        return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    };
    const size_t room = maxBytes - ellipsis.size();
    size_t headEnd = room / 2;
    while (headEnd > 0 && continues(headEnd))
        --headEnd;
    size_t tailBegin = text.size() - (room - room / 2);
    while (tailBegin < text.size() && continues(tailBegin))
        ++tailBegin;
    std::string out(text.substr(0, headEnd));
    out += ellipsis;
    out += text.substr(tailBegin);
    return out;
}

std::string UIntToWString(uint32_t value)
{
    return std::to_string(value);
}

std::string FormatUnsigned(uint32_t value)
{
    return std::to_string(value);
}

// The low byte is dropped: 0x01020304 gives "1.2.3".
std::string FormatVersion(uint32_t packedVersion)
{
    return UIntToWString(packedVersion >> 24) + "." + UIntToWString((packedVersion >> 16) & 0xFF) +
           "." + UIntToWString((packedVersion >> 8) & 0xFF);
}

std::string FormatFTPTime(uint64_t fileTime)
{
    const CalendarTime t = FileTimeToCalendar(fileTime);
    return FormatString("%04u%02u%02u%02u%02u%02u", static_cast<unsigned>(t.year),
                        static_cast<unsigned>(t.month), static_cast<unsigned>(t.day),
                        static_cast<unsigned>(t.hour), static_cast<unsigned>(t.minute),
                        static_cast<unsigned>(t.second));
}

// The 14 leading characters are checked to be digits before any are read, so number() only sees
// '0'..'9' and its values, at most 9999, fit in int.
uint64_t ParseFTPTime(std::string_view text)
{
    if (text.size() < 14)
        return 0;
    for (size_t i = 0; i < 14; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return 0;
    }
    const auto number = [&](size_t from, size_t count) {
        int value = 0;
        for (size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    CalendarTime t;
    t.year = number(0, 4);
    t.month = number(4, 2);
    t.day = number(6, 2);
    t.hour = number(8, 2);
    t.minute = number(10, 2);
    t.second = number(12, 2);
    // Every year of four digits from the first a file time holds: servers answer MDTM with
    // whatever date a file was given ("213 99991231235959", "213 18000101000000").
    if (t.year < kFirstFileTimeYear || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 ||
        t.hour > 23 || t.minute > 59 || t.second > 59)
        return 0;

    std::string_view rest = text.substr(14);
    // The fraction is cut to milliseconds by truncation: ".5" gives 5 * 1000 / 10 = 500, and
    // ".123456" gives 123456000 / 1000000 = 123; six digits times 1000 stays within 32 bits.
    if (!rest.empty()) {
        if (rest[0] != '.')
            return 0;
        rest.remove_prefix(1);
        if (rest.size() > 6)
            return 0;
        uint32_t fraction = 0;
        uint32_t scale = 1;
        for (char c : rest) {
            if (c < '0' || c > '9')
                return 0;
            fraction = fraction * 10 + static_cast<uint32_t>(c - '0');
            scale *= 10;
        }
        t.millisecond = static_cast<int>(fraction * 1000 / scale);
    }
    // The 1..31 range check above admits days that a shorter month lacks; DaysInMonth, which takes
    // the year into account, rejects those.
    if (t.day > DaysInMonth(t.year, t.month))
        return 0;
    FileTime result = 0;
    // A failed calendar conversion also gives 0, so 0 is the single failure value for callers.
    return CalendarToFileTime(t, result) ? result : 0;
}

} // namespace mirsand
