#include "ui/model/dialogs/items/NameEditText.h"

#include <gtest/gtest.h>

using namespace mirsand;

namespace {

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char byte : bytes) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
        out += ' ';
    }
    return out;
}

// Names as bytes, their edit text, an edit at a place of the text, and the name that comes
// back: the bytes the edit did not touch come back as they were.
TEST(NameEditTextTest, EditsChangeOnlyWhatWasTyped)
{
    struct Case
    {
        const char *what;
        std::string name;
        std::u16string text; // NameToEditText(name)
        size_t at;           // where the edit removes `removed` units and inserts `typed`
        size_t removed;
        std::u16string typed;
        std::string renamed;
    };
    const Case cases[] = {
        {"Windows-1252 e acute, x typed at the start", "caf\xE9.txt", u"caf\xDCE9.txt", 0, 0, u"x",
         "xcaf\xE9.txt"},
        {"left as it is", "caf\xE9.txt", u"caf\xDCE9.txt", 0, 0, u"", "caf\xE9.txt"},
        {"the extension changed", "caf\xE9.txt", u"caf\xDCE9.txt", 5, 3, u"html", "caf\xE9.html"},
        {"the bad byte deleted", "caf\xE9.txt", u"caf\xDCE9.txt", 3, 1, u"", "caf.txt"},
        {"the bad byte replaced by the character", "caf\xE9.txt", u"caf\xDCE9.txt", 3, 1, u"\u00e9",
         "caf\xC3\xA9.txt"},
        {"valid UTF-8 stays characters", "na\xC3\xAFve \xE6\x97\xA5.txt", u"na\u00efve \u65e5.txt",
         0, 0, u"a ", "a na\xC3\xAFve \xE6\x97\xA5.txt"},
        {"a character outside the BMP next to a bad byte", "\xF0\x9F\x92\x80\xE9",
         u"\xD83D\xDC80\xDCE9", 3, 0, u"!", "\xF0\x9F\x92\x80\xE9!"},
        {"a cut sequence, an overlong form and an encoded surrogate",
         "a\xC3"
         "b\xC0\xAF"
         "c\xED\xB2\x80",
         u"a\xDCC3"
         u"b\xDCC0\xDCAF"
         u"c\xDCED\xDCB2\xDC80",
         1, 0, u"-",
         "a-\xC3"
         "b\xC0\xAF"
         "c\xED\xB2\x80"},
        {"a lone continuation byte and 0xFF", "\x80x\xFF", u"\xDC80x\xDCFF", 1, 1, u"y",
         "\x80y\xFF"},
        {"the text the replacement character stands for is a character", "\xEF\xBF\xBD", u"\uFFFD",
         0, 0, u"", "\xEF\xBF\xBD"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = NameToEditText(c.name);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(EditTextToName(text), c.name); // unchanged: the same bytes
        std::u16string edited = text;
        edited.replace(c.at, c.removed, c.typed);
        const std::optional<std::string> renamed = EditTextToName(edited);
        ASSERT_TRUE(renamed.has_value());
        EXPECT_EQ(Hex(*renamed), Hex(c.renamed));
    }
}

// Every single byte, and every pair of bytes, comes back from its edit text as it was.
TEST(NameEditTextTest, EveryByteSequenceComesBack)
{
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const std::string name{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(EditTextToName(NameToEditText(name)), name) << Hex(name);
        }
    }
}

// A UTF-16 unit that is neither part of a character nor a byte escape makes no name.
TEST(NameEditTextTest, TextNoNameCanBeMadeOfIsRefused)
{
    for (const std::u16string &text :
         {std::u16string(u"a\xD800"), std::u16string(u"\xD83Dx"), std::u16string(u"a\xDC00"),
          std::u16string(u"\xDC7F"), std::u16string(u"\xDD00.txt")}) {
        EXPECT_FALSE(EditTextToName(text).has_value());
    }
    EXPECT_EQ(EditTextToName(u""), std::string());
}

} // namespace
