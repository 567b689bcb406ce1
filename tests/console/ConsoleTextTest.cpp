#include "console/ConsoleOutput.h"

#include <gtest/gtest.h>

namespace mirsand {
namespace {

struct ConsoleTextCase
{
    const char *name;
    std::string input;
    std::string expected;
};

// Names from the disk and from servers become part of output lines: nothing in them may end a
// line, move the cursor or leave the output invalid UTF-8.
TEST(ConsoleText, ControlsAndInvalidBytesBecomeQuestionMarks)
{
    const ConsoleTextCase cases[] = {
        {"plain", "/www/index.html", "/www/index.html"},
        {"empty", "", ""},
        {"line feed", "a\nDELE b", "a?DELE b"},
        {"carriage return and tab", "a\r\tb", "a??b"},
        {"escape sequence", "\x1b[2Jx", "?[2Jx"},
        {"delete", "a\x7f", "a?"},
        {"C1 next line",
         "a\xc2\x85"
         "b",
         "a?b"},
        {"accented letters stay", "J\xc3\xbcrgen/caf\xc3\xa9", "J\xc3\xbcrgen/caf\xc3\xa9"},
        {"four-byte character stays", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"Windows-1252 byte", "caf\xe9.txt", "caf?.txt"},
        {"cut sequence", "ab\xe2\x82", "ab??"},
        {"overlong slash", "\xc0\xaf", "??"},
        {"surrogate", "\xed\xa0\x80", "???"},
    };
    for (const ConsoleTextCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConsoleText(c.input), c.expected);
    }
}

} // namespace
} // namespace mirsand
