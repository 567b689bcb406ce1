#pragma once

// Building blocks of LoadProject (ProjectFile.h), shared by the readers of the current and the
// older layout. The readers are lenient with a setting's value: a word no row holds reads as the
// table's first row, a number out of range is clamped or ignored, an invalid host name is
// dropped, a password that does not unscramble reads as empty. They throw for the document's
// frame, and for the slips that could change what a run deletes: a name in the wrong letter
// case, a setting given twice with two values, a sync word no row holds.

#include "engine/project/ProjectFile.h"
#include "engine/project/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirsand {

struct Project;
struct ProjectSettings;

// The first Setting element inside the root's Settings elements whose attribute name equals
// name; empty when there is none.
XmlElement FindSettingElement(const XmlElement &root, std::string_view name);

bool TextDiffers(std::string_view text, std::string_view literal);

// Where a layout keeps a setting's text: nothing when it is missing.
using SettingLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The names under which a layout stores the connection settings (every field of
// ProjectSettings but the local root, the encryption and the proxy).
struct ConnectionSettingNames
{
    std::string_view hostName, remoteRoot, anonymous, userName, password, connectionCount, port,
        transferMode, answerTimeout, reconnectionCount, reconnectionTimeout, encoding, utf8Feature,
        clientInfo, timeZoneDetect, timeZone, timeCorrection, copyFileTime;
};
struct ProxySettingNames
{
    std::string_view type, hostName, port, userName, password;
};

// Every name of the list, in the order of its fields.
std::vector<std::string_view> NameList(const ConnectionSettingNames &names);
std::vector<std::string_view> NameList(const ProxySettingNames &names);

// Refuses (ProjectReadFileParseErrorException) an attribute of element whose name differs from
// one of known only in letter case: the setting it meant would be left at its default. Other
// names are left alone.
void CheckAttributeNames(const XmlElement &element, const std::vector<std::string_view> &known);

// Read the settings through lookup with the reader's rules; a missing or unconvertible value
// keeps what the field holds. A word no row holds is noted in warnings (may be null).
void ReadConnectionSettings(ProjectSettings &settings, const SettingLookup &lookup,
                            const ConnectionSettingNames &names, ProjectReadWarnings *warnings);
void ReadProxySettings(ProjectSettings &settings, const SettingLookup &lookup,
                       const ProxySettingNames &names, ProjectReadWarnings *warnings);

// The lists, in document order: Exclude patterns, Rename rules, Dir and File sync modes. Both
// layouts hold them alike. Throws ProjectReadFileParseErrorException for a Rename without
// pattern or name, for a Dir or File whose path may not be kept, and for a sync word that is
// missing or that no row holds (blanks, hyphens and letter case aside).
void ReadProjectLists(const XmlElement &root, Project &project);

// The local root a layout's text gives: normalised, and a relative one taken relative to the
// folder of the project file at projectPath; empty stays empty.
std::string LocalRootOfProjectFile(const std::string &projectPath, std::string_view text);

// The older layout: settings as attributes of the elements Local, FTP and Proxy. Called by
// LoadProject for files of a format below 1.3; path is the project file (a relative local root
// is taken relative to its folder).
std::shared_ptr<Project> ReadOldLayoutProject(const XmlElement &root, const std::string &path,
                                              ProjectReadWarnings *warnings);

} // namespace mirsand
