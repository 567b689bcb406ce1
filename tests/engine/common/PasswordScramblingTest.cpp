/*
 * Tests ScramblePassword and UnscramblePassword. A stored text starts with the marker '0', holds
 * only upper-case hex digits and is at least 13 characters long. Beyond those 13 it holds
 * four-digit units: one per UTF-16 unit of the password plus 1 to 20 padding units. Random padding
 * makes the same password store differently each time, and the empty password stores as empty
 * text. Unscrambling gives an empty password for any malformed text. A pair of constants decides
 * what reads back, and the test that changes the process-wide pair sets the defaults back at its
 * end.
 */
#include "engine/common/PasswordScrambling.h"

#include <gtest/gtest.h>

#include <string>

namespace mirsand {
namespace {

size_t UnitCount(const std::string &stored)
{
    // The first 13 characters are the marker, the seed word and the end unit, and the rest are
    // four-digit units. For example, a 21-character text holds (21 - 13) / 4 = 2 units. Callers
    // check the size is at least 13 first.
    return (stored.size() - 13) / 4;
}

TEST(PasswordScrambling, RoundTrips)
{
    const struct
    {
        const char *name;
        std::string clear;
        // Code points outside the BMP count twice, so "k", a two-unit code point, "y" and another
        // two-unit code point make 1 + 2 + 1 + 2 = 6.
        size_t utf16Units;
    } cases[] = {
        {"ASCII", "secret", 6},
        {"one character", "x", 1},
        {"blanks kept", " pass word ", 11},
        {"Latin-1 and Cyrillic", "Grüße Жук", 9},
        {"outside the BMP: two units each", "k\U0001F511y\U00010348", 6},
        {"long", std::string(300, 'p'), 300},
    };
    for (const auto &c : cases) {
        const std::string stored = ScramblePassword(c.clear);
        EXPECT_EQ(UnscramblePassword(stored), c.clear) << c.name;
        ASSERT_GE(stored.size(), 13u) << c.name;
        EXPECT_EQ((stored.size() - 13) % 4, 0u) << c.name;
        // n password units plus 1..20 padding units.
        EXPECT_GE(UnitCount(stored), c.utf16Units + 1) << c.name;
        EXPECT_LE(UnitCount(stored), c.utf16Units + 20) << c.name;
        EXPECT_EQ(stored[0], '0');
        EXPECT_EQ(stored.find_first_not_of("0123456789ABCDEF"), std::string::npos) << c.name;
        // The clear password never appears in the stored text.
        EXPECT_EQ(stored.find(c.clear), std::string::npos) << c.name;
    }
}

TEST(PasswordScrambling, EmptyPasswordIsEmptyText)
{
    EXPECT_EQ(ScramblePassword(""), "");
    EXPECT_EQ(UnscramblePassword(""), "");
}

TEST(PasswordScrambling, SamePasswordScramblesDifferently)
{
    const std::string first = ScramblePassword("hunter2");
    const std::string second = ScramblePassword("hunter2");
    EXPECT_NE(first, second);
    EXPECT_EQ(UnscramblePassword(first), "hunter2");
    EXPECT_EQ(UnscramblePassword(second), "hunter2");
}

TEST(PasswordScrambling, ShortestStoredFormHas21Characters)
{
    // One character and one padding unit: 13 + 4 * 2. Padding is random, so scramble until the
    // shortest form turns up (one chance in twenty each time).
    size_t shortest = SIZE_MAX;
    // With one chance in twenty per try, 2000 tries make a miss vanishingly unlikely, and the loop
    // stops as soon as 21 appears.
    for (int i = 0; i < 2000 && shortest != 21; ++i)
        shortest = std::min(shortest, ScramblePassword("a").size());
    EXPECT_EQ(shortest, 21u);
}

TEST(PasswordScrambling, MalformedStoredTextsGiveEmptyPassword)
{
    const std::string stored = ScramblePassword("pw");
    const size_t endOfEndUnit = 9 + 4 * 3; // seed, two password units, end unit
    std::string lower = stored;
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string badMarker = stored;
    // Any marker other than '0' is rejected.
    badMarker[0] = '1';
    std::string badDigit = stored;
    // Position 10 lies inside the first password unit, which occupies characters 9 to 12.
    badDigit[10] = 'G';
    const struct
    {
        const char *name;
        std::string text;
    } cases[] = {
        {"shorter than 13", stored.substr(0, 12)},
        {"wrong marker", badMarker},
        {"lower-case digits", lower},
        {"bad digit in a password unit", badDigit},
        {"bad seed digit", "0ZZZZZZZZ000000000000"},
        {"cut in the seed word", "0ABCD"},
        {"cut before the end unit", stored.substr(0, endOfEndUnit - 4)},
        {"cut inside the end unit", stored.substr(0, endOfEndUnit - 1)},
        {"not hex at all", "0 this is no password"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UnscramblePassword(c.text), "") << c.name;
    // The padding is ignored: cut after the end unit, or followed by more units, it still reads.
    EXPECT_EQ(UnscramblePassword(stored.substr(0, endOfEndUnit)), "pw");
    EXPECT_EQ(UnscramblePassword(stored + "0123ABCD"), "pw");
    // Trailing characters that are not hex, after the end unit, are ignored as well.
    EXPECT_EQ(UnscramblePassword(stored + "xyz"), "pw");
}

TEST(PasswordScrambling, ConstantsDecideWhatReadsBack)
{
    const ScrambleConstants other{0x12345678, 0xA3000001};
    const std::string stored = ScramblePassword("pw", other);
    EXPECT_EQ(UnscramblePassword(stored, other), "pw");
    // The same text read with other constants does not give the password back.
    EXPECT_NE(UnscramblePassword(stored, kDefaultScrambleConstants), "pw");

    SetScrambleConstants(other);
    EXPECT_EQ(UnscramblePassword(ScramblePassword("pw")), "pw");
    // After SetScrambleConstants, the one-argument calls use the new pair, so text stored earlier
    // with that pair now reads back.
    EXPECT_EQ(UnscramblePassword(stored), "pw");
    SetScrambleConstants({1, 0}); // a zero mask would store the password in clear
    // The zero mask is replaced by the default mask, while the seed offset of 1 is kept.
    EXPECT_EQ(CurrentScrambleConstants().tapMask, kDefaultScrambleConstants.tapMask);
    EXPECT_EQ(CurrentScrambleConstants().seedOffset, 1u);
    // Later tests rely on the default pair, so it is set back here.
    SetScrambleConstants(kDefaultScrambleConstants);
}

TEST(PasswordScrambling, HexUnits)
{
    std::string text;
    // Each unit is written as four upper-case hex digits, so 0x1A2b appears as "1A2B".
    AppendHexUnit(text, 0x0000);
    AppendHexUnit(text, 0xBEEF);
    AppendHexUnit(text, 0x1A2b);
    EXPECT_EQ(text, "0000BEEF1A2B");
    size_t position = 4;
    // A read takes four digits at position and advances by four. At the end of the text it returns
    // -1 and leaves position at 12.
    EXPECT_EQ(ReadHexUnit(text, position), 0xBEEF);
    EXPECT_EQ(position, 8u);
    EXPECT_EQ(ReadHexUnit(text, position), 0x1A2B);
    EXPECT_EQ(ReadHexUnit(text, position), -1); // nothing left
    EXPECT_EQ(position, 12u);
    position = 0;
    // A lower-case digit, a non-hex character and a text shorter than four digits all give -1
    // without moving position.
    EXPECT_EQ(ReadHexUnit("12a4", position), -1);
    EXPECT_EQ(ReadHexUnit("12-4", position), -1);
    EXPECT_EQ(ReadHexUnit("123", position), -1);
    EXPECT_EQ(position, 0u);
}

} // namespace
} // namespace mirsand
