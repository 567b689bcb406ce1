/*
 * Holds an editable copy of a project's exclude patterns and rename rules, each entry keyed by an
 * id taken from a counter, so a row keeps its identity while its text changes. The display order
 * sorts ids by pattern, first ignoring case and then by bytes, while ApplyTo writes the entries
 * back in the maps' own order. The check functions trim the typed text and test it against the set
 * through a PatternExistsChecker; a pattern left equal to its original is never looked up.
 */
#include "ui/model/dialogs/project/FileRulesEditing.h"

#include "base/TextHelpers.h"
#include "engine/common/CaseFolding.h"

#include <algorithm>

namespace mirsand {

int CompareRulePatterns(std::string_view a, std::string_view b)
{
    const int folded = CompareNoCase(a, b);
    if (folded != 0)
        return folded;
    // Only patterns that CompareNoCase finds equal get here: "ABC" sorts before "abc" because 'A'
    // is below 'a' in bytes.
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Entries are added in the project's list order, so they get ids from the counters in that order.
FileRulesWorkingSet::FileRulesWorkingSet(const Project &project)
{
    for (const std::string &pattern : project.excludePatterns)
        AddPattern(pattern);
    for (const RenameRule &rule : project.renameRules)
        AddRule(rule);
}

int FileRulesWorkingSet::AddPattern(std::string pattern)
{
    // Ids only grow, even after RemovePattern, so a stale id finds nothing.
    const int id = m_nextPatternId++;
    m_patterns.emplace(id, std::move(pattern));
    return id;
}

void FileRulesWorkingSet::SetPattern(int id, std::string pattern)
{
    auto found = m_patterns.find(id);
    // An unknown id, such as one already removed, is ignored.
    if (found != m_patterns.end())
        found->second = std::move(pattern);
}

void FileRulesWorkingSet::RemovePattern(int id)
{
    m_patterns.erase(id);
}

int FileRulesWorkingSet::AddRule(RenameRule rule)
{
    const int id = m_nextRuleId++;
    m_rules.emplace(id, std::move(rule));
    return id;
}

void FileRulesWorkingSet::SetRule(int id, RenameRule rule)
{
    auto found = m_rules.find(id);
    if (found != m_rules.end())
        found->second = std::move(rule);
}

void FileRulesWorkingSet::RemoveRule(int id)
{
    m_rules.erase(id);
}

namespace {

template<typename Map, typename PatternOf>
std::vector<int> DisplayOrder(const Map &map, PatternOf patternOf)
{
    std::vector<int> ids;
    ids.reserve(map.size());
    for (const auto &[id, entry] : map)
        ids.push_back(id);
    // The sort is stable, so ids whose patterns compare equal keep the order the map gives them.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
        // Every id was taken from the map itself, so map.at always finds it.
        return CompareRulePatterns(patternOf(map.at(a)), patternOf(map.at(b))) < 0;
    });
    return ids;
}

} // namespace

std::vector<int> FileRulesWorkingSet::PatternDisplayOrder() const
{
    return DisplayOrder(m_patterns,
                        [](const std::string &pattern) -> const std::string & { return pattern; });
}

std::vector<int> FileRulesWorkingSet::RuleDisplayOrder() const
{
    return DisplayOrder(m_rules,
                        [](const RenameRule &rule) -> const std::string & { return rule.pattern; });
}

void FileRulesWorkingSet::ApplyTo(Project &project) const
{
    std::vector<std::string> patterns;
    patterns.reserve(m_patterns.size());
    // Entries are written in the map's order of ids, not in the display order.
    for (const auto &[id, pattern] : m_patterns)
        patterns.push_back(pattern);
    std::vector<RenameRule> rules;
    rules.reserve(m_rules.size());
    for (const auto &[id, rule] : m_rules)
        rules.push_back(rule);
    project.excludePatterns = std::move(patterns);
    project.renameRules = std::move(rules);
}

bool FileRulesWorkingSet::PatternExists::Exists(const std::string &pattern) const
{
    // Needs an exact, case-sensitive match and scans every pattern; "abc" and "ABC" are not
    // duplicates here.
    return std::any_of(m_set.m_patterns.begin(), m_set.m_patterns.end(),
                       [&](const auto &entry) { return entry.second == pattern; });
}

bool FileRulesWorkingSet::RuleExists::Exists(const std::string &pattern) const
{
    return std::any_of(m_set.m_rules.begin(), m_set.m_rules.end(),
                       [&](const auto &entry) { return entry.second.pattern == pattern; });
}

ExcludePatternCheck CheckExcludePattern(std::string_view typed, std::string_view original,
                                        const PatternExistsChecker &checker)
{
    ExcludePatternCheck check{TrimWString(typed), std::nullopt};
    // An empty pattern is reported before the existence check. That check is skipped when the
    // pattern equals the original exactly, so saving an entry unchanged passes.
    if (check.pattern.empty())
        check.error = FileRulesText::kExcludeEmpty;
    else if (check.pattern != original && checker.Exists(check.pattern))
        check.error = FileRulesText::kExcludeExists;
    return check;
}

RenameRuleCheck CheckRenameRule(std::string_view typedPattern, std::string_view typedName,
                                std::string_view originalPattern,
                                const PatternExistsChecker &checker)
{
    RenameRuleCheck check;
    check.rule.pattern = TrimWString(typedPattern);
    check.rule.newName = TrimWString(typedName);
    // Checked in the order pattern empty, name empty, pattern exists. Only the first failure is
    // reported, and field names the edit it concerns.
    if (check.rule.pattern.empty()) {
        check.error = FileRulesText::kRenamePatternEmpty;
        check.field = RenameRuleField::Pattern;
    } else if (check.rule.newName.empty()) {
        check.error = FileRulesText::kRenameNameEmpty;
        check.field = RenameRuleField::Name;
    } else if (check.rule.pattern != originalPattern && checker.Exists(check.rule.pattern)) {
        check.error = FileRulesText::kRenameExists;
        check.field = RenameRuleField::Pattern;
    }
    return check;
}

} // namespace mirsand
