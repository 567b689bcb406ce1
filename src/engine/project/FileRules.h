#pragma once

// Exclude patterns and rename rules of a project, evaluated per file name. Patterns use "*"
// (any run, possibly empty) and "?" (one character); other characters compare without regard
// to case (simple Unicode case folding, CaseFolding.h). A rename rule's new name takes over the
// text the pattern's wildcards matched: its k-th wildcard takes the pattern's k-th capture, "*"
// the whole capture and "?" its first character.

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mirsand {

struct RenameRule
{
    std::string pattern;
    std::string newName;

    bool operator==(const RenameRule &) const = default;
};

struct FileRuleResult
{
    bool excluded = false;
    bool renamed = false;
    std::string newName; // meaningful when renamed
    // Set when renamed and newName cannot stand as a name in a directory (empty, "." or "..",
    // or holding "/", "\", NUL, CR or LF, see IsUsableItemName): a rule error, never a name to
    // upload under, since it would leave the directory or break the command line.
    bool unusableName = false;

    bool operator==(const FileRuleResult &) const = default;
};

// Whether pattern matches the whole text. Runs in time proportional to the product of the two
// lengths, whatever the pattern.
bool WildcardMatch(std::string_view pattern, std::string_view text);

// Like WildcardMatch; on success appends one text per wildcard of the pattern to captures, in
// reverse pattern order (the last element belongs to the pattern's first wildcard). Each "*"
// takes the shortest run that lets the rest of the pattern match, the leftmost star first; "?"
// captures the one character it took. Captures keep the case of text. On failure captures is
// left as it was.
bool WildcardMatchCapture(std::string_view pattern, std::string_view text,
                          std::vector<std::string> &captures);

// The new name with its wildcards filled from captures (as WildcardMatchCapture leaves them).
// Wildcards beyond the captures append nothing.
std::string BuildRenameTarget(std::string_view newName, const std::vector<std::string> &captures);

class FileRules
{
public:
    FileRules(std::vector<std::string> excludePatterns, std::vector<RenameRule> renameRules);

    FileRules(const FileRules &) = delete;
    FileRules &operator=(const FileRules &) = delete;

    // The result for a file name: excluded when some exclude pattern matches; renamed by the
    // first rename rule whose pattern matches (later rules are not tried). Each name is worked
    // out once for the life of this object; safe to call from several threads.
    FileRuleResult Evaluate(const std::string &name) const;

    const std::vector<std::string> &ExcludePatterns() const { return m_excludePatterns; }
    const std::vector<RenameRule> &RenameRules() const { return m_renameRules; }

private:
    FileRuleResult Compute(std::string_view name) const;

    const std::vector<std::string> m_excludePatterns;
    const std::vector<RenameRule> m_renameRules;
    mutable std::mutex m_cacheMutex;
    mutable std::unordered_map<std::string, FileRuleResult> m_cache; // exact name -> result
};

} // namespace mirsand
