// The pattern language: every opcode on its own, alternatives, rule references and depth.

#include "ftp/ListingGrammar.h"
#include "ftp/ListingGrammars.h"

#include <gtest/gtest.h>

#include <string>

using namespace mirsand;

namespace {

struct Match
{
    bool ok = false;
    size_t cursor = 0;
    ListParseResult result;
};

// Rule 0 of a grammar made of the given rules, entered at depth 0 at the start of the line.
Match MatchRule(std::vector<std::string> rules, const std::string &line)
{
    const ListingGrammar grammar{.rules = std::move(rules)};
    Match m;
    m.ok = MatchListingRule(0, line, m.cursor, grammar, 0, m.result);
    return m;
}

FileTime UtcTime(int year, int month, int day, int hour, int minute, int second)
{
    FileTime time = 0;
    EXPECT_TRUE(CalendarToFileTime(CalendarTime{year, month, day, hour, minute, second, 0}, time));
    return time;
}

TEST(ListingGrammarTest, Opcodes)
{
    struct Case
    {
        const char *rule;
        std::string line;
        bool ok;
        size_t cursor;                 // where the rule stops when it succeeds
        ListParseResult (*expected)(); // the fields it captures
    };
    const auto none = [] { return ListParseResult{}; };
    const std::vector<Case> cases = {
        // Blanks: one or more blanks or tabs, all of them.
        {" ", " \t  x", true, 4, none},
        {" ", "x", false, 0, none},
        {" ", "", false, 0, none},
        // Literals compare letters without case; not past the end.
        {"/t/y/p/e", "TyPe=", true, 4, none},
        {"/-", "+", false, 0, none},
        {"/a", "", false, 0, none},
        // ">x": past the next x, byte for byte.
        {">;", "abc;def", true, 4, none},
        {">A", "abcA", true, 4, none},
        {">a", "xyzA", false, 0, none},
        // Words stop before a blank and need one character.
        {"_", "rwx r", true, 3, none},
        {"_", "\tx", false, 0, none},
        {"_", "", false, 0, none},
        // Names take the whole rest, blanks and arrows included; an empty rest fails.
        {"N", " a -> b ", true, 8,
         [] {
             ListParseResult r;
             r.name = " a -> b ";
             return r;
         }},
        {"/xN", "x", false, 0, none},
        // Sizes: 1 to 19 digits, greedy; the 20th digit is left over.
        {"L", "0", true, 1,
         [] {
             ListParseResult r;
             r.size = 0;
             return r;
         }},
        {"L", "12345678901234567890", true, 19,
         [] {
             ListParseResult r;
             r.size = 1234567890123456789ull;
             return r;
         }},
        {"L", "x1", false, 0, none},
        // Day, month number, hour, minute, second: one or two digits within range.
        {"D", "31", true, 2,
         [] {
             ListParseResult r;
             r.day = 31;
             return r;
         }},
        {"D", "7 ", true, 1,
         [] {
             ListParseResult r;
             r.day = 7;
             return r;
         }},
        {"D", "0", false, 0, none},
        {"D", "32", false, 0, none},
        {"W", "12", true, 2,
         [] {
             ListParseResult r;
             r.month = 12;
             return r;
         }},
        {"W", "13", false, 0, none},
        {"W", "00", false, 0, none},
        {"h", "23", true, 2,
         [] {
             ListParseResult r;
             r.hour = 23;
             return r;
         }},
        {"h", "24", false, 0, none},
        {"m", "059", true, 2,
         [] {
             ListParseResult r;
             r.minute = 5;
             return r;
         }},
        {"m", "60", false, 0, none},
        {"s", "59", true, 2,
         [] {
             ListParseResult r;
             r.second = 59;
             return r;
         }},
        {"s", "60", false, 0, none},
        // Month names: three letters in any case.
        {"M", "Jan 1", true, 3,
         [] {
             ListParseResult r;
             r.month = 1;
             return r;
         }},
        {"M", "DEC", true, 3,
         [] {
             ListParseResult r;
             r.month = 12;
             return r;
         }},
        {"M", "sEp", true, 3,
         [] {
             ListParseResult r;
             r.month = 9;
             return r;
         }},
        {"M", "Jux", false, 0, none},
        {"M", "Ja", false, 0, none},
        // Years: 2 to 4 digits, a century for two digits, then 1601 (where file times begin)
        // to 9999: servers list the dates files were given, far ones included.
        {"Y", "19", true, 2,
         [] {
             ListParseResult r;
             r.year = 2019;
             return r;
         }},
        {"Y", "49", true, 2,
         [] {
             ListParseResult r;
             r.year = 2049;
             return r;
         }},
        {"Y", "50", true, 2,
         [] {
             ListParseResult r;
             r.year = 1950;
             return r;
         }},
        {"Y", "2049", true, 4,
         [] {
             ListParseResult r;
             r.year = 2049;
             return r;
         }},
        {"Y", "20240131235959", true, 4,
         [] {
             ListParseResult r;
             r.year = 2024;
             return r;
         }},
        {"Y", "9999", true, 4,
         [] {
             ListParseResult r;
             r.year = 9999;
             return r;
         }},
        {"Y", "1601", true, 4,
         [] {
             ListParseResult r;
             r.year = 1601;
             return r;
         }},
        {"Y", "123", false, 0, none},
        {"Y", "1600", false, 0, none},
        {"Y", "7", false, 0, none},
        // Am/pm: two letters in any case.
        {"t", "PM", true, 2,
         [] {
             ListParseResult r;
             r.amPm = 2;
             return r;
         }},
        {"t", "am ", true, 2,
         [] {
             ListParseResult r;
             r.amPm = 1;
             return r;
         }},
        {"t", "p", false, 0, none},
        {"t", "xm", false, 0, none},
        // Unix seconds: 5 to 13 digits, 100000 to the last second of 9999.
        {"T", "825718503,", true, 9,
         [] {
             ListParseResult r;
             r.fileTime = UtcTime(1996, 3, 1, 22, 15, 3);
             return r;
         }},
        {"T", "4294967295", true, 10,
         [] {
             ListParseResult r;
             r.fileTime = UtcTime(2106, 2, 7, 6, 28, 15);
             return r;
         }},
        {"T", "253402300799", true, 12,
         [] {
             ListParseResult r;
             r.fileTime = UtcTime(9999, 12, 31, 23, 59, 59);
             return r;
         }},
        {"T", "99999", false, 0, none},
        {"T", "253402300800", false, 0, none},
        {"T", "1234", false, 0, none},
        // Marks consume nothing.
        {"fdlpco", "", true, 0,
         [] {
             ListParseResult r;
             r.f = r.d = r.l = r.p = r.c = r.o = true;
             return r;
         }},
        // Anything else fails its alternative.
        {"X", "X", false, 0, none},
        {"/", "/", false, 0, none},
        // A rule that does not exist fails.
        {"5", "", false, 0, none},
        // The examples of the Unix permission word.
        {"/-f_", "-rw-r--r-- 1", true, 10,
         [] {
             ListParseResult r;
             r.f = true;
             return r;
         }},
        {"/dd_", "drwxr-xr-x", true, 10,
         [] {
             ListParseResult r;
             r.d = true;
             return r;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("rule \"") + c.rule + "\" on \"" + c.line + "\"");
        const Match m = MatchRule({c.rule}, c.line);
        ASSERT_EQ(m.ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(m.cursor, c.cursor);
            EXPECT_EQ(m.result, c.expected());
        } else {
            EXPECT_EQ(m.cursor, 0u);
            EXPECT_EQ(m.result, ListParseResult{});
        }
    }
}

TEST(ListingGrammarTest, MlsdTimestamp)
{
    struct Case
    {
        std::string line;
        bool ok;
        int year, month, day, hour, minute, second, milliseconds;
        size_t cursor;
    };
    const std::vector<Case> cases = {
        {"20240131235959;", true, 2024, 1, 31, 23, 59, 59, -1, 14},
        {"20240131235959.5;", true, 2024, 1, 31, 23, 59, 59, 500, 16},
        {"20240131235959.123456;", true, 2024, 1, 31, 23, 59, 59, 123, 21},
        {"20240131235959.999;", true, 2024, 1, 31, 23, 59, 59, 999, 18},
        {"20240131235959.;", true, 2024, 1, 31, 23, 59, 59, 0, 15},
        {"20240131235959.1234567;", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"20241331235959;", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"20240132235959;", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"20240131245959;", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"20240131236059;", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"20240131235960;", false, 0, 0, 0, 0, 0, 0, 0, 0},
        {"2024013123595", true, 2024, 1, 31, 23, 59, 5, -1, 13},
        {"202401312359", false, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        const Match m = MatchRule({"Q"}, c.line);
        ASSERT_EQ(m.ok, c.ok);
        if (!c.ok)
            continue;
        ListParseResult expected;
        expected.year = c.year;
        expected.month = c.month;
        expected.day = c.day;
        expected.hour = c.hour;
        expected.minute = c.minute;
        expected.second = c.second;
        expected.milliseconds = c.milliseconds;
        EXPECT_EQ(m.result, expected);
        EXPECT_EQ(m.cursor, c.cursor);
    }
}

TEST(ListingGrammarTest, AlternativesStartAfreshFromTheRuleEntry)
{
    // "Y " reads 2012 from "12:34" and then misses the blank: the next alternative reads the
    // hour from the same place and keeps nothing of the failed year.
    Match m = MatchRule({"Y ^h/:m"}, "12:34");
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.result.year, -1);
    EXPECT_EQ(m.result.hour, 12);
    EXPECT_EQ(m.result.minute, 34);
    EXPECT_EQ(m.cursor, 5u);

    // A failing alternative's marks and size do not survive either.
    m = MatchRule({"fLX^d"}, "123");
    ASSERT_TRUE(m.ok);
    EXPECT_FALSE(m.result.f);
    EXPECT_TRUE(m.result.d);
    EXPECT_EQ(m.result.size, kUnknownSize);
    EXPECT_EQ(m.cursor, 0u);

    // Nothing is read between a failed opcode and the next "^": "X" and "Y" are never run.
    m = MatchRule({"/aXY^/b"}, "b");
    EXPECT_TRUE(m.ok);

    // The line need not be consumed to its end.
    m = MatchRule({"/a"}, "abc");
    EXPECT_TRUE(m.ok);
    EXPECT_EQ(m.cursor, 1u);
}

TEST(ListingGrammarTest, RuleReferencesAndDepth)
{
    // Rule 1 captures into the caller's result and moves its cursor.
    Match m = MatchRule({"1 N", "L/:f"}, "42: name");
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.result.size, 42u);
    EXPECT_TRUE(m.result.f);
    EXPECT_EQ(m.result.name, "name");

    // A failed reference leaves the caller as it was, and its alternative fails.
    m = MatchRule({"f1^d", "LX"}, "42");
    ASSERT_TRUE(m.ok);
    EXPECT_FALSE(m.result.f);
    EXPECT_EQ(m.result.size, kUnknownSize);

    // Rule 0 entered at depth 0 may refer to itself 31 times in a row; the 32nd fails.
    const std::vector<std::string> selfReferring = {"/a0^/b"};
    EXPECT_TRUE(MatchRule(selfReferring, std::string(31, 'a') + "b").ok);
    EXPECT_FALSE(MatchRule(selfReferring, std::string(32, 'a') + "b").ok);
}

TEST(ListingGrammarTest, LineMatchesTheFirstGrammarThatSucceeds)
{
    const ListingGrammarSet grammars = {
        ListingGrammar{.rules = {"/xf"}},
        ListingGrammar{.rules = {"_d"}},
        ListingGrammar{.rules = {"_l"}},
    };
    auto result = MatchListingLine(grammars, "xyz");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->f);
    result = MatchListingLine(grammars, "abc");
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->d);
    EXPECT_FALSE(result->l);
    EXPECT_FALSE(MatchListingLine(grammars, " "));
    EXPECT_FALSE(MatchListingLine({}, "abc"));
}

