#pragma once

// The sync modes a user set explicitly, per local path; everything else inherits from its
// parent. Paths are sync-mode paths (PathHelpers.h): local names from the local root joined
// with "/", the root being "". Directories and files have separate maps, so a directory and a
// file with textually equal paths are independent entries.
//
// The root directory entry is the start of every inheritance walk and is always present: it
// starts as full, may be changed to merge or no-sync, and can never be removed (setting it to
// inherit is ignored), so a walk up the parents always ends at a mode.

#include "engine/common/EngineChoices.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace mirsand {

class SyncProperties
{
public:
    // The root directory entry "" with mode full, nothing else.
    SyncProperties();

    // Full, Merge or NoSync store or replace the entry; Inherit removes it (nothing when there
    // is none). A value outside 0..3 changes nothing.
    void SetDirectoryMode(std::string_view path, SyncMode mode);
    void SetFileMode(std::string_view path, SyncMode mode);

    // The path's own mode; Inherit when it has no entry.
    SyncMode DirectoryMode(std::string_view path) const;
    SyncMode FileMode(std::string_view path) const;

    // Every entry of one map, in path byte order (callers must not depend on the order).
    void ForEachDirectory(const std::function<void(const std::string &, SyncMode)> &function) const;
    void ForEachFile(const std::function<void(const std::string &, SyncMode)> &function) const;

    size_t DirectoryCount() const { return m_directories.size(); }
    size_t FileCount() const { return m_files.size(); }

private:
    using ModeMap = std::map<std::string, SyncMode, std::less<>>;
    static void SetMode(ModeMap &map, std::string_view path, SyncMode mode);
    static SyncMode Lookup(const ModeMap &map, std::string_view path);

    ModeMap m_directories;
    ModeMap m_files;
};

} // namespace mirsand
