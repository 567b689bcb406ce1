#pragma once

// Building blocks of LoadProject (ProjectFile.h), shared by the readers of the current and the
// older layout. The readers never fail on a value: a word no row holds reads as the table's
// first row, a number out of range is clamped or ignored, an invalid host name is dropped, a
// password that does not unscramble reads as empty. Only the document's frame makes them throw.

#include "engine/project/ProjectFile.h"
#include "engine/project/XmlDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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

// Read the settings through lookup with the reader's rules; a missing or unconvertible value
// keeps what the field holds. A word no row holds is noted in warnings (may be null).
void ReadConnectionSettings(ProjectSettings &settings, const SettingLookup &lookup,
                            const ConnectionSettingNames &names, ProjectReadWarnings *warnings);
void ReadProxySettings(ProjectSettings &settings, const SettingLookup &lookup,
                       const ProxySettingNames &names, ProjectReadWarnings *warnings);

// The lists, in document order: Exclude patterns, Rename rules, Dir and File sync modes. Both
// layouts hold them alike. Throws ProjectReadFileParseErrorException for a Rename without
// pattern or name and for a Dir or File whose path may not be kept. A sync word no row holds is
// noted in warnings (may be null).
void ReadProjectLists(const XmlElement &root, Project &project, ProjectReadWarnings *warnings);

// The older layout: settings as attributes of the elements Local, FTP and Proxy. Called by
// LoadProject for files of a format below 1.3; path is the project file (a relative local root
// is taken relative to its folder).
std::shared_ptr<Project> ReadOldLayoutProject(const XmlElement &root, const std::string &path,
                                              ProjectReadWarnings *warnings);

} // namespace mirsand
