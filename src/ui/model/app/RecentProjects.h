#pragma once

// The recent-projects list of the windowed program: at most ten absolute project paths, most
// recently used first, stored under the program key's subkey "projects" as string values "0",
// "1", ... ("0" the most recent). The File menu shows a copy sorted without regard to case
// (ties: case-sensitive order); action OpenRecent0 + i opens entry i of that sorted copy.
// Every running instance keeps its own copy and reloads it when another one saved.

#include "engine/settings/RegistryKey.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirsand {

inline constexpr size_t kMaxRecentProjects = 10;
// Longest text of a recent item, in characters; longer paths lose their middle.
inline constexpr size_t kRecentItemLength = 128;

struct RecentMenuItem
{
    std::string text; // ready for a menu: "&" doubled, so a path shows as it is
    uint32_t command; // kFirstRecentCommand + i, or kNoRecentCommand for "None"
};

class RecentProjects
{
public:
    // programKey: the key whose subkey "projects" holds the list. saved: called after every
    // save with whether the store took it (true: tell every instance to reload; false: the
    // list stays in memory only and the settings are not touched).
    explicit RecentProjects(RegistryKey programKey,
                            std::function<void(bool stored)> saved = nullptr);

    void SetSavedCallback(std::function<void(bool stored)> saved);

    // Reads the list again: values "0", "1", ... up to the first one missing (a value that is
    // not a string reads as an empty path); no limit applies.
    void Load();
    // Puts the path first (an entry with exactly that path goes), keeps ten, saves.
    void Add(const std::string &absolutePath);
    // Takes the path out (compared exactly, as the file system does) and saves; nothing when
    // absent.
    void Remove(const std::string &absolutePath);
    // Writes the list as one change of the store, replacing the whole "projects" subkey.
    void Save();

    const std::vector<std::string> &List() const { return m_list; }
    const std::vector<std::string> &MenuList() const { return m_menuList; }
    // The items of the "Recent Projects" submenu: "None" alone for an empty list.
    std::vector<RecentMenuItem> MenuItems() const;

private:
    void RebuildMenuList();

    RegistryKey m_programKey;
    std::function<void(bool)> m_saved;
    std::vector<std::string> m_list;
    std::vector<std::string> m_menuList;
};

// The process's list, over ProgramRegistryKey(), made on first use.
RecentProjects &ProcessRecentProjects();

// The path shortened to at most maxLength characters by putting "..." in place of its middle:
// the start and the file name stay ("/home/ann/.../site.mirsand"); a file name that is too long
// alone keeps its start and ends in "...".
std::string CompactPath(const std::string &path, size_t maxLength);

// "&" doubled, so a menu shows the text as it is instead of taking "&" as a mnemonic mark.
std::string EscapeMenuText(const std::string &text);

} // namespace mirsand
