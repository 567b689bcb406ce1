#include "engine/project/FileRules.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace mirsand {
namespace {

TEST(WildcardMatch, Patterns)
{
    const struct
    {
        const char *pattern;
        const char *name;
        bool matches;
    } cases[] = {
        {"*.tmp", "a.TMP", true},
        {"*.tmp", ".tmp", true},
        {"*.tmp", "a.tmp.bak", false},
        {"*", "anything at all", true},
        {"*", "", true},
        {"", "", true},
        {"", "a", false},
        {"a?c", "abc", true},
        {"a?c", "ABC", true},
        {"a?c", "ac", false},
        {"a?c", "abbc", false},
        {"?", "ж", true}, // one character, two bytes
        {"??", "ж", false},
        {"*.JPG", "Фото.jpg", true},
        {"ФОТО*", "фото-1.png", true},    // Cyrillic folds
        {"ΣΟΦΊΑ.txt", "σοφία.TXT", true}, // Greek folds
        {"straße", "STRASSE", false},     // simple folding: ß is not "ss"
        {"ǅ*", "ǆx", true},               // Latin Extended-B title case
        {"Ǆ*", "ǆx", true},
        {"**a**", "xay", true},
        {"*a*b", "aaab", true},
        {"*a*b", "aaaa", false},
        {"a*", "b", false},
        {"\xFF*", "\xFFrest", true}, // bytes that are not UTF-8 match themselves
        {"\xFE*", "\xFFrest", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

TEST(WildcardMatch, PathologicalPatternFinishes)
{
    // A backtracking matcher needs on the order of n^7 steps here; the table needs 14 * n.
    const std::string name(20000, 'a');
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*b", name));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a*a*a*a", name));
    std::vector<std::string> captures;
    EXPECT_FALSE(WildcardMatchCapture("*a*a*a*a*a*a*b", std::string(3000, 'a'), captures));
    EXPECT_TRUE(captures.empty());
}

// Captures in the documented order: the last element belongs to the pattern's first wildcard.
TEST(WildcardMatchCapture, ShortestFirstCaptures)
{
    const struct
    {
        const char *pattern;
        const char *name;
        std::vector<std::string> captures; // in pattern order
    } cases[] = {
        {"?\?-*.jpg", "ab-photo.jpg", {"a", "b", "photo"}},
        {"*.htm", "Index.HTM", {"Index"}},
        {"*.*", "a.b.c", {"a", "b.c"}}, // the first star takes the shortest run
        {"*a*", "banana", {"b", "nana"}},
        {"*", "", {""}},
        {"a*b*c", "abc", {"", ""}},
        {"*?", "xyz", {"xy", "z"}},
        {"?*?", "ab", {"a", "", "b"}},
        {"x*.TXT", "Xfile.txt", {"file"}}, // captures keep the name's case
        {"*-ж?", "abc-жЯ", {"abc", "Я"}},
        {"no wildcards", "No Wildcards", {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> captures{"kept"};
        ASSERT_TRUE(WildcardMatchCapture(c.pattern, c.name, captures)) << c.pattern;
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.captures.rbegin(), c.captures.rend());
        EXPECT_EQ(captures, expected) << c.pattern << " ~ " << c.name;
    }
    std::vector<std::string> captures{"kept"};
    EXPECT_FALSE(WildcardMatchCapture("?*.jpg", "photo.png", captures));
    EXPECT_EQ(captures, std::vector<std::string>{"kept"}); // a failed match appends nothing
}

// The matcher as a plain left-to-right backtracking search over ASCII, to check the table
// matcher against on many small cases: same answer, same captures in the same order.
bool ReferenceCapture(std::string_view p, std::string_view t, std::vector<std::string> &captures)
{
    if (p.empty())
        return t.empty();
    if (p[0] == '*') {
        for (size_t k = 0; k <= t.size(); ++k) {
            if (ReferenceCapture(p.substr(1), t.substr(k), captures)) {
                captures.emplace_back(t.substr(0, k));
                return true;
            }
        }
        return false;
    }
    if (t.empty())
        return false;
    if (p[0] == '?') {
        if (!ReferenceCapture(p.substr(1), t.substr(1), captures))
            return false;
        captures.emplace_back(t.substr(0, 1));
        return true;
    }
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    return lower(p[0]) == lower(t[0]) && ReferenceCapture(p.substr(1), t.substr(1), captures);
}

TEST(WildcardMatchCapture, AgreesWithBacktrackingSearch)
{
    std::mt19937 random(20240501);
    const std::string patternAlphabet = "aAb*?";
    const std::string textAlphabet = "abB";
    for (int round = 0; round < 20000; ++round) {
        std::string pattern(random() % 7, ' ');
        for (char &c : pattern)
            c = patternAlphabet[random() % patternAlphabet.size()];
        std::string text(random() % 9, ' ');
        for (char &c : text)
            c = textAlphabet[random() % textAlphabet.size()];
        std::vector<std::string> expected;
        std::vector<std::string> actual;
        const bool matches = ReferenceCapture(pattern, text, expected);
        ASSERT_EQ(WildcardMatchCapture(pattern, text, actual), matches) << pattern << " ~ " << text;
        ASSERT_EQ(WildcardMatch(pattern, text), matches) << pattern << " ~ " << text;
        ASSERT_EQ(actual, expected) << pattern << " ~ " << text;
    }
}

TEST(BuildRenameTarget, FillsWildcardsInOrder)
{
    const struct
    {
        const char *pattern;
        const char *newName;
        const char *name;
        const char *target;
    } cases[] = {
        {"?\?-*.jpg", "*-??.jpg", "ab-photo.jpg", "a-bp.jpg"},
        {"*.htm", "*.html", "Index.HTM", "Index.html"},
        {"*", "fixed.txt", "anything", "fixed.txt"},
        {"*.txt", "*-*-?.txt", "a.txt", "a--.txt"}, // more wildcards than captures: left out
        {"*.txt", "", "a.txt", ""},
        {"?*", "?", "Жук", "Ж"}, // "?" takes one whole character
        {"*x", "?y", "x", "y"},  // "?" of an empty capture adds nothing
        {"*.*", "*_*", "a.b.c", "a_b.c"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> captures;
        ASSERT_TRUE(WildcardMatchCapture(c.pattern, c.name, captures)) << c.pattern;
        EXPECT_EQ(BuildRenameTarget(c.newName, captures), c.target)
            << c.pattern << " -> " << c.newName << " on " << c.name;
    }
}

TEST(FileRules, ExcludeAndRenameIndependently)
{
    const FileRules rules({"*.tmp", "*.bak"},
                          {{"*.htm", "*.html"}, {"index.*", "start.*"}, {"*.tmp", "*.temp"}});
    const struct
    {
        const char *name;
        FileRuleResult result;
    } cases[] = {
        {"page.htm", {false, true, "page.html", false}},
        {"index.htm", {false, true, "index.html", false}}, // only the first matching rule
        {"index.php", {false, true, "start.php", false}},
        {"a.TMP", {true, true, "a.temp", false}}, // excluded and renamed
        {"a.bak", {true, false, "", false}},
        {"readme", {false, false, "", false}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rules.Evaluate(c.name), c.result) << c.name;
}

TEST(FileRules, UnusableRenameResults)
{
    const FileRules rules({}, {{"up-*", "../*"},
                               {"dot*", "."},
                               {"dots*", ".."},
                               {"slash-*", "a/*"},
                               {"back-*", "a\\*"},
                               {"empty-*", ""},
                               {"*-line", "*\n"},
                               {"*-cr", "*\r"},
                               {"ok*", "fine*"}});
    const struct
    {
        std::string name;
        std::string newName;
        bool unusable;
    } cases[] = {
        {"up-x", "../x", true},   {"dot", ".", true},       {"dotsy", ".", true},
        {"slash-x", "a/x", true}, {"back-x", "a\\x", true}, {"empty-x", "", true},
        {"a-line", "a\n", true},  {"a-cr", "a\r", true},    {"ok.txt", "fine.txt", false},
    };
    for (const auto &c : cases) {
        const FileRuleResult result = rules.Evaluate(c.name);
        EXPECT_TRUE(result.renamed) << c.name;
        EXPECT_EQ(result.newName, c.newName) << c.name;
        EXPECT_EQ(result.unusableName, c.unusable) << c.name;
    }
    // "dots*" is never reached for "dotsy": "dot*" comes first. A name that "dots*" alone
    // matches does not exist, so check ".." through its own rule set.
    const FileRules parent({}, {{"*", ".."}});
    EXPECT_TRUE(parent.Evaluate("x").unusableName);
    // A NUL can only come from a capture of a name that holds one.
    const FileRules nul({}, {{"*", "x*"}});
    EXPECT_TRUE(nul.Evaluate(std::string("a\0b", 3)).unusableName);
}

TEST(FileRules, SameNameGivesSameResult)
{
    const FileRules rules({"*.log"}, {{"*.LOG", "*.txt"}});
    const FileRuleResult first = rules.Evaluate("Server.log");
    const FileRuleResult second = rules.Evaluate("Server.log");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, (FileRuleResult{true, true, "Server.txt", false}));
    // The cache key is exact: another case is its own entry with its own captures.
    EXPECT_EQ(rules.Evaluate("SERVER.LOG").newName, "SERVER.txt");
}

TEST(FileRules, SharedBetweenThreads)
{
    // Comparison tasks on several threads may ask one FileRules at once.
    const FileRules rules({"*.tmp"}, {{"*.htm", "*.html"}});
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&rules, &wrong, t] {
            for (int i = 0; i < 500; ++i) {
                const std::string name = "page" + std::to_string(i % 50) + ".htm";
                const FileRuleResult result = rules.Evaluate(name);
                if (result.newName != name + "l" || result.excluded)
                    ++wrong[t];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

} // namespace
} // namespace mirsand
