#pragma once

// The display-free part of the file rules dialogs: the working copies of a project's exclude
// patterns and rename rules while the dialog is open, their display order, the existence checks
// the editing dialogs ask, and the checks of what was typed. Nothing reaches the project before
// ApplyTo.

#include "engine/project/FileRules.h"
#include "engine/project/Project.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

namespace FileRulesText {
inline constexpr const char *kTitle = "File Rules";
inline constexpr const char *kExcludeGroup = "File Excludes";
inline constexpr const char *kRenameGroup = "File Rename";
inline constexpr const char *kPatternColumn = "Pattern";
inline constexpr const char *kNameColumn = "Name";
inline constexpr const char *kAdd = "Add";
inline constexpr const char *kEdit = "Edit";
inline constexpr const char *kDelete = "Delete";
inline constexpr const char *kExcludeTitle = "File Exclude Pattern";
inline constexpr const char *kRenameTitle = "File Rename";
inline constexpr const char *kPatternLabel = "Pattern";
inline constexpr const char *kNameLabel = "Name";
inline constexpr const char *kErrorCaption = "Error";
inline constexpr const char *kWarningCaption = "Warning";
inline constexpr const char *kExcludeEmpty = "Pattern is empty";
inline constexpr const char *kExcludeExists = "Pattern already exists";
inline constexpr const char *kRenamePatternEmpty = "Pattern is empty.";
inline constexpr const char *kRenameNameEmpty = "Name is empty.";
inline constexpr const char *kRenameExists = "Rename template already exists.";
inline constexpr const char *kDeletePattern = "Delete pattern?";
inline constexpr const char *kDeleteRule = "Delete rule?";
} // namespace FileRulesText

// Characters the pattern and name edits take.
inline constexpr int kRulePatternMaxLength = 64;

class PatternExistsChecker
{
public:
    virtual ~PatternExistsChecker() = default;
    // Whether the text equals (exactly, case-sensitive) a pattern of the list it checks.
    virtual bool Exists(const std::string &pattern) const = 0;
};

// The order both lists are shown in: the patterns compared without regard to case, ties by
// their bytes. Negative, 0 or positive.
int CompareRulePatterns(std::string_view a, std::string_view b);

class FileRulesWorkingSet
{
public:
    // Ids from 0 up, first to the project's entries in their order.
    explicit FileRulesWorkingSet(const Project &project);
    FileRulesWorkingSet(const FileRulesWorkingSet &) = delete;
    FileRulesWorkingSet &operator=(const FileRulesWorkingSet &) = delete;

    // The entries by id; ids only grow and are never given twice.
    const std::map<int, std::string> &Patterns() const { return m_patterns; }
    const std::map<int, RenameRule> &Rules() const { return m_rules; }

    int AddPattern(std::string pattern);
    void SetPattern(int id, std::string pattern);
    void RemovePattern(int id);
    int AddRule(RenameRule rule);
    void SetRule(int id, RenameRule rule);
    void RemoveRule(int id);

    // The ids of each list in display order (CompareRulePatterns).
    std::vector<int> PatternDisplayOrder() const;
    std::vector<int> RuleDisplayOrder() const;

    const PatternExistsChecker &PatternChecker() const { return m_patternChecker; }
    const PatternExistsChecker &RuleChecker() const { return m_ruleChecker; }

    // Replaces the project's two lists with the working ones, each in id order (the project's
    // order, then the order of adding): the order of rename rules decides which rule a file
    // takes, so it must not depend on how the entries happen to be held.
    void ApplyTo(Project &project) const;

private:
    class PatternExists final : public PatternExistsChecker
    {
    public:
        explicit PatternExists(const FileRulesWorkingSet &set)
            : m_set(set)
        {}
        bool Exists(const std::string &pattern) const override;

    private:
        const FileRulesWorkingSet &m_set;
    };
    class RuleExists final : public PatternExistsChecker
    {
    public:
        explicit RuleExists(const FileRulesWorkingSet &set)
            : m_set(set)
        {}
        bool Exists(const std::string &pattern) const override;

    private:
        const FileRulesWorkingSet &m_set;
    };

    std::map<int, std::string> m_patterns;
    std::map<int, RenameRule> m_rules;
    int m_nextPatternId = 0;
    int m_nextRuleId = 0;
    PatternExists m_patternChecker{*this};
    RuleExists m_ruleChecker{*this};
};

// The checks of the two editing dialogs' OK. original: the pattern the dialog was opened with;
// typing it again is accepted although the checker finds it (it is the entry being edited).
struct ExcludePatternCheck
{
    std::string pattern;              // trimmed
    std::optional<std::string> error; // empty: accepted
};
ExcludePatternCheck CheckExcludePattern(std::string_view typed, std::string_view original,
                                        const PatternExistsChecker &checker);

enum class RenameRuleField
{
    Pattern,
    Name,
};

struct RenameRuleCheck
{
    RenameRule rule;                                  // both fields trimmed
    std::optional<std::string> error;                 // empty: accepted
    RenameRuleField field = RenameRuleField::Pattern; // the field the error is about
};
RenameRuleCheck CheckRenameRule(std::string_view typedPattern, std::string_view typedName,
                                std::string_view originalPattern,
                                const PatternExistsChecker &checker);

} // namespace mirsand
