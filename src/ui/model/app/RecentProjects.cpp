/*
 * Keeps the recent-projects list in memory, most recent first, and mirrors it to the settings
 * store. Load reads the numbered string values. Add and Remove edit the list, rebuild the sorted
 * menu copy and then Save. Save rewrites the whole "projects" subkey in one change and reports the
 * outcome through the saved callback. MenuItems turns the sorted copy into menu entries, shortened
 * by CompactPath and escaped by EscapeMenuText.
 */
#include "ui/model/app/RecentProjects.h"

#include "ui/model/commands/CommandTables.h"

#include "base/TextHelpers.h"
#include "engine/common/CaseFolding.h"

#include <algorithm>

namespace mirsand {
namespace {

constexpr std::string_view kProjectsKey = "projects";

// Deletes a key and everything below it, depth first (a key with subkeys cannot go).
void DeleteKeyTree(SettingsNode &parent, std::string_view name)
{
    SettingsNode *node = parent.FindKey(name);
    if (!node) {
        return;
    }
    for (const std::string &child : node->SubKeyNames()) {
        DeleteKeyTree(*node, child);
    }
    parent.DeleteKey(name);
}

std::vector<TextUnit> Units(const std::string &text)
{
    return SplitTextUnits(text);
}

std::string Slice(const std::string &text, const std::vector<TextUnit> &units, size_t first,
                  size_t count)
{
    if (count == 0) {
        return {};
    }
    // Units give positions in text, so count units from first span the bytes from the first unit's
    // begin to the last unit's end. Count 0 would index the unit before first, hence the early
    // return.
    return text.substr(units[first].begin, units[first + count - 1].end - units[first].begin);
}

} // namespace

RecentProjects::RecentProjects(RegistryKey programKey, std::function<void(bool)> saved)
    : m_programKey(std::move(programKey))
    , m_saved(std::move(saved))
{}

void RecentProjects::SetSavedCallback(std::function<void(bool)> saved)
{
    m_saved = std::move(saved);
}

void RecentProjects::Load()
{
    m_list.clear();
    const SettingsNode projects = m_programKey.SubKey(kProjectsKey).Snapshot();
    // Names run from "0" with no upper bound until one is missing, so a gap at "3" hides "4" and
    // every later value.
    for (uint32_t i = 0;; ++i) {
        const SettingsValue *value = projects.FindValue(UIntToWString(i));
        if (!value) {
            break;
        }
        // A value of another type keeps its slot as an empty path.
        m_list.push_back(value->type == kSettingsString ? value->bytes : std::string());
    }
    RebuildMenuList();
}

void RecentProjects::Add(const std::string &absolutePath)
{
    // Paths are case-sensitive here: "/p/Site.mirsand" and "/p/site.mirsand" are two projects.
    const auto same = std::find(m_list.begin(), m_list.end(), absolutePath);
    if (same != m_list.end()) {
        m_list.erase(same);
    }
    // Example: Add("B") on [A, B, C] gives [B, A, C]. A new path on a full list of ten pushes the
    // oldest, the eleventh, out through resize.
    m_list.insert(m_list.begin(), absolutePath);
    if (m_list.size() > kMaxRecentProjects) {
        m_list.resize(kMaxRecentProjects);
    }
    RebuildMenuList();
    Save();
}

void RecentProjects::Remove(const std::string &absolutePath)
{
    const auto same = std::find(m_list.begin(), m_list.end(), absolutePath);
    if (same == m_list.end()) {
        return;
    }
    m_list.erase(same);
    RebuildMenuList();
    Save();
}

void RecentProjects::Save()
{
    const std::vector<std::string> list = m_list;
    const SettingsStatus status = m_programKey.Modify([&list](SettingsNode &key) {
        // Deleting the old subkey first drops values past the new end. Shrinking from five entries
        // to four would otherwise leave a stale "4" that Load reads back.
        DeleteKeyTree(key, kProjectsKey);
        SettingsNode &projects = key.CreateKey(kProjectsKey);
        for (size_t i = 0; i < list.size(); ++i) {
            projects.SetValue(UIntToWString(static_cast<uint32_t>(i)),
                              SettingsValue::String(list[i]));
        }
        // The change itself always succeeds; status carries what the store reports for Modify.
        return SettingsStatus{};
    });
    // A store that cannot take the list (a damaged or unwritable settings file) is left alone;
    // the list lives on in memory. Nothing is reported.
    if (m_saved) {
        m_saved(status.ok());
    }
}

std::vector<RecentMenuItem> RecentProjects::MenuItems() const
{
    if (m_menuList.empty()) {
        return {{"None", kNoRecentCommand}};
    }
    std::vector<RecentMenuItem> items;
    // Load applies no limit, so more than ten stored paths can reach here. The bound keeps ten
    // items and keeps their commands within kFirstRecentCommand to kFirstRecentCommand + 9.
    for (size_t i = 0; i < m_menuList.size() && i < kMaxRecentProjects; ++i) {
        items.push_back({EscapeMenuText(CompactPath(m_menuList[i], kRecentItemLength)),
                         kFirstRecentCommand + static_cast<uint32_t>(i)});
    }
    return items;
}

void RecentProjects::RebuildMenuList()
{
    m_menuList = m_list;
    // Case-insensitive order first, byte order on ties: "/p/b", "/p/a", "/p/A" sort as "/p/A",
    // "/p/a", "/p/b". stable_sort keeps exact duplicates in list order.
    std::stable_sort(m_menuList.begin(), m_menuList.end(),
                     [](const std::string &a, const std::string &b) {
                         const int folded = CompareNoCase(a, b);
                         return folded != 0 ? folded < 0 : a < b;
                     });
}

RecentProjects &ProcessRecentProjects()
{
    // A function-local static, built on the first call.
    static RecentProjects recent(ProgramRegistryKey());
    return recent;
}

std::string CompactPath(const std::string &path, size_t maxLength)
{
    // Lengths are counted in the units from SplitTextUnits, not in bytes.
    const std::vector<TextUnit> units = Units(path);
    if (units.size() <= maxLength) {
        return path;
    }
    const std::string ellipsis = "...";
    // A limit of 0 to 3 gives that many dots and nothing of the path.
    if (maxLength <= ellipsis.size()) {
        return ellipsis.substr(0, maxLength);
    }
    // The file name with the separator before it.
    size_t nameStart = units.size();
    // Scans back to the last '/'. The step after the loop moves onto that slash so the name keeps
    // its separator. Without a slash, nameStart is 0 and the whole path counts as the name.
    while (nameStart > 0 && units[nameStart - 1].value != U'/') {
        --nameStart;
    }
    if (nameStart > 0) {
        --nameStart;
    }
    const size_t nameLength = units.size() - nameStart;
    // Example with maxLength 128: a 140-unit path ending in "/site.mirsand" (13 units) keeps a
    // 112-unit head, then "...", then the name. A 130-unit name instead keeps 125 units after its
    // slash, then "...".
    if (nameLength + ellipsis.size() >= maxLength) {
        // Even the name does not fit: its start, then "...".
        const size_t keep = maxLength - ellipsis.size();
        const size_t first =
            nameStart < units.size() && units[nameStart].value == U'/' ? nameStart + 1 : nameStart;
        // The min covers a name shorter than keep after its slash is skipped.
        return Slice(path, units, first, std::min(keep, units.size() - first)) + ellipsis;
    }
    const size_t headLength = maxLength - ellipsis.size() - nameLength;
    return Slice(path, units, 0, headLength) + ellipsis + Slice(path, units, nameStart, nameLength);
}

std::string EscapeMenuText(const std::string &text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Example: "a&b" becomes "a&&b".
        escaped += c;
        if (c == '&') {
            escaped += '&';
        }
    }
    return escaped;
}

} // namespace mirsand