TEST(ListingGrammarTest, LinkNamesLoseTheirTargetOnlyWhereTheFormatAppendsIt)
{
    const ListingGrammar appendsTarget{.rules = {"_ N"}, .linkNameCarriesTarget = true};
    const ListingGrammar nameAlone{.rules = {"_ N"}};
    struct Case
    {
        std::string line;
        bool appends;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"l link -> target", true, "link"}, {"l link  -> target", true, "link "},
        {"l a -> b -> c", true, "a"},       {"l link->target", true, "link->target"},
        {"l link", true, "link"},           {"f a -> b", true, "a -> b"},
        {"l a -> b", false, "a -> b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        ListingGrammar grammar = c.appends ? appendsTarget : nameAlone;
        grammar.rules[0] = std::string(c.line[0] == 'l' ? "l" : "f") + grammar.rules[0];
        const auto result = MatchListingLine({grammar}, c.line);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->name, c.name);
    }
}

TEST(ListingGrammarTest, LongFailingFactListsEndQuickly)
{
    // Each fact of these lines is read both by its own alternative and by the catch-all, so a
    // matcher that tries every way through would need 2^31 tries before it gives up.
    std::string mlsd;
    for (int i = 0; i < 40; ++i)
        mlsd += "size=1;";
    EXPECT_FALSE(MatchListingLine(MlsdGrammar(), mlsd + "no-blank-before-the-name"));
    EXPECT_FALSE(MatchListingLine(MlsdGrammar(), mlsd + " a file with too many facts"));
    // A type fact is read three ways: as a known type, as an unknown one, and by the catch-all.
    std::string types;
    for (int i = 0; i < 40; ++i)
        types += "type=file;";
    EXPECT_FALSE(MatchListingLine(MlsdGrammar(), types + "no-blank-before-the-name"));
    std::string eplf = "+";
    for (int i = 0; i < 40; ++i)
        eplf += "r,";
    EXPECT_FALSE(MatchListingLine(ListingGrammars(), eplf + "no tab"));
    // 31 facts are the most a line may have.
    std::string facts = "type=file;modify=20240101000000;";
    for (int i = 0; i < 29; ++i)
        facts += "size=1;";
    EXPECT_TRUE(MatchListingLine(MlsdGrammar(), facts + " name"));
    EXPECT_FALSE(MatchListingLine(MlsdGrammar(), facts + "x=y; name"));
}

} // namespace
