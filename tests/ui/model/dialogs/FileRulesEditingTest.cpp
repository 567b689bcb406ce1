// The file rules dialogs' working lists, display order, existence checks and the checks of
// what was typed.

#include "ui/model/dialogs/project/FileRulesEditing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirsand {
namespace {

// Turns the ids listed by PatternDisplayOrder into their texts, looked up by id in Patterns(). The
// result is the list in the order the dialog shows it.
std::vector<std::string> PatternsInDisplayOrder(const FileRulesWorkingSet &set)
{
    std::vector<std::string> shown;
    for (int id : set.PatternDisplayOrder())
        shown.push_back(set.Patterns().at(id));
    return shown;
}

TEST(FileRulesEditing, DisplayOrderFoldsCaseThenBreaksTiesByBytes)
{
    struct Case
    {
        const char *a, *b;
        int sign;
    };
    // Case is folded first, so "a*" sorts before "B*". Only patterns equal after folding fall back
    // to bytes, where the smaller upper-case byte puts "ABC" before "abc". Non-ASCII letters end
    // up in byte order: "z" before "ä", and "Ä" before "ä".
    const Case cases[] = {
        {"a*", "B*", -1}, {"B*", "a*", 1}, {"ABC", "abc", -1}, {"abc", "ABC", 1},
        {"x", "x", 0},    {"Ä", "ä", -1},  {"z", "ä", -1},
    };
    for (const Case &c : cases) {
        const int got = CompareRulePatterns(c.a, c.b);
        // (got > 0) - (got < 0) maps any result to -1, 0 or 1, so only the sign is compared. For
        // example, a return of -32 counts as -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    Project project;
    // Folding makes two groups, the a's and the b's. Within each group the bytes decide: "A.txt"
    // before "a.txt", and "B.txt" before "b.TXT" before "b.txt", because 'T' is below 't'.
    project.excludePatterns = {"b.TXT", "A.txt", "b.txt", "a.txt", "B.txt"};
    FileRulesWorkingSet set(project);
    EXPECT_EQ(PatternsInDisplayOrder(set),
              (std::vector<std::string>{"A.txt", "a.txt", "B.txt", "b.TXT", "b.txt"}));
}

// Display order and stored order are separate. The dialog shows the patterns sorted, but ApplyTo
// writes them in the order they were added.
TEST(FileRulesEditing, AddedPatternsShowSortedAndAreStoredInTheOrderAdded)
{
    Project project;
    FileRulesWorkingSet set(project);
    for (const char *pattern : {"z", "a", "m"})
        set.AddPattern(pattern);
    EXPECT_EQ(PatternsInDisplayOrder(set), (std::vector<std::string>{"a", "m", "z"}));
    set.ApplyTo(project);
    EXPECT_EQ(project.excludePatterns, (std::vector<std::string>{"z", "a", "m"}));
}

// With eight loaded rules holding ids 0 to 7, AddRule hands out 8 to 11 in turn. ApplyTo then
// stores the rules by id, so an edited rule keeps its place.
TEST(FileRulesEditing, TwelveRenameRulesAreStoredInIdOrder)
{
    Project project;
    for (int i = 0; i < 8; ++i)
        project.renameRules.push_back({"p" + std::to_string(i) + "*", "n" + std::to_string(i)});
    FileRulesWorkingSet set(project);
    std::vector<RenameRule> expected = project.renameRules;
    for (int i = 8; i < 12; ++i) {
        RenameRule rule{"q" + std::to_string(i) + "*", "m" + std::to_string(i)};
        EXPECT_EQ(set.AddRule(rule), i);
        expected.push_back(rule);
    }
    // An edit keeps the entry's place; a delete leaves the rest in order.
    set.SetRule(3, {"edited*", "e"});
    expected[3] = {"edited*", "e"};
    // RemoveRule takes an id, and id 0 is the first loaded rule, so the expected list drops its
    // first element.
    set.RemoveRule(0);
    expected.erase(expected.begin());
    set.ApplyTo(project);
    EXPECT_EQ(project.renameRules, expected);
}

// Ids are not reused. After id 1 is removed the next add gets 2, and after 2 is removed the next
// add gets 3. Two removals and two adds leave two patterns.
TEST(FileRulesEditing, IdsAreNeverGivenTwice)
{
    Project project;
    project.excludePatterns = {"a", "b"};
    FileRulesWorkingSet set(project);
    set.RemovePattern(1);
    EXPECT_EQ(set.AddPattern("c"), 2);
    set.RemovePattern(2);
    EXPECT_EQ(set.AddPattern("d"), 3);
    EXPECT_EQ(set.Patterns().size(), 2u);
}

// The set edits its own copy. Dropping it at the end of the block without ApplyTo must leave both
// of the project's lists as they were.
TEST(FileRulesEditing, WorkingSetLeavesTheProjectAloneUntilApplied)
{
    Project project;
    project.excludePatterns = {"*.tmp"};
    project.renameRules = {{"*.htm", "*.html"}};
    const Project before = project;
    {
        FileRulesWorkingSet set(project);
        set.AddPattern("*.bak");
        set.RemovePattern(0);
        set.AddRule({"*.txt", "*.text"});
        set.SetRule(0, {"x", "y"});
    }
    EXPECT_EQ(project.excludePatterns, before.excludePatterns);
    EXPECT_EQ(project.renameRules, before.renameRules);
}

// Each checker searches only its own list, and case counts. "*.html" is a rule's new name, not its
// pattern, so RuleChecker does not find it, and the empty text matches nothing.
TEST(FileRulesEditing, CheckersLookAtTheirOwnListExactly)
{
    Project project;
    project.excludePatterns = {"*.tmp"};
    project.renameRules = {{"*.htm", "*.html"}};
    FileRulesWorkingSet set(project);
    struct Case
    {
        const char *pattern;
        bool inPatterns, inRules;
    };
    const Case cases[] = {
        {"*.tmp", true, false},   {"*.TMP", false, false}, {"*.htm", false, true},
        {"*.html", false, false}, {"", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(set.PatternChecker().Exists(c.pattern), c.inPatterns) << c.pattern;
        EXPECT_EQ(set.RuleChecker().Exists(c.pattern), c.inRules) << c.pattern;
    }
    // The checkers follow the working set as it is edited, not the project. A pattern just added
    // is found, and a removed rule's pattern is not, without any ApplyTo.
    set.AddPattern("new");
    set.RemoveRule(0);
    EXPECT_TRUE(set.PatternChecker().Exists("new"));
    EXPECT_FALSE(set.RuleChecker().Exists("*.htm"));
}

// Matches a fixed list exactly and with case. This lets the check functions run without a working
// set.
class ListChecker final : public PatternExistsChecker
{
public:
    explicit ListChecker(std::vector<std::string> patterns)
        : m_patterns(std::move(patterns))
    {}
    bool Exists(const std::string &pattern) const override
    {
        return std::find(m_patterns.begin(), m_patterns.end(), pattern) != m_patterns.end();
    }

private:
    std::vector<std::string> m_patterns;
};

TEST(FileRulesEditing, ExcludePatternCheck)
{
    const ListChecker checker({"*.tmp", "*.bak"});
    struct Case
    {
        const char *typed, *original, *pattern, *error;
    };
    // The typed text is trimmed of spaces and tabs before any check, and text that is empty after
    // trimming is refused. A pattern the checker finds is refused unless it equals original, the
    // entry being edited. So keeping "*.tmp" passes, turning it into "*.bak" fails, and "*.TMP"
    // counts as a new pattern.
    const Case cases[] = {
        {"*.log", "", "*.log", nullptr},
        {"  *.log \t", "", "*.log", nullptr},
        {"", "", "", "Pattern is empty"},
        {"   ", "*.tmp", "", "Pattern is empty"},
        {"*.bak", "", "*.bak", "Pattern already exists"},
        {"*.bak", "*.tmp", "*.bak", "Pattern already exists"},
        {"*.tmp", "*.tmp", "*.tmp", nullptr}, // its own entry, unchanged
        {" *.tmp ", "*.tmp", "*.tmp", nullptr},
        {"*.TMP", "*.tmp", "*.TMP", nullptr}, // differs in case: a pattern of its own
    };
    for (const Case &c : cases) {
        const ExcludePatternCheck check = CheckExcludePattern(c.typed, c.original, checker);
        EXPECT_EQ(check.pattern, c.pattern) << c.typed;
        // value_or("") lets "no error" and an expected nullptr compare as the same empty text.
        EXPECT_EQ(check.error.value_or(""), c.error ? c.error : "") << c.typed;
    }
}

TEST(FileRulesEditing, RenameRuleCheck)
{
    const ListChecker checker({"*.htm", "*.jpeg"});
    struct Case
    {
        const char *pattern, *name, *original, *storedPattern, *storedName, *error;
        RenameRuleField field;
    };
    // Both fields are trimmed. An empty pattern is reported before an empty name, so two empty
    // fields give the pattern error. Duplicates are checked on the pattern only, and original
    // excuses the rule's own pattern but not another rule's. field tells which input the error
    // belongs to.
    const Case cases[] = {
        {"*.txt", "*.text", "", "*.txt", "*.text", nullptr, RenameRuleField::Pattern},
        {" *.txt ", " *.text ", "", "*.txt", "*.text", nullptr, RenameRuleField::Pattern},
        {"", "x", "", "", "x", "Pattern is empty.", RenameRuleField::Pattern},
        {"", "", "", "", "", "Pattern is empty.", RenameRuleField::Pattern},
        {"*.txt", "  ", "", "*.txt", "", "Name is empty.", RenameRuleField::Name},
        {"*.htm", "*.html", "", "*.htm", "*.html", "Rename template already exists.",
         RenameRuleField::Pattern},
        {"*.htm", "*.html", "*.htm", "*.htm", "*.html", nullptr, RenameRuleField::Pattern},
        {"*.jpeg", "*.jpg", "*.htm", "*.jpeg", "*.jpg", "Rename template already exists.",
         RenameRuleField::Pattern},
    };
    for (const Case &c : cases) {
        const RenameRuleCheck check = CheckRenameRule(c.pattern, c.name, c.original, checker);
        EXPECT_EQ(check.rule.pattern, c.storedPattern) << c.pattern;
        EXPECT_EQ(check.rule.newName, c.storedName) << c.pattern;
        EXPECT_EQ(check.error.value_or(""), c.error ? c.error : "") << c.pattern;
        // field is compared only when an error is expected; with no error its value is left
        // unchecked.
        if (c.error) {
            EXPECT_EQ(check.field, c.field) << c.pattern;
        }
    }
}

} // namespace
} // namespace mirsand
