/*
 * Reads a project file of the older layout, where the settings sit as attributes of three child
 * elements of the root: Local, FTP and Proxy. Each must be present, or the file is refused as a
 * wrong frame. Their attributes go through the same connection and proxy setting readers the
 * current layout uses, given the older attribute names. The lists are then read from the root.
 */
#include "engine/common/PathHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/project/ProjectFileReader.h"

namespace mirsand {

namespace {

// A missing child throws a parse error with an empty detail. A file lacking any one of the three
// elements therefore fails whole, before anything is read from it.
XmlElement RequiredElement(const XmlElement &root, std::string_view name)
{
    XmlElement element = root.FirstChildElement(name);
    if (!element)
        throw ProjectReadFileParseErrorException();
    return element;
}

// Lets the shared setting readers ask for a value by setting name; in this layout each name is
// simply an attribute of the one element.
SettingLookup AttributeLookup(const XmlElement &element)
{
    return [element](std::string_view name) { return element.Attribute(name); };
}

// The attribute names of the older layout's settings.
constexpr std::string_view kLocalRootAttributeName = "rootDir";
// Aggregate initialisation is positional: each text fills the ConnectionSettingNames field in
// declaration order, so this list must keep that struct's order.
constexpr ConnectionSettingNames kFtpAttributeNames = {"hostName",
                                                       "rootDir",
                                                       "isAnonymous",
                                                       "userName",
                                                       "password",
                                                       "connectionCount",
                                                       "port",
                                                       "transferMode",
                                                       "serverAnswerTimeout",
                                                       "reconnectionCount",
                                                       "reconnectionTimeout",
                                                       "encoding",
                                                       "useUTF8Feature",
                                                       "sendClientInfo",
                                                       "timeZoneDetecting",
                                                       "timeZone",
                                                       "timeCorrection",
                                                       "copyFileTime"};
constexpr ProxySettingNames kProxyAttributeNames = {"type", "hostName", "port", "userName",
                                                    "password"};

} // namespace

std::shared_ptr<Project> ReadOldLayoutProject(const XmlElement &root, const std::string &path,
                                              ProjectReadWarnings *warnings)
{
    // Starts from MakeProject's defaults, so a setting the readers leave untouched keeps its
    // default value.
    auto project = MakeProject();
    ProjectSettings &settings = project->settings;

    const XmlElement local = RequiredElement(root, "Local");
    CheckAttributeNames(local, {kLocalRootAttributeName});
    // The local root was stored relative to the project file's folder, written on Windows
    // with "\" separators; NormalizePath takes "\" as a separator so it still resolves.
    settings.localRoot =
        LocalRootOfProjectFile(path, XmlGetAttributeText(local, kLocalRootAttributeName, ""));

    const XmlElement ftp = RequiredElement(root, "FTP");
    CheckAttributeNames(ftp, NameList(kFtpAttributeNames));
    settings.encryption = Encryption::Auto; // the older layout knows no encryption
    ReadConnectionSettings(settings, AttributeLookup(ftp), kFtpAttributeNames, warnings);

    const XmlElement proxy = RequiredElement(root, "Proxy");
    CheckAttributeNames(proxy, NameList(kProxyAttributeNames));
    ReadProxySettings(settings, AttributeLookup(proxy), kProxyAttributeNames, warnings);

    // The path is set only after every part has been read; any throw above leaves no project
    // behind.
    ReadProjectLists(root, *project);
    project->filePath = path;
    return project;
}

} // namespace mirsand
