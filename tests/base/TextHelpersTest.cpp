/*
 * Checks the text helpers against tables of inputs. The tests cover converting between wire bytes
 * and the program's UTF-8 text in the ANSI and UTF-8 encodings, bad and unmappable input,
 * printf-style formatting, trimming, number text, and reading and writing FTP timestamps. Each
 * case prints its label or input text on failure, so a broken row names itself. The FTP time cases
 * are built through the Utc helper, which calls CalendarToFileTime, so they also depend on the
 * calendar conversion.
 */
#include "base/TextHelpers.h"
#include "base/FileTime.h"

#include <gtest/gtest.h>

using namespace mirsand;

namespace {

TEST(TextConversionTest, Utf8AndWindows1252Tables)
{
    struct Case
    {
        const char *what;
        // Bytes as sent or received for the encoding below.
        std::string bytes;   // on the wire
        TextEncoding encoding;
        std::string program; // program text (UTF-8)
    };
    const std::vector<Case> cases = {
        {"ascii", "index.html", kEncodingAnsi, "index.html"},
        {"latin-1 letter", "caf\xE9", kEncodingAnsi, "caf\xC3\xA9"},
        {"euro sign", "\x80", kEncodingAnsi, "\xE2\x82\xAC"},
        {"curly quotes", "\x93x\x94", kEncodingAnsi, "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"undefined byte 0x81", "\x81", kEncodingAnsi, "\xC2\x81"},
        {"y diaeresis 0x9F", "\x9F", kEncodingAnsi, "\xC5\xB8"},
        {"nbsp and 0xFF", "\xA0\xFF", kEncodingAnsi, "\xC2\xA0\xC3\xBF"},
        {"utf-8 two bytes", "caf\xC3\xA9", kEncodingUtf8, "caf\xC3\xA9"},
        {"utf-8 outside the BMP", "\xF0\x9F\x98\x80", kEncodingUtf8, "\xF0\x9F\x98\x80"},
    };
    // Each row is checked in both directions: decoding the wire bytes gives the program text, and
    // encoding that text gives the same bytes back.
    for (const Case &c : cases) {
        EXPECT_EQ(ToWide(c.bytes, c.encoding), c.program) << c.what;
        EXPECT_EQ(ToMultiByte(c.program, c.encoding), c.bytes) << c.what;
    }
}

TEST(TextConversionTest, InvalidAndUnmappableInput)
{
    // Bytes that are not UTF-8 decode to U+FFFD, one per bad byte.
    EXPECT_EQ(ToWide("a\xFF" "b", kEncodingUtf8), "a\xEF\xBF\xBD" "b");
    // A lead byte with nothing after it still yields one replacement character.
    EXPECT_EQ(ToWide("\xC3", kEncodingUtf8), "\xEF\xBF\xBD");
    EXPECT_EQ(ToWide("\xC0\xAF", kEncodingUtf8), "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong "/"
    EXPECT_EQ(ToWide("\xED\xA0\x80", kEncodingUtf8), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // No best-fit: a fullwidth solidus must not become "/", an emoji becomes one "?".
    EXPECT_EQ(ToMultiByte("a\xEF\xBC\x8F" "b", kEncodingAnsi), "a?b");
    // A character outside the ANSI table is encoded as a question mark.
    EXPECT_EQ(ToAnsi("\xF0\x9F\x98\x80"), "?");
    EXPECT_EQ(ToAnsi("\xE4\xB8\xAD\xE6\x96\x87"), "??");
    // A local name that is not UTF-8 keeps its bytes for a UTF-8 server.
    EXPECT_EQ(ToMultiByte("x\xFF", kEncodingUtf8), "x\xFF");
    EXPECT_EQ(ToMultiByte("x\xFF", kEncodingAnsi), "x?");
    EXPECT_EQ(ToUtf8("\xC3\xA9"), "\xC3\xA9");
}

TEST(TextConversionTest, EmptyInputAndUnknownEncodings)
{
    for (TextEncoding e : {kEncodingAnsi, kEncodingUtf8}) {
        EXPECT_EQ(ToWide("", e), "");
        EXPECT_EQ(ToMultiByte("", e), "");
    }
    // An encoding the helpers do not know, such as 2, -1 or 437, gives an empty string rather than
    // the input.
    EXPECT_EQ(ToWide("abc", 2), "");
    EXPECT_EQ(ToMultiByte("abc", 2), "");
    EXPECT_EQ(ToWide("abc", -1), "");
    EXPECT_EQ(MultiByteToWString("abc", 437), "");
    EXPECT_EQ(WStringToMultiByte("abc", 437), "");
}

TEST(TextConversionTest, EveryWindows1252ByteRoundTrips)
{
    // Covers every byte value from 1 to 255, including those the table leaves undefined. Each one
    // must decode to valid UTF-8 and encode back to the same single byte.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string program = ToWide(byte, kEncodingAnsi);
        EXPECT_TRUE(IsValidUtf8(program)) << b;
        EXPECT_EQ(ToMultiByte(program, kEncodingAnsi), byte) << b;
    }
}

TEST(FormattingTest, FormatTrimAndNumbers)
{
    EXPECT_EQ(FormatString("%s=%u", "n", 42u), "n=42");
    EXPECT_EQ(FormatWString("*** Timeout %u second(s) ***", 5u), "*** Timeout 5 second(s) ***");
    const std::string longText(10000, 'x');
    // A result far longer than a small fixed buffer must come back whole.
    EXPECT_EQ(FormatString("<%s>", longText.c_str()), "<" + longText + ">");

    EXPECT_EQ(TrimString("  LIST -a \t"), "LIST -a");
    EXPECT_EQ(TrimString("   \t "), "");
    EXPECT_EQ(TrimString(""), "");
    EXPECT_EQ(TrimString("\xA0x\xA0"), "\xA0x\xA0"); // bytes from 0x80 up are never blank
    // TrimWString works on program text and strips these multi-byte blanks, which the byte-wise
    // TrimString keeps.
    EXPECT_EQ(TrimWString("\xE3\x80\x80 name\xC2\xA0\t"), "name");
    EXPECT_EQ(TrimWString("\xC2\xA0\xE2\x80\x83"), "");
    EXPECT_EQ(TrimWString(" a b "), "a b");

    EXPECT_EQ(UIntToWString(0), "0");
    EXPECT_EQ(UIntToWString(4294967295u), "4294967295");
    EXPECT_EQ(FormatUnsigned(255), "255");
    EXPECT_EQ(FormatVersion(0x01060000), "1.6.0");
    EXPECT_EQ(FormatVersion(0x01030AFF), "1.3.10");
}

// A date that CalendarToFileTime rejects fails the calling test here and returns 0, the value the
// tables use for invalid.
FileTime Utc(int y, int mo, int d, int h, int mi, int s, int ms = 0)
{
    FileTime t = 0;
    EXPECT_TRUE(CalendarToFileTime({y, mo, d, h, mi, s, ms}, t));
    return t;
}

TEST(FTPTimeTest, ParseTable)
{
    struct Case
    {
        const char *text;
        // 0 marks input that ParseFTPTime must reject.
        FileTime expected; // 0: invalid
    };
    const std::vector<Case> cases = {
        {"20240131235959", Utc(2024, 1, 31, 23, 59, 59)},
        {"20240131235959.5", Utc(2024, 1, 31, 23, 59, 59, 500)},
        {"20240131235959.", Utc(2024, 1, 31, 23, 59, 59)},
        {"20240131235959.123456", Utc(2024, 1, 31, 23, 59, 59, 123)},
        {"20240131235959.1234567", 0},
        {"20240131235959 ", 0},
        {"20240131235959.1x", 0},
        {"2024013123595", 0},
        {"2024013123595a", 0},
        // Every four-digit year a file time holds: what servers answer for far dates.
        {"16001231235959", 0},
        {"16010101000000", Utc(1601, 1, 1, 0, 0, 0)},
        {"18000101000000", Utc(1800, 1, 1, 0, 0, 0)},
        {"21001231235959", Utc(2100, 12, 31, 23, 59, 59)},
        {"21010228040607", Utc(2101, 2, 28, 4, 6, 7)},
        {"99991231235959", Utc(9999, 12, 31, 23, 59, 59)},
        {"100000101000000", 0},
        {"20200229120000", Utc(2020, 2, 29, 12, 0, 0)},
        {"20190229120000", 0},
        {"21000229120000", 0},
        {"20000229120000", Utc(2000, 2, 29, 12, 0, 0)},
        {"20240431120000", 0},
        {"20241301000000", 0},
        {"20240001000000", 0},
        {"20240100000000", 0},
        {"20240101240000", 0},
        {"20240101006000", 0},
        {"20240101000060", 0},
        {"", 0},
    };
    // A fraction of up to six digits is cut to milliseconds, so .123456 gives 123. A seventh
    // digit, a trailing space, a wrong digit count, an invalid calendar date such as 29 February
    // 2100, and any year before 1601 are all rejected.
    for (const Case &c : cases)
        EXPECT_EQ(ParseFTPTime(c.text), c.expected) << c.text;
}

TEST(FTPTimeTest, FormatDropsMillisecondsAndRoundTrips)
{
    // Milliseconds are dropped, not rounded: 999 ms still prints second 01.
    EXPECT_EQ(FormatFTPTime(Utc(2023, 7, 4, 9, 5, 1, 999)), "20230704090501");
    EXPECT_EQ(FormatFTPTime(Utc(2023, 7, 4, 9, 5, 1)), "20230704090501");
    // 1970-01-01 00:00 is 11644473600 seconds after 1601-01-01.
    EXPECT_EQ(Utc(1970, 1, 1, 0, 0, 0), 116444736000000000ull);
    // Each boundary year shown, from 1601 to 9999 plus two leap-day and century cases, must read
    // and print back to the same text.
    for (const char *text : {"16010101000000", "19000101000000", "19991231235959", "20000229000000",
                             "21001231235959", "99991231235959"})
        EXPECT_EQ(FormatFTPTime(ParseFTPTime(text)), text);
}

} // namespace
