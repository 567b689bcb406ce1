/*
 * Turns a Project into the text of its XML project file and writes that text to disk.
 * BuildProjectDocument makes an empty XmlDocument, gives it a Mirsand root with version
 * attributes, appends Settings, FileExcludes, FileRename and Properties in that order, and
 * serialises the tree with SaveIndented. Every element and attribute goes through AppendChecked or
 * SetChecked, which throw on the first refusal, so a value that cannot be written ends the build
 * with an exception instead of producing a smaller file. SaveProject builds the full text first
 * and only then writes it atomically, throwing a file-write exception that carries the error code.
 */
#include "engine/project/ProjectFileWriter.h"

#include "base/TextHelpers.h"
#include "engine/common/KeywordTables.h"
#include "engine/common/PasswordScrambling.h"
#include "engine/project/Project.h"
#include "engine/project/ProjectFile.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mirsand {

namespace {

// AppendElement gives an empty view when the name is not an XML name or the library fails;
// throwing here means no caller ever goes on appending children under an empty view.
XmlElement AppendChecked(XmlElement &parent, std::string_view name)
{
    XmlElement element = parent.AppendElement(name);
    if (!element)
        throw ProjectSaveMSXMLParserErrorException();
    return element;
}

// SetAttribute refuses a name that is not an XML name or a value IsXmlText rejects, so a setting
// text holding, for example, the control character U+0001 aborts the whole save here.
void SetChecked(XmlElement &element, std::string_view name, std::string_view value)
{
    if (!XmlSetAttributeText(element, name, value))
        throw ProjectSaveMSXMLParserErrorException();
}

void AppendSettingFlag(XmlElement &parent, std::string_view name, bool value)
{
    // Booleans are stored as the text "1" or "0" in the Setting's value attribute.
    AppendSettingText(parent, name, value ? "1" : "0");
}

void WriteProperty(XmlElement &properties, std::string_view elementName, const std::string &path,
                   SyncMode mode)
{
    XmlElement element = AppendChecked(properties, elementName);
    SetChecked(element, "path", path);
    SetChecked(element, "sync", SyncModeToText(mode));
}

using PropertyEntries = std::vector<std::pair<std::string, SyncMode>>;

// Sorted by path, so that two saves of one project give the same file but for the scrambled
// passwords, whatever order the maps enumerate in.
PropertyEntries SortedEntries(const SyncProperties &properties, bool directories)
{
    PropertyEntries entries;
    const auto collect = [&](const std::string &path, SyncMode mode) {
        entries.emplace_back(path, mode);
    };
    if (directories)
        properties.ForEachDirectory(collect);
    else
        properties.ForEachFile(collect);
    // Pairs compare by path first, and a map holds each path once, so the mode never decides the
    // order; byte order puts "a/b" before "a0" because '/' sorts below '0'.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void WriteSettings(XmlElement &root, const ProjectSettings &s)
{
    XmlElement settings = AppendChecked(root, "Settings");
    AppendSettingText(settings, "localRoot", s.localRoot);
    AppendSettingText(settings, "hostName", s.hostName);
    AppendSettingText(settings, "remoteRoot", s.remoteRoot);
    AppendSettingText(settings, "encryption", EncryptionToText(s.encryption));
    AppendSettingFlag(settings, "anonymous", s.anonymous);
    // An anonymous project writes anonymous as "1" and leaves out the userName and password
    // settings entirely.
    if (!s.anonymous) {
        AppendSettingText(settings, "userName", s.userName);
        // Scrambled anew on every save: a new seed, so the text differs each time.
        AppendSettingText(settings, "password", ScramblePassword(s.password));
    }
    AppendSettingUnsigned(settings, "connectionCount", s.connectionCount);
    AppendSettingUnsigned(settings, "port", s.port);
    AppendSettingText(settings, "transferMode", TransferModeToText(s.transferMode));
    AppendSettingUnsigned(settings, "answerTimeout", s.answerTimeout);
    AppendSettingUnsigned(settings, "reconnectionCount", s.reconnectionCount);
    AppendSettingUnsigned(settings, "reconnectionTimeout", s.reconnectionTimeout);
    // The encoding is written as the key of its table entry rather than as its numeric id.
    AppendSettingText(settings, "encoding", EncodingById(s.encoding).key);
    AppendSettingFlag(settings, "utf8Feature", s.utf8Feature);
    AppendSettingFlag(settings, "clientInfo", s.clientInfo);
    AppendSettingText(settings, "timeZoneDetect", TimeZoneDetectToText(s.timeZoneDetect));
    AppendSettingSigned(settings, "timeZone", s.timeZone);
    AppendSettingSigned(settings, "timeCorrection", s.timeCorrection);
    AppendSettingFlag(settings, "copyFileTime", s.copyFileTime);
    AppendSettingText(settings, "proxyType", ProxyTypeToText(s.proxyType));
    // The proxy address, port and credentials are written only for SOCKS5; any other proxy type
    // stores just proxyType.
    if (s.proxyType == ProxyType::Socks5) {
        AppendSettingText(settings, "proxyHostName", s.proxyHostName);
        AppendSettingUnsigned(settings, "proxyPort", s.proxyPort);
        AppendSettingText(settings, "proxyUserName", s.proxyUserName);
        AppendSettingText(settings, "proxyPassword", ScramblePassword(s.proxyPassword));
    }
}

} // namespace

// Every setting is a Setting element identified by its name attribute; the AppendSetting* helpers
// then add the value attribute in their own form.
XmlElement AppendSetting(XmlElement &parent, std::string_view name)
{
    XmlElement setting = AppendChecked(parent, "Setting");
    SetChecked(setting, "name", name);
    return setting;
}

void AppendSettingText(XmlElement &parent, std::string_view name, std::string_view value)
{
    XmlElement setting = AppendSetting(parent, name);
    SetChecked(setting, "value", value);
}

void AppendSettingUnsigned(XmlElement &parent, std::string_view name, uint32_t value)
{
    XmlElement setting = AppendSetting(parent, name);
    // The number goes in as decimal text in the value attribute, so 21 becomes value="21".
    if (!XmlSetSettingUnsigned(setting, value))
        throw ProjectSaveMSXMLParserErrorException();
}

void AppendSettingSigned(XmlElement &parent, std::string_view name, int32_t value)
{
    XmlElement setting = AppendSetting(parent, name);
    if (!XmlSetSettingSigned(setting, value))
        throw ProjectSaveMSXMLParserErrorException();
}

void WriteDirectoryProperty(XmlElement &properties, const std::string &path, SyncMode mode)
{
    WriteProperty(properties, "Dir", path, mode);
}

void WriteFileProperty(XmlElement &properties, const std::string &path, SyncMode mode)
{
    WriteProperty(properties, "File", path, mode);
}

std::string BuildProjectDocument(const Project &project)
{
    // Any library failure while building throws before a single byte reaches the file; the
    // document is freed when doc goes out of scope.
    auto doc = XmlDocument::Create();
    if (!doc)
        throw ProjectSaveMSXMLParserErrorException();
    XmlElement root = doc->CreateDocumentElement("Mirsand");
    if (!root)
        throw ProjectSaveMSXMLParserErrorException();
    // version and compatible both carry the current format text; program carries the program
    // version as FormatVersion renders it.
    SetChecked(root, "version", ProjectFormatVersionText);
    SetChecked(root, "compatible", ProjectFormatVersionText);
    SetChecked(root, "program", FormatVersion(ProjectProgramVersion));

    WriteSettings(root, project.settings);

    // FileExcludes and FileRename are written even when their lists are empty, and each rule keeps
    // its list order.
    XmlElement excludes = AppendChecked(root, "FileExcludes");
    for (const std::string &pattern : project.excludePatterns) {
        XmlElement exclude = AppendChecked(excludes, "Exclude");
        SetChecked(exclude, "pattern", pattern);
    }
    XmlElement renames = AppendChecked(root, "FileRename");
    for (const RenameRule &rule : project.renameRules) {
        XmlElement rename = AppendChecked(renames, "Rename");
        SetChecked(rename, "pattern", rule.pattern);
        SetChecked(rename, "name", rule.newName);
    }
    XmlElement properties = AppendChecked(root, "Properties");
    // All Dir elements come before all File elements, each group in path order; the root entry ""
    // is always in the directory map, so at least one Dir element is always written.
    for (const auto &[path, mode] : SortedEntries(project.syncProperties, true))
        WriteDirectoryProperty(properties, path, mode);
    for (const auto &[path, mode] : SortedEntries(project.syncProperties, false))
        WriteFileProperty(properties, path, mode);

    std::string text;
    // text is filled only on success, so on failure nothing is returned to be written.
    if (!doc->SaveIndented(text))
        throw ProjectSaveMSXMLParserErrorException();
    return text;
}

void SaveProject(const Project &project, const std::string &path, const AtomicWriteFault &fault)
{
    // The whole document is built before the file is touched, so a value that cannot be
    // written leaves any previous file as it was.
    const std::string text = BuildProjectDocument(project);
    // Mode 0600 for a new file: it holds passwords that are only scrambled, not encrypted.
    int error = 0;
    // WriteFileAtomically reports its failure code through error, which the exception carries to
    // the caller.
    if (!WriteFileAtomically(path, text, 0600, &error, fault))
        throw ProjectSaveFileWriteErrorException(error);
}

void SaveProject(const Project &project, const std::string &path)
{
    // The two-argument form passes a default-constructed AtomicWriteFault.
    SaveProject(project, path, AtomicWriteFault());
}

// The Describe texts are fixed and name neither the path nor any value involved.
std::string ProjectSaveException::Describe() const
{
    return "Project save error";
}

std::string ProjectSaveMSXMLParserErrorException::Describe() const
{
    return "Project save error: the XML document could not be built";
}

std::string ProjectSaveFileWriteErrorException::Describe() const
{
    return "Project save error: the file could not be written";
}

} // namespace mirsand
