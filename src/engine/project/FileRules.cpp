#include "engine/project/FileRules.h"

#include "engine/common/CaseFolding.h"
#include "engine/common/PathHelpers.h"

#include <algorithm>

namespace mirsand {
namespace {

// Whether pattern unit p takes text unit t on its own (p is not "*").
bool UnitMatches(char32_t p, char32_t t)
{
    return p == U'?' || UnitsEqualNoCase(p, t);
}

// The match table, row by row from the end of the pattern: row i, column j says whether
// pattern[i..] matches text[j..]. A star's cell is "the rest matches here or the star takes
// one more character", which replaces the backtracking search (exponential for patterns such
// as "*a*a*a*a*b") by one pass over the table.
class MatchTable
{
public:
    MatchTable(const std::vector<TextUnit> &pattern, const std::vector<TextUnit> &text)
        : m_columns(text.size() + 1)
        , m_cells((pattern.size() + 1) * m_columns, false)
    {
        const size_t n = text.size();
        Set(pattern.size(), n, true);
        for (size_t i = pattern.size(); i-- > 0;) {
            const char32_t p = pattern[i].value;
            if (p == U'*') {
                Set(i, n, At(i + 1, n));
                for (size_t j = n; j-- > 0;)
                    Set(i, j, At(i + 1, j) || At(i, j + 1));
            } else {
                for (size_t j = 0; j < n; ++j)
                    Set(i, j, UnitMatches(p, text[j].value) && At(i + 1, j + 1));
            }
        }
    }

    bool At(size_t i, size_t j) const { return m_cells[i * m_columns + j]; }

private:
    void Set(size_t i, size_t j, bool value) { m_cells[i * m_columns + j] = value; }

    size_t m_columns;
    std::vector<bool> m_cells;
};

} // namespace

bool WildcardMatch(std::string_view pattern, std::string_view text)
{
    const std::vector<TextUnit> p = SplitTextUnits(pattern);
    const std::vector<TextUnit> t = SplitTextUnits(text);
    const size_t n = t.size();
    // Two rows of the match table are enough when no captures are wanted.
    std::vector<char> next(n + 1, 0);
    std::vector<char> row(n + 1, 0);
    next[n] = 1;
    for (size_t i = p.size(); i-- > 0;) {
        const char32_t unit = p[i].value;
        if (unit == U'*') {
            row[n] = next[n];
            for (size_t j = n; j-- > 0;)
                row[j] = next[j] || row[j + 1];
        } else {
            row[n] = 0;
            for (size_t j = 0; j < n; ++j)
                row[j] = UnitMatches(unit, t[j].value) && next[j + 1];
        }
        std::swap(row, next);
    }
    return next[0] != 0;
}

bool WildcardMatchCapture(std::string_view pattern, std::string_view text,
                          std::vector<std::string> &captures)
{
    const std::vector<TextUnit> p = SplitTextUnits(pattern);
    const std::vector<TextUnit> t = SplitTextUnits(text);
    const MatchTable table(p, t);
    if (!table.At(0, 0))
        return false;
    const auto offset = [&](size_t j) { return j < t.size() ? t[j].begin : text.size(); };
    // Walk the table from the front: a star takes the shortest run after which the rest still
    // matches, exactly the choice of a left-to-right backtracking search.
    std::vector<std::string> found;
    size_t j = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        if (p[i].value == U'*') {
            size_t k = j;
            while (!table.At(i + 1, k))
                ++k;
            found.emplace_back(text.substr(offset(j), offset(k) - offset(j)));
            j = k;
        } else {
            if (p[i].value == U'?')
                found.emplace_back(text.substr(t[j].begin, t[j].end - t[j].begin));
            ++j;
        }
    }
    captures.insert(captures.end(), found.rbegin(), found.rend());
    return true;
}

std::string BuildRenameTarget(std::string_view newName, const std::vector<std::string> &captures)
{
    std::string target;
    size_t cursor = captures.size(); // the pattern's first capture is the last element
    for (const char c : newName) {
        if (c != '*' && c != '?') {
            target += c;
            continue;
        }
        if (cursor == 0)
            continue;
        const std::string &capture = captures[--cursor];
        if (c == '*') {
            target += capture;
        } else if (!capture.empty()) {
            size_t end = 0;
            ReadTextUnit(capture, end);
            target.append(capture, 0, end);
        }
    }
    return target;
}

FileRules::FileRules(std::vector<std::string> excludePatterns, std::vector<RenameRule> renameRules)
    : m_excludePatterns(std::move(excludePatterns))
    , m_renameRules(std::move(renameRules))
{}

FileRuleResult FileRules::Evaluate(const std::string &name) const
{
    {
        std::lock_guard lock(m_cacheMutex);
        if (auto found = m_cache.find(name); found != m_cache.end())
            return found->second;
    }
    FileRuleResult result = Compute(name);
    std::lock_guard lock(m_cacheMutex);
    return m_cache.try_emplace(name, std::move(result)).first->second;
}

FileRuleResult FileRules::Compute(std::string_view name) const
{
    FileRuleResult result;
    result.excluded = std::any_of(m_excludePatterns.begin(), m_excludePatterns.end(),
                                  [&](const std::string &p) { return WildcardMatch(p, name); });
    std::vector<std::string> captures;
    for (const RenameRule &rule : m_renameRules) {
        captures.clear();
        if (WildcardMatchCapture(rule.pattern, name, captures)) {
            result.renamed = true;
            result.newName = BuildRenameTarget(rule.newName, captures);
            result.unusableName = !IsUsableItemName(result.newName);
            break;
        }
    }
    return result;
}

} // namespace mirsand
