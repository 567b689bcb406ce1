/*
 * Tests the case folding helpers. FoldCase maps one code point to its simple case folding, and
 * EqualsNoCase and CompareNoCase compare UTF-8 texts after folding them. FoldText folds a whole
 * text, and SplitTextUnits cuts a text into units with their byte offsets. A byte that is not
 * valid UTF-8 becomes a unit of kInvalidByteBase plus the byte. Such units fold to themselves,
 * never equal a letter, and order after every code point.
 */
#include "engine/common/CaseFolding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mirsand {
namespace {

TEST(CaseFolding, FoldsCodePoints)
{
    // Each row holds an input, its expected fold and a label printed on failure. Letters that have
    // no simple folding, such as sharp s and dotted capital I, must come back unchanged.
    const struct
    {
        char32_t in;
        char32_t folded;
        const char *what;
    } cases[] = {
        {U'A', U'a', "ASCII"},
        {U'z', U'z', "already small"},
        {U'@', U'@', "not a letter"},
        {U'[', U'[', "just after Z"},
        {0x00C4, 0x00E4, "Latin-1 A umlaut"},
        {0x00D7, 0x00D7, "multiplication sign between the Latin-1 capitals"},
        {0x00DE, 0x00FE, "thorn"},
        {0x00B5, 0x03BC, "micro sign folds to Greek mu"},
        {0x00DF, 0x00DF, "sharp s has only a full folding"},
        {0x1E9E, 0x00DF, "capital sharp s"},
        {0x0100, 0x0101, "Latin Extended-A pair"},
        {0x0101, 0x0101, "its small letter"},
        {0x0130, 0x0130, "dotted capital I has no simple folding"},
        {0x0178, 0x00FF, "Y diaeresis"},
        {0x017F, U's', "long s"},
        {0x01C4, 0x01C6, "DZ caron"},
        {0x01C5, 0x01C6, "Dz caron title case"},
        {0x0187, 0x0188, "Latin Extended-B"},
        {0x0391, 0x03B1, "Greek Alpha"},
        {0x03A3, 0x03C3, "Greek Sigma"},
        {0x03C2, 0x03C3, "final sigma"},
        {0x0386, 0x03AC, "Alpha tonos"},
        {0x0401, 0x0451, "Cyrillic Io"},
        {0x0416, 0x0436, "Cyrillic Zhe"},
        {0x0460, 0x0461, "Cyrillic Omega pair"},
        {0x0531, 0x0561, "Armenian"},
        {0x10A0, 0x2D00, "Georgian"},
        {0x1E00, 0x1E01, "Latin Extended Additional"},
        {0x1F08, 0x1F00, "Greek Extended"},
        {0x212A, U'k', "Kelvin sign"},
        {0x2160, 0x2170, "Roman numeral"},
        {0x24B6, 0x24D0, "circled letter"},
        {0xFF21, 0xFF41, "fullwidth A"},
        {0x10400, 0x10428, "Deseret, outside the BMP"},
        {0x4E00, 0x4E00, "no case"},
        {kInvalidByteBase + 0xC4, kInvalidByteBase + 0xC4, "a byte that is not UTF-8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(static_cast<uint32_t>(FoldCase(c.in)), static_cast<uint32_t>(c.folded)) << c.what;
}

TEST(CaseFolding, ComparesAndOrdersTexts)
{
    // Sharp s has no simple folding, so "ß" matches only itself, while Ä and Ü fold to ä and ü.
    EXPECT_TRUE(EqualsNoCase("Grüße.TXT", "GRÜßE.txt"));
    EXPECT_TRUE(EqualsNoCase("ЖУК", "жук"));
    // A prefix is not equal to the longer text.
    EXPECT_FALSE(EqualsNoCase("abc", "abcd"));
    EXPECT_FALSE(EqualsNoCase("\xC4", "\xE4")); // Latin-1 bytes are not letters here
    EXPECT_EQ(CompareNoCase("", ""), 0);
    EXPECT_LT(CompareNoCase("a", "B"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    // After folding, "ab" is a prefix of "ab c", so the shorter text sorts first.
    EXPECT_LT(CompareNoCase("ab", "AB c"), 0);
    EXPECT_LT(CompareNoCase("z", "ä"), 0);    // code point order after folding
    EXPECT_LT(CompareNoCase("ÿ", "\xFF"), 0); // bad bytes after every code point

    std::vector<std::string> names{"beta", "Alpha", "ALPHA2", "alpha", "Älpha", "Beta1"};
    // stable_sort keeps "Alpha" and "alpha", which compare equal, in their input order. "Älpha"
    // ends up last because ä's code point is above every ASCII letter.
    std::stable_sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return CompareNoCase(a, b) < 0;
    });
    EXPECT_EQ(names,
              (std::vector<std::string>{"Alpha", "alpha", "ALPHA2", "beta", "Beta1", "Älpha"}));

    // Capital sigma folds to small sigma at each position, sharp s stays, and the invalid byte
    // passes through unchanged.
    EXPECT_EQ(FoldText("ÄÖÜ-Straße-ΣΑΣ-\xFF"), "äöü-straße-σασ-\xFF");
    EXPECT_EQ(FoldText("MiXeD"), FoldText("mixed"));
}

TEST(CaseFolding, SplitsTextUnits)
{
    // "a" takes one byte, "ж" two, the bad byte one and the last code point four. The units
    // therefore span 0..1, 1..3, 3..4 and 4..8, and 8 is text.size().
    const std::string text = "aж\xFF\U0001F511";
    const std::vector<TextUnit> units = SplitTextUnits(text);
    ASSERT_EQ(units.size(), 4u);
    EXPECT_EQ(units[0].value, U'a');
    EXPECT_EQ(units[1].value, U'ж');
    EXPECT_EQ(units[1].begin, 1u);
    EXPECT_EQ(units[1].end, 3u);
    EXPECT_EQ(units[2].value, kInvalidByteBase + 0xFF);
    EXPECT_EQ(units[3].value, U'\U0001F511');
    EXPECT_EQ(units[3].end, text.size());
}

} // namespace
} // namespace mirsand
