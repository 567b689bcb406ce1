#include "engine/common/PathHelpers.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"
#include "engine/project/ProjectFileReader.h"

namespace mirsand {

namespace {

XmlElement RequiredElement(const XmlElement &root, std::string_view name)
{
    XmlElement element = root.FirstChildElement(name);
    if (!element)
        throw ProjectReadFileParseErrorException();
    return element;
}

SettingLookup AttributeLookup(const XmlElement &element)
{
    return [element](std::string_view name) { return element.Attribute(name); };
}

} // namespace

std::shared_ptr<Project> ReadOldLayoutProject(const XmlElement &root, const std::string &path,
                                              ProjectReadWarnings *warnings)
{
    auto project = MakeProject();
    ProjectSettings &settings = project->settings;

    const XmlElement local = RequiredElement(root, "Local");
    // The local root was stored relative to the project file's folder, written on Windows
    // with "\" separators; NormalizePath takes "\" as a separator so it still resolves.
    const std::string rootDir = NormalizePath(XmlGetAttributeText(local, "rootDir", ""));
    if (!rootDir.empty())
        settings.localRoot = CombinePath(RemoveFileSpec(path), rootDir);

    const XmlElement ftp = RequiredElement(root, "FTP");
    settings.encryption = Encryption::Auto; // the older layout knows no encryption
    ReadConnectionSettings(settings, AttributeLookup(ftp),
                           {"hostName", "rootDir", "isAnonymous", "userName", "password",
                            "connectionCount", "port", "transferMode", "serverAnswerTimeout",
                            "reconnectionCount", "reconnectionTimeout", "encoding",
                            "useUTF8Feature", "sendClientInfo", "timeZoneDetecting", "timeZone",
                            "timeCorrection", "copyFileTime"},
                           warnings);

    const XmlElement proxy = RequiredElement(root, "Proxy");
    ReadProxySettings(settings, AttributeLookup(proxy),
                      {"type", "hostName", "port", "userName", "password"}, warnings);

    ReadProjectLists(root, *project, warnings);
    project->filePath = path;
    return project;
}

} // namespace mirsand
