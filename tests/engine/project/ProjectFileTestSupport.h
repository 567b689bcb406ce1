#pragma once

#include "engine/project/Project.h"
#include "support/TestPaths.h"

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace mirsand::test {

inline std::string FixturePath(const std::string &name)
{
    return std::string(kSourceDir) + "/tests/engine/project/fixtures/" + name;
}

// The scrambled passwords are the only part of a saved file that changes from save to save.
inline std::string MaskPasswords(const std::string &text)
{
    static const std::regex scrambled("(name=\"(?:password|proxyPassword)\" value=\")[0-9A-F]+\"");
    return std::regex_replace(text, scrambled, "$1*\"");
}

using SyncEntries = std::vector<std::pair<std::string, SyncMode>>;

inline SyncEntries DirectoryEntries(const Project &project)
{
    SyncEntries entries;
    project.syncProperties.ForEachDirectory(
        [&](const std::string &path, SyncMode mode) { entries.emplace_back(path, mode); });
    return entries;
}

inline SyncEntries FileEntries(const Project &project)
{
    SyncEntries entries;
    project.syncProperties.ForEachFile(
        [&](const std::string &path, SyncMode mode) { entries.emplace_back(path, mode); });
    return entries;
}

// A project file of the current layout: the root element with the given attributes around body.
inline std::string ProjectDocument(
    const std::string &body,
    const std::string &rootAttributes = R"(version="1.3" compatible="1.3" program="1.6.0")")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Mirsand " + rootAttributes + ">" + body +
           "</Mirsand>\n";
}

inline std::string SettingsBody(const std::vector<std::pair<std::string, std::string>> &settings)
{
    std::string body = "<Settings>";
    for (const auto &[name, value] : settings)
        body += "<Setting name=\"" + name + "\" value=\"" + value + "\"/>";
    return body + "</Settings>";
}

} // namespace mirsand::test
