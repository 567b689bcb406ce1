/*
 * Stores explicit sync modes in two ordered maps, one for directories and one for files, through a
 * shared SetMode and Lookup pair. A path without an entry reads as Inherit. Only the directory
 * setter guards the root entry that the constructor creates.
 */
#include "engine/project/SyncProperties.h"

namespace mirsand {

SyncProperties::SyncProperties()
{
    m_directories.emplace("", SyncMode::Full);
}

void SyncProperties::SetMode(ModeMap &map, std::string_view path, SyncMode mode)
{
    switch (mode) {
    case SyncMode::Inherit:
        // The path is found as a string_view through the transparent comparator, then erased by
        // iterator, so a removal never builds a std::string.
        if (auto found = map.find(path); found != map.end())
            map.erase(found);
        break;
    case SyncMode::Full:
    case SyncMode::Merge:
    case SyncMode::NoSync:
        map.insert_or_assign(std::string(path), mode);
        break;
    }
}

SyncMode SyncProperties::Lookup(const ModeMap &map, std::string_view path)
{
    const auto found = map.find(path);
    // Absence and Inherit give the same answer, because no stored entry ever holds Inherit.
    return found == map.end() ? SyncMode::Inherit : found->second;
}

void SyncProperties::SetDirectoryMode(std::string_view path, SyncMode mode)
{
    // A project file may say "inherit" for the root; the root keeps its mode instead, because
    // every inheritance walk ends there.
    if (path.empty() && mode == SyncMode::Inherit)
        return;
    SetMode(m_directories, path, mode);
}

void SyncProperties::SetFileMode(std::string_view path, SyncMode mode)
{
    SetMode(m_files, path, mode);
}

SyncMode SyncProperties::DirectoryMode(std::string_view path) const
{
    return Lookup(m_directories, path);
}

SyncMode SyncProperties::FileMode(std::string_view path) const
{
    return Lookup(m_files, path);
}

void SyncProperties::ForEachDirectory(
    const std::function<void(const std::string &, SyncMode)> &function) const
{
    for (const auto &[path, mode] : m_directories)
        function(path, mode);
}

void SyncProperties::ForEachFile(
    const std::function<void(const std::string &, SyncMode)> &function) const
{
    for (const auto &[path, mode] : m_files)
        function(path, mode);
}

} // namespace mirsand
